/*
 * Builds and runs the signed-in personal centre: a header with the avatar, the name and a link to
 * the houses, above a table whose sections and rows come from a static menu. The menu is chosen
 * again on every data-source and delegate call from isSignedIn, and each row carries the member
 * function that its selection calls. The avatar is loaded from the login record's address, guarded
 * by a generation counter so that late or superseded loads are dropped, and a picture handed back
 * by the profile page overrides it. Houses are fetched for the first user in the delegate's list
 * and turned into the header text, which names the authenticated projects.
 */
#include "centre/PersonalCenterViewController.h"

#include "account/ModuleEntryLog.h"
#include "account/PersonalCenterAboutViewController.h"
#include "account/PersonalCenterMyFavoriteViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "account/profile/PersonalCenterIntegralViewController.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PXImagePickerViewController.h"
#include "app/PersonalCenterMeCell.h"
#include "app/UserModel.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "groupbuy/GrouponOrderListViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "groupbuy/coupons/MyCouponsViewController.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/parcels/MyExpressViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "platform/foundation/Log.h"
#include "platform/kits/Statistics.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kSectionHeaderHeight = 10;
constexpr double kHeadHeight = 96;
constexpr double kAvatarSize = 64;
constexpr double kHousesLinkHeight = 24;

using Page = PersonalCenterViewController;

}

const std::vector<std::vector<Page::MenuRow>>& PersonalCenterViewController::array()
{
    // Built once on the first call and shared by every page. Sections appear in this order, and
    // didSelectRowAtIndexPath calls each row's action through its member pointer, so a new row
    // needs only an entry here and a method.
    static const std::vector<std::vector<MenuRow>> rows {
        {
            { "MyShoppingCart", "购物车", &Page::toCart },
            { "CommodityOrder", "实物订单", &Page::toCommodityOrder },
            { "ServiceOrder", "服务订单", &Page::toServiceOrder },
            { "MyGroupon", "我的团购券", &Page::toMyGroupon },
            { "ExpressOrderIcon", "快递订单", &Page::toExpressOrder },
            { "MyPropertyBill", "缴费订单", &Page::toMyPropertyBillFromMenu },
        },
        {
            { "MyCoupon", "我的优惠券", &Page::toMyCoupon },
            { "MyFlea", "我的跳蚤市场", &Page::toFleaMarket },
            { "MyPostRepair", "我的报事", &Page::toMyPostRepairView },
            { "MyFavorite", "我的收藏夹", &Page::toMyFavorite },
        },
        {
            { "about", "关于我们", &Page::toAbout },
        },
    };
    return rows;
}

const std::vector<std::vector<Page::MenuRow>>& PersonalCenterViewController::unLoginarray()
{
    // One section with one row, the same about entry as the last section of the signed-in menu.
    static const std::vector<std::vector<MenuRow>> rows { { { "about", "关于我们", &Page::toAbout } } };
    return rows;
}

const std::vector<std::vector<Page::MenuRow>>& PersonalCenterViewController::currentMenu() const
{
    // Decided on every call, from the same state that initView checks before it reloads the table.
    return isSignedIn() ? array() : unLoginarray();
}

