/*
 * Shows one group-buy deal. viewDidLoad builds every view once, hides the content and asks the
 * server for the deal and for the signed-in resident's favourite mark. The deal's reply fills the
 * views through fillDetail and asks for layout. viewWillLayoutSubviews then stacks the sections
 * down the page from fixed heights and measured text. The count-down re-runs refreshCountDown from
 * a one-second timer while GrouponCountDown asks for another tick, and the page stops that timer
 * whenever it moves or goes.
 */
#include "groupbuy/GrouponDetailViewController.h"

#include "app/AppConfig.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PXImagePickerViewController.h"
#include "app/WebViewController.h"
#include "groupbuy/GroupBuyDetail.h"
#include "groupbuy/GrouponCountDown.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/GrouponShopListViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr const char* kModule = "rest/goodsModuleInfo";
constexpr double kMargin = 15;
// The number of grey separator lines built. The layout places them in order through its hairline
// helper, which does nothing once all of them are used.
constexpr int kHairlineCount = 11;
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kTagColour { ui::Color::rgb255(238, 174, 118) };
const ui::Color kTextDark { ui::Color::rgb255(57, 57, 57) };
const ui::Color kTextGrey { ui::Color::rgb255(120, 120, 120) };
const ui::Color kLineGrey { ui::Color::rgb255(221, 221, 221) };

// An absent value reads as empty text, so callers compare and concatenate without checking.
std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

// Always returns at least one part: an empty value gives one empty part, and "a,,b" gives "a", ""
// and "b". Callers rely on front() existing.
std::vector<std::string> split(const std::string& value, char separator)
{
    std::vector<std::string> parts;
    size_t start { 0 };
    while (true) {
        auto at = value.find(separator, start);
        parts.push_back(value.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour, int lines = 1)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setNumberOfLines(lines);
    return label;
}

}

GrouponDetailViewController::~GrouponDetailViewController() { stopCountDown(); }

// Needs the page to be held by a shared_ptr, because shared_from_this has no owner to share
// otherwise.
std::shared_ptr<GrouponDetailViewController> GrouponDetailViewController::self()
{
    return std::static_pointer_cast<GrouponDetailViewController>(shared_from_this());
}

// The views must exist before the content view is hidden and before the buy and favourite buttons
// are handed to the record load. The first refreshFavoriteBtn sees no favourite state yet, so it
// hides the star until an answer comes.
void GrouponDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("团购详情");
    setNavBarItemRightViewForNorImg("ShareBtnNor", "ShareBtnPre");
    buildViews();
    m_contentView->setHidden(true);
    m_record.holdActions({ m_buyBtn, m_favoriteBtn });
    refreshFavoriteBtn();
    getGrouponFavoriteFromServer();
    getGrouponDetailFromServer();
}

// The base call is made with a parent on the way in and without one on the way out, so any pending
// tick stops in both cases.
void GrouponDetailViewController::willMoveToParentViewController(ui::ViewController* parent)
{
    BaseViewController::willMoveToParentViewController(parent);
    stopCountDown();
}

// Invalidates the timer before dropping it, so a timer still held elsewhere cannot fire a tick.
void GrouponDetailViewController::stopCountDown()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

// True only while a timer exists and has not fired or been invalidated.
bool GrouponDetailViewController::countDownPending() const { return m_timer && m_timer->isValid(); }

// Does nothing when the page has no navigation controller or the screen is null.
void GrouponDetailViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

