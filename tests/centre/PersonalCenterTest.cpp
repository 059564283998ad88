/*
 * Drives the signed-in and signed-out personal centre through direct delegate calls and harness
 * taps, checking what it shows and opens. Each test signs in first, then calls showPage and
 * settle. The page reads the user when it loads and fetches the houses asynchronously, so
 * assertions on the header wait for settle. SetUp scripts an empty house list and a successful
 * module log, which single tests override. The covered areas are the header text, the menu layout
 * and the page each row pushes, module-log requests and statistics events, icon reuse after a
 * return, row highlighting, avatars, and the signed-out sign-in tap.
 */
#include "account/AccountScreens.h"
#include "account/PersonalCenterAboutViewController.h"
#include "account/PersonalCenterMyFavoriteViewController.h"
#include "account/profile/PersonalCenterIntegralViewController.h"
#include "app/LoginConfig.h"
#include "app/PXImagePickerViewController.h"
#include "app/PersonalCenterMeCell.h"
#include "app/UserModel.h"
#include "centre/CentreScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/parcels/MyExpressViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "tests/centre/PersonalCenterFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

using apptest::xmlList;
using apptest::xmlString;

constexpr const char* kHousesPath = "kvtapp/rest/crmServiceInfo/crmBuildLocation";
constexpr const char* kLogPath = "kvtapp/rest/userInfo/saveHvrLoginLog";

// Every record is in project 7, and authen "1" is the only value the header treats as
// authenticated; "0" and "2" are left out.
Record house(const std::string& projectName, const std::string& authen)
{
    return { { "projectId", "7" }, { "projectName", projectName }, { "authen", authen } };
}

class PersonalCenterTest : public apptest::PersonalCenterFixture {
protected:
    void SetUp() override
    {
        PersonalCenterFixture::SetUp();
        // An empty list answers the house fetch that every shown page makes, so tests without
        // houses still settle.
        server.script(kHousesPath, xmlList("buildingLocation", {}));
        server.script(kLogPath, xmlString("1"));
    }

    // A resident signed in as the phone sign-in leaves them: the record and the live user.
    void signIn(const Record& user = { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } })
    {
        // The login type 2 is given both to the stored record and to the live model.
        LoginConfig::Instance().saveUserInfo(user, 2);
        auto model = BaseModel::fromDictionary<UserModel>(user);
        model->setLoginType(2);
        app->userArray().push_back(model);
    }

    // Asks the data source directly rather than the visible cells, so rows below the fold are
    // listed too. Each entry reads "section:icon:label", plus ":full line" when the cell's bottom
    // line is visible, e.g. "0:MyShoppingCart:购物车:full line".
    std::vector<std::string> menuTitles()
    {
        std::vector<std::string> titles;
        auto& table = *page->table();
        for (int section = 0; section < page->numberOfSectionsInTableView(table); ++section) {
            for (int row = 0; row < page->numberOfRowsInSection(table, section); ++row) {
                auto cell = std::dynamic_pointer_cast<PersonalCenterMeCell>(
                    page->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, section)));
                titles.push_back(std::to_string(section) + ":" + cell->icon()->image().name() + ":"
                    + cell->label()->text() + (cell->bottomImg1()->isHidden() ? "" : ":full line"));
            }
        }
        return titles;
    }

    void select(int section, int row)
    {
        // Calls the delegate as a tap would, without touches or highlighting.
        page->didSelectRowAtIndexPath(*page->table(), ui::IndexPath::forRow(row, section));
    }
};

TEST_F(PersonalCenterTest, SignedInPageShowsTheHeaderAndTheMenu)
{
    // Of the two houses, only the first is authenticated, so the header names only it.
    server.script(kHousesPath, xmlList("buildingLocation", { house("阳光花园", "1"), house("翠湖苑", "2") }));
    signIn();
    showPage();
    settle();

    EXPECT_EQ(page->navigationItem().title, "我");
    EXPECT_FALSE(page->loginView()->superview());
    EXPECT_TRUE(page->userInfoView()->superview());
    auto request = server.lastRequestTo(kHousesPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->param("userId"), "1001");
    EXPECT_EQ(page->userName()->text(), "李雷 认证社区:阳光花园 ");
    // A corner radius of half the width draws the head icon as a circle.
    EXPECT_EQ(page->headIcon()->cornerRadius(), page->headIcon()->frame().width() / 2);

    // Three sections of six, four and one rows, all drawn with the full bottom line.
    EXPECT_EQ(menuTitles(),
        (std::vector<std::string> {
            "0:MyShoppingCart:购物车:full line",
            "0:CommodityOrder:实物订单:full line",
            "0:ServiceOrder:服务订单:full line",
            "0:MyGroupon:我的团购券:full line",
            "0:ExpressOrderIcon:快递订单:full line",
            "0:MyPropertyBill:缴费订单:full line",
            "1:MyCoupon:我的优惠券:full line",
            "1:MyFlea:我的跳蚤市场:full line",
            "1:MyPostRepair:我的报事:full line",
            "1:MyFavorite:我的收藏夹:full line",
            "2:about:关于我们:full line",
        }));
    for (int section = 0; section < 3; ++section)
        EXPECT_EQ(page->table()->rectForHeaderInSection(section).height(), 10);
    // Also requires the row to be in the view hierarchy, not only in the data source.
    EXPECT_TRUE(harness.findByText("我的优惠券"));
    harness.snapshot("personal-centre-menu");
}