void PersonalCenterViewController::buildUserInfoView()
{
    auto width = ui::Window::screenSize().width;
    // The height is only a starting size: initView resets the frame to the space between the bars
    // each time the centre is shown.
    m_userInfoView = ui::make<ui::View>(ui::Rect(0, 0, width, 554));
    m_table = ui::make<ui::TableView>(m_userInfoView->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The table refers back to the page as its data source and delegate through pointers made by
    // self().
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_table->registerCell(PersonalCenterMeCell::ReuseIdentifier, [] { return PersonalCenterMeCell::make(); });
    m_userInfoView->addSubview(m_table);

    // The header's closures hold only a weak pointer, because the page owns the header that owns
    // them; a tap after the page is gone does nothing.
    std::weak_ptr<PersonalCenterViewController> weak = self();
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, kHeadHeight));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());

    // The name side opens the profile (or the sign-in); the avatar opens the avatar viewer.
    auto nameButton = ui::Button::make(ui::Rect(0, 0, width, kHeadHeight));
    // Spans the whole header and is added first, beneath the avatar and the houses link that are
    // added later.
    nameButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->loginClick();
    });
    m_tableHead->addSubview(nameButton);

    // Centres the avatar vertically: (96 − 64) / 2 = 16 points from the top.
    double avatarY = (kHeadHeight - kAvatarSize) / 2;
    m_headIcon = ui::make<ui::ImageView>(ui::Rect(15, avatarY, kAvatarSize, kAvatarSize));
    m_headIcon->setImage(ui::Image::named("head"));
    m_headIcon->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half the side rounds the square into a circle, and clipping keeps the picture inside it.
    m_headIcon->setCornerRadius(kAvatarSize / 2);
    m_headIcon->setClipsToBounds(true);
    m_headIcon->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock())
            page->clickHeadSel();
    };
    m_headIcon->addGestureRecognizer(tap);
    m_tableHead->addSubview(m_headIcon);

    // The name starts 15 points past the avatar, at x 94; its width leaves 35 points on the right
    // for the arrow at width − 30.
    double nameX = 15 + kAvatarSize + 15;
    m_userName = ui::make<ui::Label>(ui::Rect(nameX, 4, width - nameX - 35, kHeadHeight - kHousesLinkHeight - 8));
    m_userName->setFont(ui::Font::systemFont(16));
    m_userName->setTextColor(ui::Color::rgb255(51, 51, 51));
    // Three lines fit the name with the project list, or the name with a failure on its second
    // line.
    m_userName->setNumberOfLines(3);
    m_userName->setText("个人信息");
    m_tableHead->addSubview(m_userName);
    auto arrow = ui::make<ui::Label>(ui::Rect(width - 30, 0, 15, kHeadHeight));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(24));
    arrow->setTextColor(ui::Color::rgb255(190, 190, 190));
    m_tableHead->addSubview(arrow);

    // Under the name: the resident's houses and their authentication.
    auto houses = ui::Button::make(ui::Rect(nameX, kHeadHeight - kHousesLinkHeight - 8, 96, kHousesLinkHeight));
    houses->setTitle("我的认证地址", ui::Normal);
    houses->setTitleColor(ui::Color::rgb255(245, 164, 37), ui::Normal);
    houses->titleLabel()->setFont(ui::Font::systemFont(13));
    houses->setBorderWidth(0.5);
    houses->setBorderColor(ui::Color::rgb255(245, 164, 37));
    // Half the height gives the link rounded ends.
    houses->setCornerRadius(kHousesLinkHeight / 2);
    houses->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->toAuthentication();
    });
    m_tableHead->addSubview(houses);

    m_table->setTableHeaderView(m_tableHead);
}

void PersonalCenterViewController::loadAvatar(const std::optional<std::string>& address)
{
    // Every call takes a new generation, even one with no address, so a load still running from an
    // earlier call is ignored when it lands.
    auto generation = ++m_avatarGeneration;
    // The placeholder goes up at once, so the previous picture does not stay on screen while this
    // one loads or when there is none.
    m_headIcon->setImage(ui::Image::named("head"));
    if (!address || address->empty())
        return;
    // Absolute http and https addresses are used as given; any other value goes through
    // Common::setCorrectURL.
    auto url = address->starts_with("http://") || address->starts_with("https://") ? *address
                                                                                   : Common::setCorrectURL(address);
    std::weak_ptr<PersonalCenterViewController> weak = self();
    net::HttpRequest request;
    request.url = url;
    // The placeholder stays when the picture does not come: no resident waits on it.
    sendToService(
        std::move(request), ReplyForm::Bytes,
        [](const std::string& body) {
            auto image = ui::Image::fromData(body, 2);
            // Bytes that do not decode give no image.
            return image.isEmpty() ? std::nullopt : std::optional<ui::Image>(image);
        },
        [weak, generation](const ui::Image& image) {
            auto page = weak.lock();
            // Dropped when the page is gone, a newer load has started, or an uploaded avatar is
            // set. With loads 1 and 2 running, load 1 finishing last sees generation 2 and leaves
            // load 2's picture alone.
            if (!page || generation != page->m_avatarGeneration || page->m_myAvatar)
                return;
            page->m_headIcon->setImage(image);
        },
        RequestFailure::quiet("the resident's picture in the header, whose placeholder stays"));
}

void PersonalCenterViewController::setMyAvatarImg(const ui::Image& image)
{
    // Kept for the rest of the page's life: initView then shows it instead of loading the stored
    // address, and loginClick passes it back to the profile page.
    m_myAvatar = image;
    // Bumping the generation discards any stored-address load still running.
    ++m_avatarGeneration;
    // Guards a call that arrives before buildUserInfoView has run.
    if (m_headIcon)
        m_headIcon->setImage(image);
}