void GrouponDetailViewController::buildViews()
{
    std::weak_ptr<GrouponDetailViewController> weak = self();
    // Wraps an action method in a handler that holds the page only weakly. The page holds the
    // buttons and the buttons hold their handlers, so a strong capture would keep the page alive.
    // A tap after the page has gone does nothing.
    auto tap = [weak](void (GrouponDetailViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                (page.get()->*action)();
        };
    };
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setAlwaysBounceVertical(true);
    view()->insertSubview(m_scrollView, 0);
    m_contentView = ui::make<ui::View>();
    m_contentView->setBackgroundColor(ui::Color::rgb255(240, 240, 240));
    m_scrollView->addSubview(m_contentView);

    m_picture = ui::make<ui::ImageView>();
    // Two fifths of the screen width high: the whole picture shows, never a crop of it.
    m_picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_picture->setBackgroundColor(ui::Color::whiteColor());
    m_picture->setClipsToBounds(true);
    m_picture->setImage(ui::Image::named("DefaultImg"));
    m_pictureBtn = ui::Button::make();
    m_pictureBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&GrouponDetailViewController::clickImageDetail));

    m_goodsNameBtn = ui::Button::make();
    m_goodsNameBtn->setTitleColor(kTextDark, ui::Normal);
    m_goodsNameBtn->titleLabel()->setFont(ui::Font::boldSystemFont(17));
    m_goodsNameBtn->addAction(
        ui::ControlEvent::TouchUpInside, tap(&GrouponDetailViewController::goodsNameBtnClickHandler));
    m_labelLine = makeLabel(13, kTextGrey);
    m_priceLabel = makeLabel(20, kOrange);
    m_countDownLabel = makeLabel(13, kTextGrey);
    m_buyBtn = ui::Button::make();
    m_buyBtn->setTitle("立即购买", ui::Normal);
    m_buyBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_buyBtn->titleLabel()->setFont(ui::Font::systemFont(15));
    m_buyBtn->setBackgroundColor(kOrange);
    m_buyBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&GrouponDetailViewController::clickBuy));
    m_favoriteBtn = ui::Button::make();
    m_favoriteBtn->setImage(ui::Image::named("WareDetailStart"), ui::Normal);
    m_favoriteBtn->setImage(ui::Image::named("GrouponFavIconPre"), ui::Selected);
    m_favoriteBtn->addAction(
        ui::ControlEvent::TouchUpInside, tap(&GrouponDetailViewController::favoriteBtnClickHandler));
    m_termsLabel = makeLabel(13, kOrange);
    m_tagView = ui::make<ui::View>();
    m_descriptionCaption = makeLabel(15, kTextDark);
    m_descriptionCaption->setText("团购描述");
    m_descriptionLabel = makeLabel(15, kTextGrey, 0);
    m_contentCaption = makeLabel(15, kTextDark);
    m_contentCaption->setText("团购内容");
    m_contentLabel = makeLabel(15, kTextGrey, 0);
    m_shopCaption = makeLabel(15, kTextDark);
    m_shopCaption->setText("商家信息");
    m_shopNameLabel = makeLabel(15, kTextDark);
    m_shopAddressLabel = makeLabel(13, kTextGrey);
    m_shopTelLabel = makeLabel(13, kTextGrey);
    m_shopTelBtn = ui::Button::make();
    m_shopTelBtn->setImage(ui::Image::named("DialStoreImg"), ui::Normal);
    m_shopTelBtn->addAction(
        ui::ControlEvent::TouchUpInside, tap(&GrouponDetailViewController::shopTelBtnClickHandler));
    m_grouponShopBtn = ui::Button::make();
    m_grouponShopBtn->setTitle("查看适用店铺", ui::Normal);
    m_grouponShopBtn->setTitleColor(kTextDark, ui::Normal);
    m_grouponShopBtn->titleLabel()->setFont(ui::Font::systemFont(15));
    m_grouponShopBtn->setImage(ui::Image::named("GreyRightArrowImg"), ui::Normal);
    m_grouponShopBtn->addAction(
        ui::ControlEvent::TouchUpInside, tap(&GrouponDetailViewController::grouponShopBtnClickHandler));

    for (auto& each : std::initializer_list<std::shared_ptr<ui::View>> { m_picture, m_pictureBtn, m_goodsNameBtn,
             m_labelLine, m_priceLabel, m_countDownLabel, m_buyBtn, m_favoriteBtn, m_termsLabel, m_tagView,
             m_descriptionCaption, m_descriptionLabel, m_contentCaption, m_contentLabel, m_shopCaption,
             m_shopNameLabel, m_shopAddressLabel, m_shopTelLabel, m_shopTelBtn, m_grouponShopBtn })
        m_contentView->addSubview(each);
    for (int i = 0; i < kHairlineCount; ++i) {
        auto line = ui::make<ui::View>();
        line->setBackgroundColor(kLineGrey);
        m_hairlines.push_back(line);
        m_contentView->addSubview(line);
    }
}

