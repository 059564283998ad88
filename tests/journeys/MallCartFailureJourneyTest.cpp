#include "app/BaseViewController.h"
#include "app/DBOperation.h"
#include "app/Screens.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/GoodsListViewController.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "mall/stores/NearShopViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "server/CartService.h"
#include "tests/journeys/LoadFailureJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace {

using journeytest::kModes;
using journeytest::LoadFailureJourney;
using journeytest::Outage;

constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder";
constexpr const char* kCommentsPath = "kvtapp/rest/goodsModuleInfo/getEvaluations";
constexpr const char* kFavouritePath = "kvtapp/rest/goodsModuleInfo/getFavoritesByGoodsId";

// A page of the mall that adds a goods to the cart: how it is opened, how a finger adds one unit there, and the
// page's cart badge, if it has one.
struct AddingPage {
    const char* name;
    std::function<std::shared_ptr<ui::ViewController>()> open;
    std::function<void(testsupport::UiHarness&, ui::ViewController&)> add;
    std::function<std::shared_ptr<ui::Button>(ui::ViewController&)> badge;
    // Serves what the page lists where the demo holds nothing for it.
    std::function<void(operatorstub::StandInServer&)> serve;
};

void PrintTo(const AddingPage& page, std::ostream* out) { *out << page.name; }

// Taps the cart button of the first goods tile whose button is in view, scrolling the grid down until one is.
void tapTileCart(testsupport::UiHarness& harness, ui::CollectionView& grid)
{
    for (int scrolled = 0; scrolled < 8; ++scrolled) {
        auto top = grid.contentOffset().y;
        for (auto& tile : harness.findAll<GoodsCollectionViewCell>({ .root = &grid })) {
            auto frame = tile->frame();
            bool inView = frame.y() >= top && frame.maxY() <= top + grid.bounds().height();
            if (inView && harness.isVisible(*tile->cartBtn())) {
                EXPECT_TRUE(harness.tap(tile->cartBtn()));
                return;
            }
        }
        grid.setContentOffset(ui::Point { 0, grid.contentOffset().y + 150 }, false);
        grid.layoutIfNeeded();
    }
    ADD_FAILURE() << "no goods tile with its cart button in view";
}

template<class Page>
Page& as(ui::ViewController& page)
{
    return dynamic_cast<Page&>(page);
}

const AddingPage kAddingPages[] = {
    { "goods detail",
        [] {
            auto page = std::make_shared<WaresDetailViewController>();
            page->setWaresId("G1001");
            return page;
        },
        [](testsupport::UiHarness& harness, ui::ViewController& page) {
            EXPECT_TRUE(harness.tap(as<WaresDetailViewController>(page).addIntoCartBtn()));
        },
        [](ui::ViewController& page) { return as<WaresDetailViewController>(page).goodsCountInCartBtn(); } },
    { "mall front", [] { return Screens::make(Screens::shared().goodsList, "GoodsListViewController"); },
        [](testsupport::UiHarness& harness, ui::ViewController& page) {
            tapTileCart(harness, *as<GoodsListViewController>(page).goodsCollectionView());
        },
        [](ui::ViewController& page) { return as<GoodsListViewController>(page).countInCart(); } },
    { "goods search",
        [] {
            auto page = std::make_shared<NormalGoodsListViewController>();
            page->setESearchGoodsType(0);
            return page;
        },
        [](testsupport::UiHarness& harness, ui::ViewController& page) {
            tapTileCart(harness, *as<NormalGoodsListViewController>(page).goodsCollectionView());
        },
        [](ui::ViewController& page) { return as<NormalGoodsListViewController>(page).goodsCountInCart(); } },
    { "store goods",
        [] {
            auto page = std::make_shared<GoodsForSaleViewController>();
            page->setSellerName("邻家生鲜");
            page->setModuleType("1");
            return page;
        },
        [](testsupport::UiHarness& harness, ui::ViewController& page) {
            tapTileCart(harness, *as<GoodsForSaleViewController>(page).collectionView());
        },
        nullptr },
    { "neighbourhood shop discounts", [] { return std::make_shared<NearShopViewController>(); },
        [](testsupport::UiHarness& harness, ui::ViewController&) { EXPECT_TRUE(harness.tapText("立即抢购")); }, nullptr,
        [](operatorstub::StandInServer& server) {
            server.handle(
                "kvtapp/rest/goodsModuleInfo/getGoodsByCategoryRec", [](const operatorstub::RecordedRequest&) {
                    return operatorstub::Reply { .body
                        = "<list><goods><goodsId>G1001</goodsId><goodsName>有机大米</goodsName>"
                          "<goodsPrice>39.90</goodsPrice><standardModel>5kg</standardModel>"
                          "<sellerId>S01</sellerId><moduleType>1</moduleType>"
                          "<isPutGoods>1</isPutGoods></goods></list>" };
                });
        } },
};