void PersonalCenterViewController::getAddressInfo()
{
    auto* app = Common::appDelegate();
    if (!app || app->userArray().empty())
        return;
    // Only the first user's id is sent; a user without one sends an empty id.
    auto userId = app->userArray().front()->userId().value_or("");
    // A strong pointer, so the page stays alive for as long as the callbacks are held.
    auto page = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmBuildLocation", std::string("GET"), Parameters { { "userId", userId } },
        "buildingLocation",
        [page](const RecordList& items) {
            // Each reply replaces the whole list, so houses missing from the reply drop out of the
            // header.
            page->m_roadList.clear();
            for (auto& item : items)
                page->m_roadList.push_back(std::make_shared<RoadData>(item));
            // Set before drawing: from here on, a later failed fetch leaves the header as this
            // success wrote it.
            page->m_roadListLoaded = true;
            page->displayAuthAddress();
        },
        RequestFailure::toast([page](const RequestError& error) { page->housesFailed(failureText(error)); }));
}

namespace {

std::string residentName()
{
    auto& record = LoginConfig::Instance();
    auto name = record.userName();
    // Falls back to the account when the login record holds no name; both can be empty.
    return name.empty() ? record.userAccount() : name;
}

}

void PersonalCenterViewController::housesFailed(const std::string& failure)
{
    // Houses shown before stay as they were; without any, the header would claim a resident with none.
    if (m_roadListLoaded)
        return;
    auto name = residentName();
    // With name N and failure F the label reads N above F on two lines; an empty name leaves F
    // alone.
    m_userName->setText(name.empty() ? failure : name + "\n" + failure);
}

void PersonalCenterViewController::displayAuthAddress()
{
    std::string text = residentName();
    bool first = true;
    for (auto& house : m_roadList) {
        // Only houses whose authen field is the string "1" are listed; any other value, empty
        // included, is skipped.
        if (house->authen() != "1")
            continue;
        // The label is added once, before the first listed project. For name N with authenticated
        // projects P and Q, the text is N, then the label, then "P Q ", each project followed by a
        // space.
        if (first)
            text += " 认证社区:";
        first = false;
        text += house->projectName() + " ";
    }
    // The default text shows only when there is neither a name nor an authenticated house.
    m_userName->setText(text.empty() ? "个人信息" : text);
}

// Menu table.

int PersonalCenterViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(currentMenu().size());
}

int PersonalCenterViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    auto& menu = currentMenu();
    // A section out of range reports no rows instead of indexing past the menu.
    if (section < 0 || section >= static_cast<int>(menu.size()))
        return 0;
    return static_cast<int>(menu[section].size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterMeCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMeCell::ReuseIdentifier));
    // A dequeued cell of another type, or no cell at all, is replaced by a fresh one.
    if (!cell)
        cell = PersonalCenterMeCell::make();
    // Grey while pressed; the row does not stay selected (see didSelectRowAtIndexPath).
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    // at() throws std::out_of_range for an index outside the current menu; the counts reported
    // above come from the same menu.
    auto& row = currentMenu().at(indexPath.section).at(indexPath.row);
    cell->setIconPath(row.icon);
    cell->setName(row.title, true);
    return cell;
}

double PersonalCenterViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterMeCell::Height;
}

double PersonalCenterViewController::heightForHeaderInSection(ui::TableView&, int) { return kSectionHeaderHeight; }

std::shared_ptr<ui::View> PersonalCenterViewController::viewForHeaderInSection(ui::TableView&, int)
{
    auto width = ui::Window::screenSize().width;
    // A new header is made on every call: a 10-point grey band with a half-point line at y 9.5, so
    // the line fills its bottom edge (9.5 + 0.5 = 10).
    auto header = ui::make<ui::View>(ui::Rect(0, 0, width, kSectionHeaderHeight));
    auto background = ui::make<ui::View>(ui::Rect(0, 0, width, kSectionHeaderHeight));
    background->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    header->addSubview(background);
    auto line = ui::make<ui::View>(ui::Rect(0, 9.5, width, 0.5));
    line->setBackgroundColor(ui::Color::rgb255(211, 209, 210));
    header->addSubview(line);
    return header;
}

void PersonalCenterViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Deselected first so the row only flashes grey, even when the checks below reject the index.
    table.deselectRowAtIndexPath(indexPath, true);
    auto& menu = currentMenu();
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(menu.size()))
        return;
    auto& rows = menu[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows.size()))
        return;
    (this->*rows[indexPath.row].action)();
}

