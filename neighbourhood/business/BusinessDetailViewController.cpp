/*
 * Builds and fills the detail page of one nearby business. viewDidLoad makes a table with no rows
 * of its own, a header (picture, name, badge, stars, spend, tags) and a footer of four tappable
 * rows. initBasicDataInfo then writes the current record into those views and installs header and
 * footer. The record first comes from the opener; getBusinessDetailFromService replaces it with
 * the server's copy and fills the views again, and it does so once more when the page reappears
 * after the evaluations list was pushed. Row taps reach the click methods through weak references,
 * so no button keeps the page alive.
 */
#include "neighbourhood/business/BusinessDetailViewController.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "app/WebViewController.h"
#include "neighbourhood/AddressModel.h"
#include "neighbourhood/MapPageViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

// The picture is 130 points high and the block under it 90, so 130 + 90 = 220.
constexpr double kHeaderHeight { 220 };
// This is only the footer's first frame; displayBusinessDetailInfo resizes it to fit the four
// rows, 20 + 4 × 44 + 2 = 198.
constexpr double kFooterHeight { 100 };
// Height of each of the four footer rows.
constexpr double kRowHeight { 44 };

// Makes a label with a system font of the given size and a text colour; the caller sets its frame
// and text.
std::shared_ptr<ui::Label> label(double size, const ui::Color& color)
{
    auto made = ui::make<ui::Label>();
    made->setFont(ui::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

// A picture-and-text path is used only as a path below the web-app base: no scheme, no host ("//") and no
// step up (".."), so a record cannot send the web page elsewhere.
bool isRelativePagePath(const std::string& path)
{
    // A start of two slashes, of either kind, would name a host of its own.
    if (path.empty() || path.starts_with("//") || path.starts_with("\\\\"))
        return false;
    auto colon = path.find(':');
    auto slash = path.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        return false;
    // Walks the segments between '/' or '\' separators. Example: "a/../b" fails on its second
    // segment, while "a/b?x=.." passes because the walk stops at the query.
    size_t start { 0 };
    while (start <= path.size()) {
        auto end = path.find_first_of("/\\?#", start);
        auto segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == ".." || segment == "%2e%2e" || segment == "%2E%2E")
            return false;
        // The end of the text, a query or a fragment ends the walk. A trailing "/" leaves one
        // empty last segment, which passes.
        if (end == std::string::npos || path[end] == '?' || path[end] == '#')
            break;
        start = end + 1;
    }
    return true;
}

}

void BusinessDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("商家详情");
    setNavBarLeftItemAsBackArrow();
    // These casts and the weak pointers in footerRow rely on shared_from_this, so the page must be
    // owned by a shared_ptr before its view loads.
    auto self = std::static_pointer_cast<BusinessDetailViewController>(shared_from_this());
    m_tableView = ui::make<ui::TableView>(view()->bounds());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    // Index 0 puts the table beneath any views the base page has already added.
    view()->insertSubview(m_tableView, 0);
    buildHeader();
    buildFooter();
    // Made after buildHeader because it goes into the block that buildHeader creates; x 104 sets
    // it right of the "商家评分" caption, which ends at 15 + 80 = 95.
    m_startView = NHStarRatingView::make(ui::Rect(104, 42, 90, 15));
    m_startView->setIsEdit(false);
    m_startBgView->addSubview(m_startView);
    m_vipBtn->setBorderWidth(0.5);
    m_vipBtn->setBorderColor(ui::Color::rgb255(246, 131, 29));
    m_vipBtn->setCornerRadius(4);
    // The opener's record shows at once; the server's record, when it comes, refills the same
    // views.
    initBasicDataInfo();
    getBusinessDetailFromService();
}

void BusinessDetailViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The table exists only after viewDidLoad; before that there is nothing to size.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

