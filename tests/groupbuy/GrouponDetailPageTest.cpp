/*
 * Tests the group-buy detail page against the stub operator. GrouponCountDown::at, the shop-name
 * split and the terms text are checked as plain functions; the page tests add deals with addDeal,
 * open one by id through open, move the fixed clock with harness.advanceClock and settle requests
 * and pictures before reading labels, buttons, the stub's favourites, opened URLs and the screen
 * on top. reveal scrolls a control into view before it is tapped, and each open replaces the page
 * the fixture holds.
 */
#include "app/AppConfig.h"
#include "app/PXImagePickerViewController.h"
#include "app/WebViewController.h"
#include "groupbuy/GroupBuyDetail.h"
#include "groupbuy/GrouponCountDown.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/GrouponShopListViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "server/FavouritesService.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

namespace {

using namespace groupbuytest;

class GrouponDetailPage : public GroupbuyPageFixture {
protected:
    std::shared_ptr<GrouponDetailViewController> open(const std::string& grouponId)
    {
        page = std::make_shared<GrouponDetailViewController>();
        page->setGrouponId(grouponId);
        show(page);
        return page;
    }

    // Scrolls the page so that the view shows near its top.
    void reveal(const std::shared_ptr<ui::View>& view)
    {
        // Leaves 80 points above the view, clamped at zero so a view near the top never asks for a
        // negative offset; a view at y 500 gives an offset of 420. Laying out the window applies
        // the offset before the next tap.
        page->scrollView()->setContentOffset(ui::Point { 0, std::max(0.0, view->frame().y() - 80) }, false);
        window->layoutIfNeeded();
    }