// Actions.

void PersonalCenterViewController::push(std::shared_ptr<ui::ViewController> page, bool animated)
{
    // Without a navigation controller the new page is dropped and nothing is shown.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(page), animated);
}

void PersonalCenterViewController::saveHvrLoginLog(const std::string& moduleId)
{
    // Uses the ids read when the page loaded, which are empty if the defaults lacked them.
    ModuleEntryLog::saveHvrLoginLog(*this, m_logUserId, m_logProjectId, moduleId, "40");
}

void PersonalCenterViewController::toCart()
{
    auto cart = std::make_shared<ShoppingCartViewController>();
    cart->setEFromType(1);
    push(cart);
}

void PersonalCenterViewController::toCommodityOrder()
{
    auto orders = std::make_shared<PersonalCenterMyOrderViewController>();
    orders->setOrderType(0);
    push(orders);
}

void PersonalCenterViewController::toServiceOrder() { push(std::make_shared<ServiceOrderWebViewController>()); }

void PersonalCenterViewController::toExpressOrder()
{
    push(std::make_shared<MyExpressViewController>());
    // The log is sent after the push whether or not a page was actually pushed.
    saveHvrLoginLog("30");
}

void PersonalCenterViewController::toMyPropertyBill()
{
    // Pushed without animation, unlike the other menu pages.
    push(std::make_shared<MyPropertyBillViewController>(), false);
    saveHvrLoginLog("40");
}

void PersonalCenterViewController::toMyPropertyBillFromMenu()
{
    // The usage event is recorded only for the menu row; direct calls to toMyPropertyBill skip it.
    kits::Statistics::shared().event("PropertyPayment_mypage_order");
    toMyPropertyBill();
}

void PersonalCenterViewController::toMyCoupon()
{
    auto coupons = std::make_shared<CouponViewController>();
    coupons->setLeftBtnBackToRoot(false);
    push(coupons);
}

void PersonalCenterViewController::toFleaMarket() { push(std::make_shared<MyFleaMarketViewController>()); }

void PersonalCenterViewController::toMyFavorite() { push(std::make_shared<PersonalCenterMyFavoriteViewController>()); }

void PersonalCenterViewController::toAbout() { push(std::make_shared<PersonalCenterAboutViewController>()); }

void PersonalCenterViewController::toIntegral() { push(std::make_shared<PersonalCenterIntegralViewController>()); }

void PersonalCenterViewController::toMyPostRepairView()
{
    push(std::make_shared<MyPostRepairViewController>());
    saveHvrLoginLog("10");
}

void PersonalCenterViewController::toAuthentication()
{
    auto houses = std::make_shared<RoadAddressManageViewController>();
    houses->setIsAddressSel(2);
    houses->setShowType(1);
    push(houses);
    saveHvrLoginLog("70");
}

void PersonalCenterViewController::toMyGroupon() { push(std::make_shared<MyCouponsViewController>()); }

void PersonalCenterViewController::toGrouponOrder() { push(std::make_shared<GrouponOrderListViewController>()); }

void PersonalCenterViewController::loginClick()
{
    kits::Statistics::shared().event("login_mobile");
    // Chooses by the login record, not by the delegate's user list that isSignedIn reads.
    if (LoginConfig::Instance().userLogged()) {
        auto profile = std::make_shared<PersonalCenterBaseInfoViewController>();
        // The profile page reports an uploaded avatar back through this page's setMyAvatarImg.
        profile->setDelegate(std::static_pointer_cast<SetMyAvatarImgDelegate>(self()));
        // An empty image is passed when nothing has been uploaded while this page lives.
        profile->setMyAvatarImg(m_myAvatar.value_or(ui::Image {}));
        push(profile);
        return;
    }
    Common::weiXinLoginOrIphoneLogin();
}

void PersonalCenterViewController::clickHeadSel()
{
    // The stored avatar in the preview; nothing stored gives an empty preview.
    std::vector<std::string> urls;
    if (auto icon = LoginConfig::Instance().userIcon(); icon && !icon->empty())
        urls.push_back(*icon);
    // The preview shows only the login record's address, never an avatar uploaded during this
    // session.
    auto preview = std::make_shared<PXImagePickerViewController>();
    preview->setImgUrlArray(std::move(urls));
    push(preview);
}