TEST_F(PersonalCenterTest, HeaderTextNamesTheAuthenticatedProjects)
{
    struct Case {
        const char* name;
        Record user;
        RecordList houses;
        const char* header;
    };
    // Traced for the first case: A and B have authen "1" and X has "0", giving the name, the
    // label, then "A " and "B " in reply order. Without houses, the header shows the bare name,
    // then the account, then the placeholder. With houses but no name, it starts with a space.
    const Case cases[] = {
        { "two authenticated, one pending", { { "userId", "1" }, { "userName", "李雷" } },
            { house("A", "1"), house("X", "0"), house("B", "1") }, "李雷 认证社区:A B " },
        { "no authenticated house", { { "userId", "1" }, { "userName", "李雷" } }, { house("X", "2") }, "李雷" },
        { "empty name: the account", { { "userId", "1" }, { "userName", "" }, { "userAccount", "13800138000" } }, {},
            "13800138000" },
        { "nothing at all", { { "userId", "1" } }, {}, "个人信息" },
        { "houses only", { { "userId", "1" } }, { house("A", "1") }, " 认证社区:A " },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is emptied so each case has exactly one user.
        app->userArray().clear();
        signIn(c.user);
        server.script(kHousesPath, xmlList("buildingLocation", c.houses));
        showPage();
        settle();
        EXPECT_EQ(page->userName()->text(), c.header);
        // The road list keeps every house, authenticated or not.
        EXPECT_EQ(page->roadList().size(), c.houses.size());
    }
}

TEST_F(PersonalCenterTest, FailedHouseFetchKeepsTheHeaderAndTheMenu)
{
    server.script(kHousesPath, xmlList("buildingLocation", { house("阳光花园", "1") }));
    signIn();
    showPage();
    settle();
    server.script(kHousesPath, { .status = 500, .body = "down" });
    // initView fetches the houses again, this time against the failing script.
    page->initView();
    settle();
    EXPECT_EQ(toastText(), kServiceFailureText);
    // The failed reply neither clears the header from the first fetch nor the menu.
    EXPECT_EQ(page->userName()->text(), "李雷 认证社区:阳光花园 ") << "left as it was";
    EXPECT_EQ(page->table()->numberOfSections(), 3);
}

TEST_F(PersonalCenterTest, SignedOutMenuOffersOnlyTheAboutPage)
{
    showPage();
    EXPECT_EQ(menuTitles(), std::vector<std::string> { "0:about:关于我们:full line" });
    select(0, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterAboutViewController>(navigation->topViewController()));
    navigation->popToRootViewController(false);
    // Neither (0,1) nor (3,0) exists in the signed-out menu, which has one row in one section.
    select(0, 1);
    select(3, 0);
    EXPECT_EQ(navigation->topViewController(), page) << "rows outside the menu do nothing";
}