// Runs before buildViews has made any views only in the early return below. Otherwise it stacks
// each section from y = 0 downwards. For a width of 375, inner is 345 and the picture is 150 high.
void GrouponDetailViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_scrollView)
        return;
    auto bounds = view()->bounds();
    double width = bounds.width();
    // Clamped at zero so that a view narrower than both margins gives no negative widths.
    double inner = std::max(0.0, width - 2 * kMargin);
    m_scrollView->setFrame(bounds);

    // White sections on the grey page, hairlines at their edges.
    size_t line { 0 };
    auto hairline = [&](double y) {
        if (line < m_hairlines.size())
            m_hairlines[line++]->setFrame(ui::Rect(0, y, width, 0.5));
    };
    double y { 0 };
    double pictureHeight = width * 2 / 5;
    m_picture->setFrame(ui::Rect(0, 0, width, pictureHeight));
    m_pictureBtn->setFrame(m_picture->frame());
    y = pictureHeight;
    hairline(y);
    y += 8;
    // The name starts at the left margin: the button is as wide as its title.
    double nameWidth = Common::labelDemandWidthWithText(
        m_goodsNameBtn->title(ui::Normal), ui::Font::boldSystemFont(17), ui::Size { inner, 26 });
    // Four points are added to the measured title width, and the width is capped at the inner
    // width so that a long name stops at the right margin.
    m_goodsNameBtn->setFrame(ui::Rect(kMargin, y, std::min(inner, nameWidth + 4), 26));
    y += 26;
    m_labelLine->setFrame(ui::Rect(kMargin, y, inner, 20));
    y += 24;
    // The price is 100 narrower than the inner width, leaving room for the 90-wide buy button at
    // the right margin on the same row.
    m_priceLabel->setFrame(ui::Rect(kMargin, y, inner - 100, 28));
    m_buyBtn->setFrame(ui::Rect(width - kMargin - 90, y, 90, 32));
    y += 34;
    m_countDownLabel->setFrame(ui::Rect(kMargin, y, inner - 50, 24));
    // Starts 8 above the count-down row, so the 40-high button straddles the 24-high line.
    m_favoriteBtn->setFrame(ui::Rect(width - kMargin - 44, y - 8, 44, 40));
    y += 30;
    hairline(y);
    m_termsLabel->setFrame(ui::Rect(kMargin, y + 6, inner, 22));
    y += 34;
    hairline(y);
    m_tagView->setFrame(ui::Rect(kMargin, y + 6, inner, 23));
    y += 35;
    hairline(y);

    // Lays out one caption and its body. The body's height is measured for the inner width, with
    // at least 20. It sits 8 below the caption's lower line and adds 8 below itself: a 60-high
    // body moves y on by 76.
    auto block = [&](const std::shared_ptr<ui::Label>& caption, const std::shared_ptr<ui::Label>& body) {
        y += 10;
        hairline(y);
        caption->setFrame(ui::Rect(kMargin, y + 6, inner, 22));
        y += 32;
        hairline(y);
        double height = std::max(20.0,
            Common::labelDemandHeightWithText(body->text(), ui::Font::systemFont(15), ui::Size { inner, 10000 }));
        body->setFrame(ui::Rect(kMargin, y + 8, inner, height));
        y += height + 16;
    };
    block(m_descriptionCaption, m_descriptionLabel);
    block(m_contentCaption, m_contentLabel);
    y += 10;
    hairline(y);
    m_shopCaption->setFrame(ui::Rect(kMargin, y + 6, inner, 22));
    y += 32;
    hairline(y);
    m_shopNameLabel->setFrame(ui::Rect(kMargin, y + 8, inner - 60, 22));
    m_shopAddressLabel->setFrame(ui::Rect(kMargin, y + 32, inner - 60, 20));
    m_shopTelLabel->setFrame(ui::Rect(kMargin, y + 54, inner - 60, 20));
    m_shopTelBtn->setFrame(ui::Rect(width - kMargin - 44, y + 20, 44, 44));
    y += 82;
    hairline(y);
    m_grouponShopBtn->setFrame(ui::Rect(kMargin, y, inner, 44));
    y += 44;
    hairline(y);
    y += 20;
    // Both the content frame and the scroll extent take the final y, which includes a bottom gap
    // of 20, so everything above can be scrolled into view.
    m_contentView->setFrame(ui::Rect(0, 0, width, y));
    m_scrollView->setContentSize(ui::Size { width, y });
}