    std::shared_ptr<GrouponDetailViewController> page;
};

TEST(GrouponCountDownRule, LinesByWhereNowFalls)
{
    using Phase = GrouponCountDown::Phase;
    // Before the start the line names the start's year and month, or its month and day, when
    // either differs from now, and counts down only within the same month; on sale, the end is
    // shown the same way. The end second itself is still on sale, one second later is Ended, and a
    // start or end that does not parse gives Unreadable with no line; only counting lines tick
    // again.
    struct Case {
        const char* why;
        const char* now;
        const char* start;
        const char* end;
        Phase phase;
        std::optional<std::string> line;
        bool ticks;
    } cases[] {
        { "a start in a later year", "2016-12-20 08:00:00", "2017-03-05 10:00:00", "2017-04-01 00:00:00",
            Phase::NotStarted, "2017年03月开始", false },
        { "a start in a later month", "2017-01-20 08:00:00", "2017-03-05 10:00:00", "2017-04-01 00:00:00",
            Phase::NotStarted, "03月05日开始", false },
        { "a start in the same month, seconds cut", "2017-03-04 07:56:55.100", "2017-03-05 10:00:00",
            "2017-04-01 00:00:00", Phase::NotStarted, "1天2时3分4秒后开始", true },
        { "an end in a later year", "2026-12-13 10:00:00", "2026-12-01 00:00:00", "2027-01-01 00:00:00",
            Phase::OnSale, "截止时间:2027年01月", false },
        { "an end in a later month, even one day away", "2027-01-31 12:00:00", "2026-12-01 00:00:00",
            "2027-02-01 10:00:00", Phase::OnSale, "截止时间:02月01日", false },
        { "an end in the same month", "2026-12-13 10:00:00", "2026-12-01 00:00:00", "2026-12-20 22:30:15",
            Phase::OnSale, "剩余7天12时30分15秒", true },
        { "at the start exactly", "2026-12-01 00:00:00", "2026-12-01 00:00:00", "2026-12-01 00:00:10",
            Phase::OnSale, "剩余0天0时0分10秒", true },
        { "at the end exactly", "2026-12-13 10:00:00", "2026-12-01 00:00:00", "2026-12-13 10:00:00", Phase::OnSale,
            "剩余0天0时0分0秒", true },
        { "one second after the end", "2026-12-13 10:00:01", "2026-12-01 00:00:00", "2026-12-13 10:00:00",
            Phase::Ended, "该团购已结束", false },
        { "an end that does not read", "2026-12-13 10:00:00", "2026-12-01 00:00:00", "2026-12-31", Phase::Unreadable,
            std::nullopt, false },
        { "a start that does not read", "2026-12-13 10:00:00", "soon", "2026-12-31 00:00:00", Phase::Unreadable,
            std::nullopt, false },
    };
    for (auto& c : cases) {
        // Times longer than 19 characters carry milliseconds and need the .SSS pattern; each
        // case's time is expected to parse, since the result is dereferenced unchecked.
        auto now = *foundation::DateFormat::parse(c.now, std::string(c.now).size() > 19 ? "yyyy-MM-dd HH:mm:ss.SSS"
                                                                                           : "yyyy-MM-dd HH:mm:ss");
        // From 07:56:55.100 to 10:00:00 on the next day is 1 day 2 h 3 min 4.9 s, and the 0.9 s is
        // cut, giving 1天2时3分4秒.
        auto tick = GrouponCountDown::at(now, c.start, c.end);
        EXPECT_EQ(tick.phase, c.phase) << c.why;
        EXPECT_EQ(tick.line, c.line) << c.why;
        EXPECT_EQ(tick.ticksAgain, c.ticks) << c.why;
    }
}

TEST(GrouponDetailTexts, ShopPartsAndTerms)
{
    struct ShopCase {
        const char* shopName;
        std::optional<std::string> name, address, phone;
    } shops[] {
        { "洁净家政,会所一楼,0571-88886666", "洁净家政", "会所一楼", "0571-88886666" },
        { "街角咖啡,文三路108号,近学院路,057187654321", "街角咖啡", "文三路108号,近学院路", "057187654321" },
        { "湖畔书屋,西湖印象北门", "湖畔书屋", "西湖印象北门", std::nullopt },
        { "只有店名", "只有店名", std::nullopt, std::nullopt },
    };
    for (auto& c : shops) {
        // The first comma part is the name and, with three or more parts, the last is the phone
        // and those between are joined back with commas as the address; two parts give a name and
        // an address, one part a name only.
        auto parts = GrouponDetailViewController::shopParts(c.shopName);
        EXPECT_EQ(parts.name, c.name) << c.shopName;
        EXPECT_EQ(parts.address, c.address) << c.shopName;
        EXPECT_EQ(parts.phone, c.phone) << c.shopName;
    }
    struct TermsCase {
        std::optional<std::string> back, appointment;
        std::string terms;
    } terms[] {
        { "1", "0", "支持随时退  免预约" },
        { "2", "1", "支持过期退  支持预约" },
        { "3", "1", "支持随时退  支持过期退  支持预约" },
        { "0", "2", "" },
        { std::nullopt, "0", "免预约" },
    };
    // Back "1" and "2" each add one term and "3" adds both, appointment "1" and "0" add one each,
    // other values add nothing, and the terms are joined by two spaces.
    for (auto& c : terms)
        EXPECT_EQ(GrouponDetailViewController::termsText(c.back, c.appointment), c.terms);
}

TEST_F(GrouponDetailPage, ShowsTheDeal)
{
    // The end is 7 days 12 h 30 min 15 s after the fixture's clock, which the line shows
    // unchanged.
    open(addDeal({ { "groupBuyEndTime", "2026-12-20 22:30:15" } }));
    EXPECT_FALSE(page->contentView()->isHidden());
    EXPECT_EQ(page->title(), "团购详情");
    EXPECT_EQ(page->goodsNameBtn()->title(ui::Normal), "测试团购");
    EXPECT_EQ(page->labelLine()->text(), "三次上门");
    EXPECT_EQ(page->priceLabel()->text(), "￥99.00");
    EXPECT_EQ(page->countDownLabel()->text(), "剩余7天12时30分15秒");
    EXPECT_FALSE(page->buyBtn()->isHidden());
    EXPECT_EQ(page->termsLabel()->text(), "支持随时退  支持过期退  支持预约");
    EXPECT_EQ(page->shopNameLabel()->text(), "洁净家政");
    EXPECT_EQ(page->shopAddressLabel()->text(), "会所一楼");
    EXPECT_EQ(page->shopTelLabel()->text(), "0571-88886666");
    EXPECT_EQ(page->descriptionLabel()->text(), "自带工具");
    EXPECT_EQ(page->contentLabel()->text(), "日常保洁3次");
    EXPECT_EQ(page->tagView()->subviews().size(), 3u) << "折扣券, 现金券, 满减券";
    EXPECT_TRUE(harness.findByText("满减券"));
    // The picture is the first comma part of goodsUrl, put after the file server's base.
    EXPECT_EQ(page->pictureURL(), AppConfig::fileServerBase() + "goods/cleaning.jpg")
        << "the first of the pictures";
    EXPECT_FALSE(page->favoriteBtn()->isSelected());
    harness.snapshot("groupon-detail");

    harness.advanceClock(1);
    EXPECT_EQ(page->countDownLabel()->text(), "剩余7天12时30分14秒") << "the line ticks every second";
}

TEST_F(GrouponDetailPage, CountDownEndsAndStopsWithThePage)
{
    setClock("2026-12-13 09:59:58");
    open(addDeal({ { "groupBuyEndTime", "2026-12-13 10:00:00" } }));
    // Two seconds before the end, the line counts; at the end it still reads zeros with buy shown,
    // and one second later the deal has ended, buy hides and no tick is pending.
    EXPECT_EQ(page->countDownLabel()->text(), "剩余0天0时0分2秒");
    harness.advanceClock(2);
    EXPECT_EQ(page->countDownLabel()->text(), "剩余0天0时0分0秒") << "the end itself still counts";
    EXPECT_FALSE(page->buyBtn()->isHidden());
    harness.advanceClock(1);
    EXPECT_EQ(page->countDownLabel()->text(), "该团购已结束");
    EXPECT_TRUE(page->buyBtn()->isHidden());
    EXPECT_FALSE(page->countDownPending()) << "no tick after the end";

    // A page pushed on top keeps the count-down; leaving the stack stops it, and nothing is left behind.
    show(std::make_shared<BaseViewController>());
    // A fresh detail page pushed onto a plain root, so that popping to the root takes it off the
    // stack.
    auto detail = std::make_shared<GrouponDetailViewController>();
    detail->setGrouponId(addDeal({ { "groupBuyEndTime", "2026-12-20 10:00:00" } }));
    navigation->pushViewController(detail, false);
    settle();
    EXPECT_TRUE(detail->countDownPending());
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    settle();
    EXPECT_TRUE(detail->countDownPending()) << "a page on top does not stop it";
    navigation->popToRootViewController(false);
    settle();
    EXPECT_FALSE(detail->countDownPending()) << "leaving the stack stops it";
    // The weak reference lets the test see, after both strong references go and the clock moves,
    // that no pending tick keeps the page alive.
    std::weak_ptr<GrouponDetailViewController> gone = detail;
    page.reset();
    detail.reset();
    harness.advanceClock(2);
    EXPECT_TRUE(gone.expired()) << "no tick keeps the page alive";
}

TEST_F(GrouponDetailPage, NotStartedHidesBuy)
{
    setClock("2026-12-13 10:00:00");
    // A start in a later year gives a year-and-month line, hides buy and leaves no tick, as the
    // rule table expects.
    open(addDeal({ { "groupBuyStartTime", "2027-03-05 10:00:00" }, { "groupBuyEndTime", "2027-04-01 00:00:00" } }));
    EXPECT_EQ(page->countDownLabel()->text(), "2027年03月开始");
    EXPECT_TRUE(page->buyBtn()->isHidden());
    EXPECT_FALSE(page->countDownPending());
}

TEST_F(GrouponDetailPage, FavouriteTogglesForTheSignedInResident)
{
    auto id = addDeal();
    open(id);
    auto& favourites = services->module<operatorstub::FavouritesService>();
    // Counts the favourites the stub holds for resident 1001 under "4", before and after each tap.
    auto groupBuyFavourites = [&] { return favourites.favouritesOf("1001", "4").size(); };
    auto before = groupBuyFavourites();
    harness.tap(page->favoriteBtn());
    settle();
    EXPECT_EQ(lastToast(), "收藏成功");
    EXPECT_TRUE(page->favoriteBtn()->isSelected());
    EXPECT_EQ(page->favType(), "1");
    EXPECT_EQ(groupBuyFavourites(), before + 1);

    // Reopening fetches the mark afresh, so a selected button shows the server kept the favourite.
    open(id);
    EXPECT_TRUE(page->favoriteBtn()->isSelected()) << "the mark comes from the server";
    harness.tap(page->favoriteBtn());
    settle();
    EXPECT_EQ(lastToast(), "取消收藏成功");
    EXPECT_FALSE(page->favoriteBtn()->isSelected());
    EXPECT_EQ(groupBuyFavourites(), before);

    // A refusal leaves the mark as it was.
    server.handle("kvtapp/rest/goodsModuleInfo/saveOrDelFavorites", [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply refused;
        refused.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>0</string>";
        return refused;
    });
    // Clears the earlier success toast, so the check below can only pass on the refusal's own
    // toast.
    clearToast();
    harness.tap(page->favoriteBtn());
    settle();
    EXPECT_EQ(lastToast(), "操作失败");
    EXPECT_FALSE(page->favoriteBtn()->isSelected());
    EXPECT_EQ(page->favType(), "0");
}

TEST_F(GrouponDetailPage, SignedOutAsksToSignInForFavouriteAndBuy)
{
    signOut();
    open(addDeal());
    EXPECT_EQ(page->favType(), "0");
    EXPECT_FALSE(page->favoriteBtn()->isSelected());
    // Without a signed-in resident the page sends no favourite request, so favType stays "0".
    EXPECT_FALSE(server.lastRequestTo("kvtapp/rest/goodsModuleInfo/getFavoritesByGoodsId"))
        << "no favourite question without a resident";
    // Each button is first scrolled into view; each tap raises the sign-in alert, and after the
    // alert and settling the detail page is still on top.
    for (auto& button : { page->favoriteBtn(), page->buyBtn() }) {
        reveal(button);
        harness.tap(button);
        EXPECT_EQ(alertMessage(), "亲，您还没有登录");
        harness.pressAlertButton("继续");
    }
    settle();
    EXPECT_EQ(topClass(), "GrouponDetailViewController");
}

TEST_F(GrouponDetailPage, LinksOnward)
{
    auto id = addDeal({ { "shopName", "街角咖啡,文三路108号,近学院路,057187654321" } });
    open(id);
    EXPECT_EQ(page->shopAddressLabel()->text(), "文三路108号,近学院路");
    // The phone is taken from the last part, not from the address in the middle.
    page->shopTelBtnClickHandler();
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://057187654321" }))
        << "the phone is the last part, not a piece of the address";

    page->goodsNameBtnClickHandler();
    auto web = std::dynamic_pointer_cast<WebViewController>(topScreen());
    ASSERT_TRUE(web);
    // The web page's address is the web app base followed by the deal's details field.
    EXPECT_EQ(web->url(), AppConfig::webAppBase() + "page/groupbuy/" + id);
    EXPECT_EQ(web->navTitle(), "图文详情");
    navigation->popViewController(false);

    page->clickImageDetail();
    auto viewer = std::dynamic_pointer_cast<PXImagePickerViewController>(topScreen());
    ASSERT_TRUE(viewer);
    // The viewer gets every picture path from goodsUrl as stored, without the file server base.
    EXPECT_EQ(viewer->imgUrlArray(), (std::vector<std::string> { "goods/cleaning.jpg", "goods/milk.jpg" }));
    navigation->popViewController(false);

    page->grouponShopBtnClickHandler();
    auto shops = std::dynamic_pointer_cast<GrouponShopListViewController>(topScreen());
    ASSERT_TRUE(shops);
    EXPECT_EQ(shops->goodsId(), id);
    navigation->popViewController(false);
    settle();

    page->clickBuy();
    auto submit = std::dynamic_pointer_cast<GrouponOrderSubmitViewController>(topScreen());
    ASSERT_TRUE(submit);
    auto order = submit->gpOrder();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->goodsIds, id);
    EXPECT_EQ(order->goodsName, "测试团购");
    // The order's total is the actual price of one ticket, and its resident, creator and contact
    // come from the signed-in user.
    EXPECT_EQ(order->totalMoney, "99.00") << "the price of one ticket";
    EXPECT_EQ(order->sellerId, "S02");
    EXPECT_EQ(order->ownerid, "1001");
    EXPECT_EQ(order->creator, "李雷");
    EXPECT_EQ(order->linkName, "李雷");
    EXPECT_EQ(order->groupBuyEndTime, "2027-01-31 22:00:00");
    EXPECT_FALSE(order->couponsId);
    EXPECT_FALSE(submit->groupBuyListVC()) << "opened without the list";
}