TEST_F(PersonalCenterTest, MenuRowsOpenTheirPagesAndLogTheModules)
{
    struct Case {
        int section;
        int row;
        std::string page;
        std::function<bool(ui::ViewController&)> configured;
        std::optional<std::string> moduleId;
    };
    auto any = [](ui::ViewController&) { return true; };
    // Only the parcels, bill and repairs rows log a module, each with its own moduleId; the others
    // send no log request.
    const Case cases[] = {
        { 0, 0, "ShoppingCartViewController",
            [](ui::ViewController& p) { return dynamic_cast<ShoppingCartViewController&>(p).eFromType() == 1; } },
        { 0, 1, "PersonalCenterMyOrderViewController",
            [](ui::ViewController& p) {
                return dynamic_cast<PersonalCenterMyOrderViewController&>(p).orderType() == 0;
            } },
        { 0, 2, "ServiceOrderWebViewController", any },
        { 0, 3, "MyCouponsViewController", any },
        { 0, 4, "MyExpressViewController", any, "30" },
        { 0, 5, "MyPropertyBillViewController", any, "40" },
        { 1, 0, "CouponViewController",
            [](ui::ViewController& p) { return !dynamic_cast<CouponViewController&>(p).leftBtnBackToRoot(); } },
        { 1, 1, "MyFleaMarketViewController", any },
        { 1, 2, "MyPostRepairViewController",
            [](ui::ViewController& p) { return dynamic_cast<MyPostRepairViewController&>(p).leftOp() == 0; }, "10" },
        { 2, 0, "PersonalCenterAboutViewController", any },
    };
    defaults().setString("projectId", "7");
    signIn();
    showPage();
    settle();
    // Another project chosen elsewhere after the page loaded: the log still names the one read at load.
    defaults().setString("projectId", "9");

    for (auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Requests and statistics are reset per case, so each count covers only this row's tap.
        server.clearRequests();
        kits::Statistics::shared().reset();
        select(c.section, c.row);
        auto top = navigation->topViewController();
        ASSERT_NE(top, page);
        EXPECT_EQ(top->className(), c.page);
        EXPECT_TRUE(c.configured(*top));
        // The log is sent asynchronously, so it is counted only after settle.
        settle();
        auto logs = server.requestsTo(kLogPath);
        if (!c.moduleId) {
            EXPECT_TRUE(logs.empty());
        } else {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(logs[0].method, "GET");
            // projectId is 7, the value read at load, although the defaults hold 9 by now.
            EXPECT_EQ(logs[0].params,
                (operatorstub::Fields {
                    { "ownerId", "1001" }, { "projectId", "7" }, { "moduleId", *c.moduleId }, { "fromId", "40" } }));
        }
        auto events = kits::Statistics::shared().events();
        // Only the bill row records a statistics event.
        if (c.page == "MyPropertyBillViewController") {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].name, "PropertyPayment_mypage_order");
        } else {
            EXPECT_TRUE(events.empty());
        }
        // Back at the root, the layout pass redraws the menu before the next row is selected.
        navigation->popToRootViewController(false);
        window->layoutIfNeeded();
    }
}

TEST_F(PersonalCenterTest, TappingARowOpensItsPage)
{
    signIn();
    showPage();
    settle();
    // Goes through the harness's touch path, unlike select.
    ASSERT_TRUE(harness.tapText("购物车"));
    EXPECT_TRUE(std::dynamic_pointer_cast<ShoppingCartViewController>(navigation->topViewController()));
}

// Back from a page the menu opened, the menu's cells are given their icons anew: none is read and decoded from
// its file again.
TEST_F(PersonalCenterTest, AReturnToThePageDecodesNoMenuIconAgain)
{
    signIn();
    showPage();
    settle();
    // Every icon shown waits for its pixels; gives how often each icon's file was decoded so far.
    auto iconsShown = [&] {
        window->layoutIfNeeded();
        std::map<std::string, size_t> decoded;
        for (auto& shown : page->table()->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<PersonalCenterMeCell>(shown);
            EXPECT_TRUE(cell);
            auto image = cell ? cell->icon()->image() : ui::Image();
            EXPECT_FALSE(image.isEmpty()) << image.name();
            // Asking for the pixels forces a decode if none happened yet, so every shown icon is
            // counted at least once.
            image.pixels();
            // Counts are keyed by the icon's name, read from the decode counter of its @2x file in
            // the resource directory.
            decoded[image.name()]
                = ui::Image::timesDecoded(ui::Image::resourceDirectory() / (image.name() + "@2x.png"));
        }
        return decoded;
    };
    auto before = iconsShown();
    // At least five distinct icons must be on screen for the comparison to mean anything.
    EXPECT_GE(before.size(), 5u);
    for (auto& [name, times] : before)
        EXPECT_GE(times, 1u) << name;

    ASSERT_TRUE(harness.tapText("购物车"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ShoppingCartViewController>(navigation->topViewController()));
    settle();
    // Pages are left while the cart is up, as a step back inside it would.
    ui::Image::frameBegins();
    // Called while the cart is on top, after a frame began, so the menu's icons are not among the
    // pictures shown.
    ui::Image::letGoOfPicturesNotShown();
    navigation->popViewController(false);
    settle();
    ui::Image::frameBegins();
    // Equal maps mean that no icon file's decode count rose after the return.
    EXPECT_EQ(iconsShown(), before);
}

TEST_F(PersonalCenterTest, RowIsGreyWhilePressedAndDoesNotStaySelected)
{
    signIn();
    showPage();
    settle();
    // The last row, below the fold of a short screen once the menu grew: brought into view first.
    page->table()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 2), ui::TableViewScrollPosition::Bottom, false);
    window->layoutIfNeeded();
    auto cell = page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 2));
    ASSERT_TRUE(cell);
    auto bounds = cell->bounds();
    // The touch lands on the cell's centre, converted out of the cell's own coordinates.
    ui::Touch touch { cell->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr), foundation::Clock::now() };

    // The began and ended touches are sent separately so the pressed state can be checked between
    // them.
    window->sendTouchBegan(touch);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_NE(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None) << "a pressed row is drawn grey";
    window->sendTouchEnded(touch);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_FALSE(cell->isSelected()) << "back on the menu, no row is left grey";
    EXPECT_FALSE(page->table()->indexPathForSelectedRow());
    // The touched row, section 2 row 0, is the about row.
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterAboutViewController>(navigation->topViewController()));
}