// Requests.

void GrouponDetailViewController::getGrouponFavoriteFromServer()
{
    // With no signed-in user the deal counts as not a favourite, and no request is sent.
    auto userId = LoginConfig::Instance().userID();
    if (userId.empty()) {
        m_favType = "0";
        refreshFavoriteBtn();
        return;
    }
    auto page = self();
    getStringFromServer(
        kModule, "getFavoritesByGoodsId", std::string("GET"),
        Parameters { { "goodsId", m_grouponId }, { "userId", userId } },
        [page](std::optional<std::string> answer) {
            page->m_favType = text(answer);
            page->m_favLookupFailed = false;
            page->refreshFavoriteBtn();
        },
        RequestFailure::toast([page](const RequestError&) {
            // Marks the lookup as failed, so the star shows the refresh image and a tap asks
            // again.
            page->m_favLookupFailed = true;
            page->refreshFavoriteBtn();
        }));
}

void GrouponDetailViewController::getGrouponDetailFromServer()
{
    auto page = self();
    // Reads the records under "goods". When several come, the last one is kept.
    getArrayFromServer(
        kModule, "getGbDetail", std::string("GET"), Parameters { { "goodsId", m_grouponId } }, "goods",
        [page](RecordList records) {
            // A reply without the deal is no answer: the page never shows a deal of no name, price or terms.
            if (records.empty() && !page->m_groupBuyDetail) {
                page->detailFailed(kServiceFailureText);
                return;
            }
            for (auto& record : records)
                page->m_groupBuyDetail = BaseModel::fromDictionary<GroupBuyDetail>(record);
            if (page->m_groupBuyDetail)
                page->fillDetail();
            page->m_contentView->setHidden(false);
            page->view()->setNeedsLayout();
            // Marks the record as loaded so that the buy and favourite buttons it holds are let
            // go.
            page->m_record.loaded();
        },
        RequestFailure::said([page](const RequestError& error) { page->detailFailed(failureText(error)); }));
}

void GrouponDetailViewController::detailFailed(const std::string& why)
{
    Common::showBottomToast(why);
    // Hands the record load this same request as the retry, so trying again runs the whole detail
    // request anew.
    m_record.failed(m_scrollView, why, self(), &GrouponDetailViewController::getGrouponDetailFromServer);
}