TEST_F(GrouponDetailPage, ShopsThatCannotBeDialled)
{
    struct Case {
        const char* shopName;
        const char* shownName;
    } cases[] {
        { "只有店名", "只有店名" },
        { "店,路,call me", "店" },
    };
    for (auto& c : cases) {
        // Clears the URLs opened before, so each case sees only what its own tap opened.
        ui::Application::shared().reset();
        open(addDeal({ { "shopName", c.shopName } }));
        EXPECT_EQ(page->shopNameLabel()->text(), c.shownName);
        page->shopTelBtnClickHandler();
        // A shop with only a name, or with a last part that is not a number, opens no tel URL.
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty()) << c.shopName;
    }
}

TEST_F(GrouponDetailPage, FailuresAndUnknownDeals)
{
    clearToast();
    // The stub has no deal with this id: the page keeps no detail, reports a service failure,
    // disables buy, and clickBuy pushes nothing.
    open("NOPE");
    EXPECT_FALSE(page->groupBuyDetail());
    EXPECT_TRUE(page->recordLoad().showsFailure()) << "an answer without the deal is no deal of no name or price";
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_FALSE(page->buyBtn()->isEnabled());
    page->clickBuy();
    EXPECT_EQ(topClass(), "GrouponDetailViewController") << "nothing to buy";

    auto id = addDeal();
    // With the server stopped the request cannot connect, so the page shows the network toast and
    // keeps its content hidden.
    server.stop();
    clearToast();
    open(id);
    EXPECT_EQ(lastToast(), kNetworkToast);
    EXPECT_TRUE(page->contentView()->isHidden());
}

}