// Lays out the header for the screen's width only. Texts, the badge's place and the tags come
// later from initBasicDataInfo.
void BusinessDetailViewController::buildHeader()
{
    auto width = ui::Window::screenSize().width;
    m_headerView = ui::make<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
    m_headerView->setBackgroundColor(ui::Color::whiteColor());
    m_businessPic = ui::make<ui::ImageView>(ui::Rect(0, 0, width, 130));
    // The header is far wider than the pictures sellers send: the whole picture shows, never a zoomed crop.
    m_businessPic->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_businessPic->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
    m_businessPic->setClipsToBounds(true);
    m_businessPic->setImage(ui::Image::named("BusinessDefaultImg"));
    m_headerView->addSubview(m_businessPic);
    // The block under the picture, at y 130, holds name, badge, score caption, spend and tags; the
    // stars join it in viewDidLoad.
    m_startBgView = ui::make<ui::View>(ui::Rect(0, 130, width, 90));
    m_headerView->addSubview(m_startBgView);
    m_businessName = label(15, ui::Color::rgb255(57, 57, 57));
    // The name gets at most width - 257, and that same box caps the measured name width in
    // initBasicDataInfo.
    m_businessName->setFrame(ui::Rect(15, 12, width - 257, 21));
    m_startBgView->addSubview(m_businessName);
    // This place is only a start; initBasicDataInfo moves the badge to just after the measured
    // name.
    m_vipBtn = ui::Button::make(ui::Rect(15, 12, 36, 18));
    m_vipBtn->setTitle("认证");
    m_vipBtn->setTitleColor(ui::Color::rgb255(246, 131, 29));
    m_vipBtn->titleLabel()->setFont(ui::Font::systemFont(11));
    m_startBgView->addSubview(m_vipBtn);
    auto scoreCaption = label(13, ui::Color::rgb255(120, 120, 120));
    scoreCaption->setText("商家评分");
    scoreCaption->setFrame(ui::Rect(15, 40, 80, 18));
    m_startBgView->addSubview(scoreCaption);
    m_perComsumption = label(13, ui::Color::rgb255(236, 68, 17));
    // Right-aligned so it ends 15 points from the right edge: (width - 115) + 100 = width - 15.
    m_perComsumption->setFrame(ui::Rect(width - 115, 40, 100, 18));
    m_perComsumption->setTextAlignment(ui::TextAlignment::Right);
    m_startBgView->addSubview(m_perComsumption);
    // The tag box is width - 114 wide and 26 high; initBasicDataInfo lays the tags into it.
    m_labelView = ui::make<ui::View>(ui::Rect(15, 62, width - 114, 26));
    m_startBgView->addSubview(m_labelView);
}

// Makes one full-width white row at height y in the footer, puts the given label in it and wires a
// tap to the given member function. The lambda holds only a weak pointer, so the footer, which the
// page owns, does not keep the page alive, and a tap after the page is gone does nothing.
std::shared_ptr<ui::Button> BusinessDetailViewController::footerRow(
    double y, const std::shared_ptr<ui::Label>& text, void (BusinessDetailViewController::*action)())
{
    auto width = ui::Window::screenSize().width;
    auto button = ui::Button::make(ui::Rect(0, y, width, kRowHeight));
    button->setBackgroundColor(ui::Color::whiteColor());
    // The label starts 15 points in and stops 30 short of the right edge.
    text->setFrame(ui::Rect(15, 0, width - 45, kRowHeight));
    button->addSubview(text);
    std::weak_ptr<BusinessDetailViewController> weak
        = std::static_pointer_cast<BusinessDetailViewController>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    m_footerView->addSubview(button);
    return button;
}

// The rows sit at y 10, 55, 109 and 154: a one-point seam inside each pair and a ten-point gap
// between the pairs, ending at 154 + 44 = 198.
void BusinessDetailViewController::buildFooter()
{
    auto width = ui::Window::screenSize().width;
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
    m_businessAddr = label(14, ui::Color::rgb255(57, 57, 57));
    m_businessTelno = label(14, ui::Color::rgb255(57, 57, 57));
    // Kept as a member because initBasicDataInfo later adds the evaluation count to it; the
    // picture-and-text label never changes, so it stays local.
    m_userAssess = label(14, ui::Color::rgb255(57, 57, 57));
    m_userAssess->setText("用户评价");
    auto imageDetail = label(14, ui::Color::rgb255(57, 57, 57));
    imageDetail->setText("图文详情");
    footerRow(10, m_businessAddr, &BusinessDetailViewController::clickAddress);
    footerRow(10 + kRowHeight + 1, m_businessTelno, &BusinessDetailViewController::clickTelno);
    footerRow(20 + 2 * kRowHeight + 1, m_userAssess, &BusinessDetailViewController::clickUserEvaluate);
    footerRow(20 + 3 * kRowHeight + 2, imageDetail, &BusinessDetailViewController::clickImageDetail);
}

// Rounds half up before dividing: a score of 3.5 gives 4 stars, 0.8; a score of 3.4 gives 3 stars,
// 0.6.
float BusinessDetailViewController::starShare(const SurroundBusinessModel& business)
{
    auto stars = std::floor(business.scoreValue() + 0.5);
    return static_cast<float>(stars / 5);
}