void GrouponDetailViewController::fillDetail()
{
    auto& detail = *m_groupBuyDetail;
    // The picture field holds a comma-separated list, and only its first address is shown here. An
    // empty field would still split into one empty part, so it is skipped.
    auto pictures = split(text(detail.goodsUrl), ',');
    if (!text(detail.goodsUrl).empty()) {
        m_pictureURL = Common::setCorrectURL(pictures.front());
        m_picture->setImageURL(m_pictureURL, ui::Image::named("DefaultImg"));
    }
    m_goodsNameBtn->setTitle(text(detail.goodsName), ui::Normal);
    m_labelLine->setText(text(detail.label));
    // Without both times the count-down line and the buy button keep the state they were built
    // with.
    if (!text(detail.groupBuyStartTime).empty() && !text(detail.groupBuyEndTime).empty())
        refreshCountDown();
    refreshFavoriteBtn();
    m_termsLabel->setText(termsText(detail.supportBack, detail.needAppointment));
    // Only the parts that are present are written. A shop text with one part leaves the address
    // and phone labels unchanged, and m_shopTel stays empty.
    auto shop = shopParts(text(detail.shopName));
    if (shop.name)
        m_shopNameLabel->setText(*shop.name);
    if (shop.address)
        m_shopAddressLabel->setText(*shop.address);
    if (shop.phone) {
        m_shopTel = *shop.phone;
        m_shopTelLabel->setText(*shop.phone);
    }
    m_descriptionLabel->setText(text(detail.goodsDescription));
    m_contentLabel->setText(text(detail.groupBuyDetail));
    m_priceLabel->setText("￥" + text(detail.goodsActualPrice));
    // The same three tags for every deal.
    Common::insertLabelForStrings({ "折扣券", "现金券", "满减券" }, *m_tagView, 23,
        std::max(0.0, view()->bounds().width() - 2 * kMargin), 20, 8, 3, ui::Font::systemFont(13), kTagColour,
        kTagColour);
}

// The star shows only a state that came: hidden while it is asked, and a way to ask again once the asking failed.
void GrouponDetailViewController::refreshFavoriteBtn()
{
    // Only "1" (a favourite) and "0" (not one) count as known states. Anything else hides the star
    // while the answer is awaited, and shows it with the refresh image after a failed lookup.
    bool unknown = m_favType != "1" && m_favType != "0";
    m_favoriteBtn->setHidden(unknown && !m_favLookupFailed);
    // In both known states the image is the normal star, and the selected image shows whether the
    // deal is a favourite.
    m_favoriteBtn->setImage(ui::Image::named(unknown ? "refreshImg" : "WareDetailStart"), ui::Normal);
    if (m_favType == "1")
        m_favoriteBtn->setSelected(true);
    else if (m_favType == "0")
        m_favoriteBtn->setSelected(false);
}

void GrouponDetailViewController::refreshCountDown()
{
    // Stops any pending tick first, so that calls from fillDetail or from outside never leave two
    // timers running.
    stopCountDown();
    if (!m_groupBuyDetail)
        return;
    auto tick = GrouponCountDown::at(foundation::Clock::now(), text(m_groupBuyDetail->groupBuyStartTime),
        text(m_groupBuyDetail->groupBuyEndTime));
    // An unreadable time leaves both the line and the buy button as they were.
    if (tick.phase == GrouponCountDown::Phase::Unreadable)
        return;
    // The buy button shows only while the sale is on. It is hidden both before the start and after
    // the end.
    m_buyBtn->setHidden(tick.phase != GrouponCountDown::Phase::OnSale);
    if (tick.line)
        m_countDownLabel->setText(*tick.line);
    if (!tick.ticksAgain)
        return;
    std::weak_ptr<GrouponDetailViewController> weak = self();
    // Schedules a single tick a second later that calls this method again, so each tick schedules
    // the next one. The weak handle keeps the timer from holding the page alive.
    m_timer = foundation::RunLoop::main().scheduleTimer(std::chrono::seconds(1), false, [weak](foundation::Timer&) {
        if (auto page = weak.lock())
            page->refreshCountDown();
    });
}

// The first part is always the name. Two parts give a name and an address with no phone. Three or
// more put the last part into the phone and rejoin the middle parts with commas, so "A,B,C,D"
// gives name A, address "B,C" and phone D.
GrouponDetailViewController::ShopParts GrouponDetailViewController::shopParts(const std::string& shopName)
{
    ShopParts shop;
    auto parts = split(shopName, ',');
    shop.name = parts.front();
    if (parts.size() == 2) {
        shop.address = parts[1];
    } else if (parts.size() > 2) {
        std::string address;
        for (size_t i = 1; i + 1 < parts.size(); ++i)
            address += (i > 1 ? "," : "") + parts[i];
        shop.address = address;
        shop.phone = parts.back();
    }
    return shop;
}