class MallCartFailureJourney : public LoadFailureJourney, public testing::WithParamInterface<AddingPage> {
protected:
    int64_t serverUnits()
    {
        int64_t units { 0 };
        for (auto& line : services.module<operatorstub::CartService>().cartOf("1001"))
            units += line.projectId == "7" ? line.count : 0;
        return units;
    }
};

// An addition the server's cart did not take (it answered an error, or nothing came) is said with the failure
// text, and the cart stays what it was: the local cart holds no unit that was only tried, and the page's badge
// counts what the cart holds, the resident's own cart from the first screen.
TEST_P(MallCartFailureJourney, AnAdditionThatDidNotComeIsSaidAndLeavesTheCartAsItWas)
{
    const AddingPage& adding = GetParam();
    auto& cart = DBOperation::Instance();
    for (auto& mode : kModes) {
        if (mode.outage == Outage::EmptyReply)
            continue;
        SCOPED_TRACE(mode.name);
        if (adding.serve)
            adding.serve(server);
        auto page = adding.open();
        me->pushViewController(page, false);
        settle();
        auto units = cart.getTotalWaresAndServicesCountInCart();
        ASSERT_EQ(units, serverUnits()) << "the local cart holds the resident's cart";
        ASSERT_GT(units, 0);
        auto onServer = services.module<operatorstub::CartService>().cartOf("1001");

        breakOperator(mode.outage, kSavePath);
        AppToast::shareInstance()->removeFromSuperview();
        adding.add(harness, *page);
        settle();
        EXPECT_EQ(toastText(), failureTextNow()) << "the resident is told";
        EXPECT_EQ(cart.getTotalWaresAndServicesCountInCart(), units) << "no unit that was only tried";
        EXPECT_EQ(serverUnits(), units);
        if (adding.badge) {
            auto badge = adding.badge(*page);
            EXPECT_FALSE(badge->isHidden());
            EXPECT_EQ(badge->title(ui::Normal), std::to_string(units)) << "the badge counts what the cart holds";
        }
        if (mode.outage == Outage::ServerError)
            harness.snapshot(std::string("journey-cart-add-failed-") + (adding.badge ? "badge" : "plain"));

        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        me->popToRootViewController(false);
        settle();
    }
}

// An addition whose answer never came but which the server's cart took later shows on the page's badge the next
// time the cart is read, with the page in view.
TEST_P(MallCartFailureJourney, AnAdditionThatLandedLaterShowsOnTheBadgeWhenTheCartIsRead)
{
    const AddingPage& adding = GetParam();
    if (!adding.badge)
        GTEST_SKIP() << "the page shows no cart badge";
    if (adding.serve)
        adding.serve(server);
    auto page = adding.open();
    me->pushViewController(page, false);
    settle();
    auto units = DBOperation::Instance().getTotalWaresAndServicesCountInCart();
    ASSERT_EQ(units, serverUnits());

    // The addition is held on its way: the app hears nothing, and reads the cart as it was.
    server.handle(kSavePath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.status = 502;
        return reply;
    });
    server.clearRequests();
    adding.add(harness, *page);
    settle();
    auto held = server.lastRequestTo(kSavePath);
    ASSERT_TRUE(held);
    EXPECT_EQ(adding.badge(*page)->title(ui::Normal), std::to_string(units));

    // It lands; the next read of the cart brings it to the phone, and the badge counts it.
    server.handle(kSavePath, [this](const operatorstub::RecordedRequest& request) {
        return services.module<operatorstub::CartService>().saveShoppingCartOrder(request);
    });
    services.module<operatorstub::CartService>().saveShoppingCartOrder(*held);
    ASSERT_EQ(serverUnits(), units + 1);
    auto road = std::make_shared<BaseViewController>();
    BaseViewController::reloadCartFromServer(*road);
    settle();
    EXPECT_EQ(DBOperation::Instance().getTotalWaresAndServicesCountInCart(), units + 1);
    auto badge = adding.badge(*page);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->title(ui::Normal), std::to_string(units + 1)) << "the badge counts what the cart holds now";
}