// Writes the current record into the header and footer views. It runs at load and again after each
// server reply, so each view it sets takes the newest record's value.
void BusinessDetailViewController::initBasicDataInfo()
{
    auto width = ui::Window::screenSize().width;
    auto& business = m_businessModel;
    // Without a picture the image already shown stays, the default or an earlier picture.
    if (auto picture = business.firstPicture())
        m_businessPic->setImageURL(Common::setCorrectURL(*picture), ui::Image::named("BusinessDefaultImg"));
    // The name is measured in the same font and within the same width - 257 by 21 box its label
    // has, and the badge is then placed 6 points after that width.
    m_businessNameWidth = Common::labelDemandWidthWithText(
        business.businessName.value_or(""), ui::Font::systemFont(15), ui::Size { width - 257, 21 });
    auto spend = business.perConsumption.value_or("");
    // An absent or empty spend shows as "￥0.0/人".
    m_perComsumption->setText("￥" + (spend.empty() ? std::string("0.0") : spend) + "/人");
    m_businessName->setText(business.businessName.value_or(""));
    m_businessName->setFrame(ui::Rect(15, 12, m_businessNameWidth, 21));
    m_vipBtn->setFrame(ui::Rect(15 + m_businessNameWidth + 6, 13, 36, 18));
    m_businessAddr->setText(business.address.value_or(""));
    m_businessTelno->setText(business.phone.value_or(""));
    // The badge shows only for the exact text "1"; anything else, absent included, hides it.
    m_vipBtn->setHidden(business.isVerified != "1");
    Common::insertLabelForStrings(business.tags(), *m_labelView, 26, width - 114, 20, 6, 6,
        ui::Font::systemFont(13), ui::Color::rgb255(220, 220, 220), ui::Color::rgb255(120, 120, 120));
    // With no count the caption keeps its last text, which is plain "用户评价" at first.
    if (business.reviewNumber && !business.reviewNumber->empty())
        m_userAssess->setText("用户评价(" + *business.reviewNumber + "条)");
    m_startView->setScore(starShare(business), true);
    m_headerView->setFrame(ui::Rect(0, 0, width, kHeaderHeight));
    m_tableView->setTableHeaderView(m_headerView);
    displayBusinessDetailInfo();
}

// Sizes the footer to its four rows, installs it and reloads. The table has no rows of its own, so
// header and footer are all it shows.
void BusinessDetailViewController::displayBusinessDetailInfo()
{
    m_footerView->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, 20 + 4 * kRowHeight + 2));
    m_tableView->setTableFooterView(m_footerView);
    m_tableView->reloadData();
}

void BusinessDetailViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (m_reloadOnReturn) {
        // The flag is cleared before asking, so each push of the evaluations list gives one
        // reload.
        m_reloadOnReturn = false;
        getBusinessDetailFromService();
    }
}

// Asks for this seller's record under the stored project id; a missing project id is sent as empty
// text.
void BusinessDetailViewController::getBusinessDetailFromService()
{
    auto sellerId = m_businessModel.businessId.value_or("");
    auto projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    // Without a business there is nothing to ask for; the opener's record stays.
    if (sellerId.empty())
        return;
    // The reply holds a strong pointer, which keeps the page alive until the reply comes, so it
    // always has views to fill.
    auto page = std::static_pointer_cast<BusinessDetailViewController>(shared_from_this());
    getArrayFromServer(
        "rest/crmManageSellerInfo", "getSellerDetail", std::string("GET"),
        Parameters { { "sellerId", sellerId }, { "projectId", projectId } }, "crmManageSeller",
        [page](RecordList records) {
            // Each record replaces the model, so the last of several wins; with none the model
            // stays and the views are only filled again.
            for (auto& record : records)
                page->m_businessModel = SurroundBusinessModel(record);
            page->initBasicDataInfo();
        },
        RequestFailure::toast());
}

// Opens the map page only with an address and a point that AddressModel can build from the texts;
// each missing part gets its own toast.
void BusinessDetailViewController::clickAddress()
{
    auto& business = m_businessModel;
    if (!business.address || business.address->empty()) {
        Common::showBottomToast("该商家没有地址信息");
        return;
    }
    auto point = AddressModel::fromTexts(business.latitude, business.longitude, *business.address);
    if (!point) {
        Common::showBottomToast("该商家没有提供经纬度信息");
        return;
    }
    auto map = std::make_shared<MapPageViewController>();
    map->setAddr(*point);
    // Without a navigation stack the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->pushViewController(map, true);
}

void BusinessDetailViewController::clickTelno()
{
    // Opens the phone link only when the record yields one; otherwise the tap is silent.
    if (auto url = m_businessModel.telURL())
        ui::Application::shared().openURL(*url);
}

void BusinessDetailViewController::clickUserEvaluate()
{
    if (!m_businessModel.businessId || m_businessModel.businessId->empty())
        return;
    auto list = std::make_shared<BusinessUserEvaluateViewController>();
    list->setSellerId(*m_businessModel.businessId);
    if (auto* navigation = navigationController()) {
        // The flag is set only when the list is really pushed, so the page does not ask again
        // unless the evaluations were shown.
        m_reloadOnReturn = true;
        navigation->pushViewController(list, true);
    }
}

// Opens the picture-and-text page only for a path that isRelativePagePath accepts; one leading "/"
// is dropped before the path is appended to the web-app base, so "/shop/1.html" becomes the base
// followed by "shop/1.html". The non-empty check there makes front() valid.
void BusinessDetailViewController::clickImageDetail()
{
    auto path = m_businessModel.descp.value_or("");
    if (!isRelativePagePath(path))
        return;
    auto web = std::make_shared<WebViewController>();
    web->setNavTitle("图文详情");
    web->setUrl(AppConfig::webAppBase() + (path.front() == '/' ? path.substr(1) : path));
    if (auto* navigation = navigationController())
        navigation->pushViewController(web, true);
}