// The refund codes are "1", "2" and "3", where "3" gives both texts. The appointment codes are "0"
// and "1". Any other code adds nothing, so an unknown pair gives empty text. Each refund text ends
// in two spaces to separate it from the appointment text.
std::string GrouponDetailViewController::termsText(
    const std::optional<std::string>& supportBack, const std::optional<std::string>& needAppointment)
{
    std::string terms;
    auto back = text(supportBack);
    if (back == "1")
        terms = "支持随时退  ";
    else if (back == "2")
        terms = "支持过期退  ";
    else if (back == "3")
        terms = "支持随时退  支持过期退  ";
    auto appointment = text(needAppointment);
    if (appointment == "0")
        terms += "免预约";
    else if (appointment == "1")
        terms += "支持预约";
    return terms;
}

// Actions.

void GrouponDetailViewController::favoriteBtnClickHandler()
{
    // Does nothing unless isGoToLogin lets the tap go on.
    if (!isGoToLogin())
        return;
    // Whether the deal is a favourite did not come: the star is no answer to that, so a tap asks again rather
    // than adding (or removing) on a guess.
    if (m_favType != "1" && m_favType != "0") {
        getGrouponFavoriteFromServer();
        return;
    }
    // Sends "2" to remove the deal when it is already a favourite, and "1" to add it otherwise.
    std::string type = m_favType == "1" ? "2" : "1";
    auto page = self();
    getStringFromServer(
        kModule, "saveOrDelFavorites", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() }, { "goodsId", m_grouponId }, { "type", type } },
        [page, type](std::optional<std::string> answer) {
            // Only the exact answer "1" counts as success. On any other answer the local state
            // stays as it was.
            if (answer != "1") {
                Common::showBottomToast("操作失败");
                return;
            }
            page->m_favType = type == "1" ? "1" : "0";
            Common::showBottomToast(type == "1" ? "收藏成功" : "取消收藏成功");
            // Announces that the favourites changed, so that other pages listing them can refresh.
            Changes::post(Changes::Kind::Favourites);
            page->refreshFavoriteBtn();
        },
        RequestFailure::toast());
}

void GrouponDetailViewController::goodsNameBtnClickHandler()
{
    if (!m_groupBuyDetail)
        return;
    auto web = std::make_shared<WebViewController>();
    web->setNavTitle("图文详情");
    // The deal's detail path is appended to the web app's base address.
    web->setUrl(AppConfig::webAppBase() + text(m_groupBuyDetail->details));
    pushScreen(web);
}

void GrouponDetailViewController::clickImageDetail()
{
    if (!m_groupBuyDetail || text(m_groupBuyDetail->goodsUrl).empty())
        return;
    auto viewer = std::make_shared<PXImagePickerViewController>();
    // The viewer gets every address in the picture list, not only the first one shown on the page.
    viewer->setImgUrlArray(split(*m_groupBuyDetail->goodsUrl, ','));
    pushScreen(viewer);
}

void GrouponDetailViewController::grouponShopBtnClickHandler()
{
    auto shops = std::make_shared<GrouponShopListViewController>();
    shops->setGoodsId(m_grouponId);
    pushScreen(shops);
}

void GrouponDetailViewController::shopTelBtnClickHandler()
{
    if (m_shopTel.empty())
        return;
    // telURL may give no address for the number, and then no call is opened.
    if (auto url = WaresDetailViewController::telURL(m_shopTel))
        ui::Application::shared().openURL(*url);
}

void GrouponDetailViewController::clickBuy()
{
    // Buying needs both a signed-in resident and a loaded deal. The order is built from the deal
    // and its id, and the opening list page is handed on with it.
    if (!isGoToLogin() || !m_groupBuyDetail)
        return;
    auto submit = std::make_shared<GrouponOrderSubmitViewController>();
    submit->setGpOrder(GrouponOrder::fromDetail(*m_groupBuyDetail, m_grouponId));
    submit->setGroupBuyListVC(groupBuyListVC());
    pushScreen(submit);
}