TEST_F(PersonalCenterTest, FavouritesRowAndPointsActionOpenTheirPages)
{
    signIn();
    showPage();
    settle();
    ASSERT_TRUE(harness.tapText("我的收藏夹"));
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterMyFavoriteViewController>(navigation->topViewController()));
    navigation->popViewController(false);
    settle();

    // Called directly, as the points action would.
    page->toIntegral();
    auto points = std::dynamic_pointer_cast<PersonalCenterIntegralViewController>(navigation->topViewController());
    ASSERT_TRUE(points);
    EXPECT_TRUE(points->myAvatar().isEmpty()) << "opened without an avatar";
}

TEST_F(PersonalCenterTest, TheAvatarOpensThePreviewOfTheStoredAvatar)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::vector<std::string> shown;
    };
    // An empty stored string is treated like no stored avatar: the preview gets an empty list.
    const Case cases[] = {
        { "a stored avatar", "upload/head/me.jpg", { "upload/head/me.jpg" } },
        { "none stored", std::nullopt, {} },
        { "an empty one", "", {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        // Set after signIn, which saves the user record, so this value is the one the page reads.
        LoginConfig::Instance().setUserIcon(c.stored);
        showPage();
        settle();
        ASSERT_TRUE(harness.tap(page->headIcon()));
        settle();
        auto preview = std::dynamic_pointer_cast<PXImagePickerViewController>(navigation->topViewController());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->imgUrlArray(), c.shown);
        navigation->popToRootViewController(false);
    }
}

TEST_F(PersonalCenterTest, ModuleLogFailuresAreIgnored)
{
    // Every log request fails with a 500.
    server.script(kLogPath, { .status = 500, .body = "down" });
    signIn();
    showPage();
    settle();
    page->toExpressOrder();
    settle();
    EXPECT_EQ(server.requestsTo(kLogPath).size(), 1u);
    // A failing log shows no toast, and the express page is pushed all the same.
    EXPECT_EQ(toastText(), "");
    EXPECT_TRUE(std::dynamic_pointer_cast<MyExpressViewController>(navigation->topViewController()));
}

TEST_F(PersonalCenterTest, HeaderLoadsTheStoredAvatarUntilTheProfileHandsBackANewOne)
{
    std::filesystem::path data = home.path() / "demo";
    std::filesystem::create_directories(data / "files" / "avatar");
    // The two pictures differ in size and pixel values, so the header can only match one of them.
    auto stored = ui::Image::fromPixels(2, 2, std::vector<uint32_t>(4, 0xff3366ccu));
    // The file lies under the server's data directory at the user's relative filePath,
    // avatar/1001.png.
    std::ofstream(data / "files" / "avatar" / "1001.png", std::ios::binary) << stored.pngData();
    server.setDataDirectory(data);

    signIn({ { "userId", "1001" }, { "userName", "李雷" }, { "filePath", "avatar/1001.png" } });
    showPage();
    settle();
    ASSERT_EQ(page->headIcon()->image().pixelWidth(), 2);
    EXPECT_EQ(page->headIcon()->image().pixels(), stored.pixels());

    auto uploaded = ui::Image::fromPixels(3, 3, std::vector<uint32_t>(9, 0xffcc3366u));
    // The handed-back image, followed by initView, takes the place of the stored address in the
    // header.
    page->setMyAvatarImg(uploaded);
    page->initView();
    settle();
    EXPECT_EQ(page->headIcon()->image(), uploaded) << "the handed-back picture, not the stored address";
}

TEST_F(PersonalCenterTest, SignedOutHeaderTapReplacesTheRootWithTheSignIn)
{
    // Both screen sets are registered before the tap.
    registerAccountScreens();
    registerCentreScreens();
    showPage();
    page->loginClick();
    auto root = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    ASSERT_TRUE(root);
    // The tap puts a new navigation stack at the window's root instead of pushing onto the old
    // one.
    EXPECT_NE(root, navigation);
    EXPECT_EQ(root->topViewController()->className(), "PersonalCenterViewController");
    EXPECT_EQ(kits::Statistics::shared().events().back().name, "login_mobile");
}

}