std::string addingName(const testing::TestParamInfo<AddingPage>& info)
{
    std::string name;
    for (char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, MallCartFailureJourney, testing::ValuesIn(kAddingPages), addingName);

// Scrolls the goods detail's table so that the view is in sight.
void reveal(WaresDetailViewController& page, const std::shared_ptr<ui::View>& view)
{
    double y { 0 };
    for (auto each = view; each && each != page.tableView(); each = each->superview())
        y += each->frame().y();
    page.tableView()->setContentOffset(ui::Point { 0, std::max(0.0, y - 80) }, false);
    page.tableView()->layoutIfNeeded();
}

// Comments and a favourite state that did not come are not "none": the comment header says the comments did not
// load and its button asks again instead of saying there are none; the star shows neither state but a way to ask
// again. Asked again with the operator back, the comments are counted and the star shows the state.
TEST_F(LoadFailureJourney, GoodsCommentsAndStarThatDidNotComeAreNotNone)
{
    for (auto& mode : kModes) {
        if (mode.outage == Outage::NoReply)
            continue; // the goods' record fails too: its own journey
        SCOPED_TRACE(mode.name);
        breakOperator(mode.outage, kCommentsPath);
        breakOperator(mode.outage, kFavouritePath);
        auto page = std::make_shared<WaresDetailViewController>();
        page->setWaresId("G1001");
        me->pushViewController(page, false);
        settle();
        ASSERT_TRUE(page->recordShown());
        EXPECT_EQ(toastText(), failureTextNow());
        EXPECT_EQ(page->commentLabel()->text(), "商品评价未能加载");
        EXPECT_EQ(page->commentBtn()->title(ui::Normal), "重新加载");
        EXPECT_FALSE(page->favoriteBtn()->isHidden());
        EXPECT_EQ(page->favoriteBtn()->image(ui::Normal).name(), "refreshImg") << "neither an empty nor a full star";
        reveal(*page, page->commentBtn());
        harness.snapshot("journey-goods-comments-and-star-failed");

        // Still failing, the comment button asks again and never says there are none.
        auto asked = server.requestsTo(kCommentsPath).size();
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tap(page->commentBtn()));
        settle();
        EXPECT_EQ(server.requestsTo(kCommentsPath).size(), asked + 1);
        EXPECT_NE(toastText(), "暂无评价");
        EXPECT_EQ(page->commentLabel()->text(), "商品评价未能加载");

        ASSERT_NO_FATAL_FAILURE(mendOperator(mode.outage));
        ASSERT_TRUE(harness.tap(page->commentBtn()));
        settle();
        EXPECT_EQ(page->commentLabel()->text(), "商品评价(25条)");
        EXPECT_EQ(page->commentBtn()->title(ui::Normal), "查看全部");
        ASSERT_TRUE(harness.tap(page->favoriteBtn()));
        settle();
        ASSERT_TRUE(page->goodsFav());
        auto star = page->favoriteBtn()->image(ui::Normal).name();
        EXPECT_EQ(star, *page->goodsFav() == "0" ? "WareDetailStart" : "GrouponFavIconPre");
        me->popToRootViewController(false);
        settle();
    }
}

}
