#include "account/PersonalCenterMyFavoriteTableViewCell.h"
#include "account/PersonalCenterMyFavoriteViewController.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "server/FavouritesService.h"
#include "tests/account/PickerTestSupport.h"

#include <optional>

namespace {

using namespace pickertest;
using Service = operatorstub::FavouritesService;

constexpr const char* kFavouritesPath = "kvtapp/rest/goodsModuleInfo/getFavoritesByType";

// A detail page that says which maker made it, for which id.
class DetailPage : public BaseViewController {
public:
    DetailPage(std::string kind, std::string id)
        : kind(std::move(kind))
        , id(std::move(id))
    {
    }
    std::string kind, id;
};

// The favourites page over a plain page, against the stand-in operator with the favourites module, whose
// resident "1001" has goods, limit-buy goods and a group-buy.
class FavoritesTest : public PickerFixture {
protected:
    void SetUp() override
    {
        PickerFixture::SetUp();
        favourites.addFavourite("1001", { "7", "G1", "有机大米", "goods/rice.jpg", "39.90" });
        favourites.addFavourite("1001", { "7", "G2", "鲜牛奶", "goods/milk.jpg", "12.5" });
        favourites.addFavourite("1001", { "3", "G3", "清洁套装", "goods/cleaning.jpg", "19.90" });
        favourites.addFavourite("1001", { "4", "T4", "保洁团购", "goods/cleaning.jpg", "99.00" });
        favourites.addOwner("1002");
        favourites.install(server);
        LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);

        auto& screens = Screens::shared();
        screens.waresDetail = [](const std::string& id) { return std::make_shared<DetailPage>("wares", id); };
        screens.grouponDetail = [](const std::string& id) { return std::make_shared<DetailPage>("groupon", id); };
    }

    std::shared_ptr<PersonalCenterMyFavoriteViewController> open()
    {
        auto page = std::make_shared<PersonalCenterMyFavoriteViewController>();
        show(page, false);
        return page;
    }

    // Lets one more answer reach the page.
    void waitForLoad(PersonalCenterMyFavoriteViewController& page, size_t requests)
    {
        waitForRequests(kFavouritesPath, requests, page);
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; }, 5s);
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
    }

    static std::vector<std::string> names(const PersonalCenterMyFavoriteViewController& page)
    {
        std::vector<std::string> shown;
        for (auto& favourite : page.favDataArray())
            shown.push_back(favourite->goodsName().value_or("?"));
        return shown;
    }

    // Taps the first row; the page that opened, if any.
    std::shared_ptr<DetailPage> tapFirstRow(PersonalCenterMyFavoriteViewController& page)
    {
        auto cell = page.table()->cellForRowAtIndexPath({ 0, 0 });
        if (!cell || !harness.tap(cell))
            return nullptr;
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<DetailPage>(navigation->topViewController());
    }

    Service favourites { home.path() };
};

TEST_F(FavoritesTest, EachTabListsItsKindAndOpensTheMatchingDetailPage)
{
    struct Case {
        const char* tab;
        const char* type;
        std::vector<std::string> names;
        const char* kind;
        const char* id;
    };
    const Case cases[] = {
        { "商品", "7", { "有机大米", "鲜牛奶" }, "wares", "G1" },
        { "限时抢购", "3", { "清洁套装" }, "wares", "G3" },
        { "团购", "4", { "保洁团购" }, "groupon", "T4" },
    };
    auto page = open();
    EXPECT_EQ(page->title(), "我的收藏夹");
    waitForLoad(*page, 1);
    EXPECT_EQ(page->favSelected(), "7") << "the goods tab is chosen first";
    EXPECT_TRUE(page->commodityBtn()->isSelected());
    harness.snapshot("favourites-page");

    size_t requests = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(harness.tapText(c.tab));
        waitForLoad(*page, ++requests);
        auto request = server.lastRequestTo(kFavouritesPath);
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(paramNames(*request), (std::vector<std::string> { "userId", "type" }));
        EXPECT_EQ(request->param("userId"), "1001");
        EXPECT_EQ(request->param("type"), c.type);
        EXPECT_EQ(names(*page), c.names);
        for (auto& tab : { page->commodityBtn(), page->limiteBtn(), page->grouponBtn() })
            EXPECT_EQ(tab->isSelected(), tab->title(ui::Normal) == c.tab);

        auto detail = tapFirstRow(*page);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->kind, c.kind);
        EXPECT_EQ(detail->id, c.id);
        navigation->popViewController(false);
        window->layoutIfNeeded();
    }
}

TEST_F(FavoritesTest, RowsShowThePictureNameAndThePriceAsSent)
{
    auto page = open();
    waitForLoad(*page, 1);
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyFavoriteTableViewCell>(
        page->table()->cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text()->text(), "鲜牛奶");
    EXPECT_EQ(cell->amount()->text(), "￥12.5") << "no number formatting";
    EXPECT_EQ(cell->bg()->cornerRadius(), 5);
    EXPECT_EQ(cell->bg()->borderWidth(), 1);
}

// A slow answer for a tab left behind is dropped, and the rows on show open the page of their own kind
// while the next tab's answer is still on its way.
TEST_F(FavoritesTest, StaleAnswersAreDroppedAndRowsKeepTheirKind)
{
    auto page = open();
    waitForLoad(*page, 1);

    // The goods list now answers slowly.
    server.handle(kFavouritesPath, [this](const operatorstub::RecordedRequest& request) {
        auto reply = favourites.getFavoritesByType(request);
        if (request.param("type") == "7")
            reply.delay = 400ms;
        return reply;
    });
    // The overlay covers the tabs while a list loads, so the two taps come straight after each other.
    page->clickCommodityBtn();
    page->clickGrouponBtn();
    waitForLoad(*page, 3);
    EXPECT_EQ(names(*page), std::vector<std::string> { "保洁团购" }) << "the late goods list did not replace it";
    EXPECT_EQ(page->favDataType(), "4");

    // Back to goods; before that list comes, the group-buy row on show opens the group-buy page.
    page->clickCommodityBtn();
    EXPECT_EQ(page->favSelected(), "7");
    page->didSelectRowAtIndexPath(*page->table(), { 0, 0 });
    auto detail = std::dynamic_pointer_cast<DetailPage>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->kind, "groupon");
    EXPECT_EQ(detail->id, "T4");
}

// A refused load says so. Asking a tab's own rows again keeps them; another tab's rows are not the failed tab's
// favourites, and the failure stands in place of the list instead.
TEST_F(FavoritesTest, RefusedOrFailedLoadsSaySoAndKeepOnlyTheTabsOwnRows)
{
    auto page = open();
    waitForLoad(*page, 1);
    ASSERT_EQ(page->favDataArray().size(), 2u);

    // The operator does not know this resident.
    LoginConfig::Instance().saveUserInfo({ { "userId", "9999" } }, 2);
    ASSERT_TRUE(harness.tapText("商品"));
    waitForLoad(*page, 2);
    EXPECT_EQ(server.lastRequestTo(kFavouritesPath)->param("userId"), "9999");
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_EQ(names(*page), (std::vector<std::string> { "有机大米", "鲜牛奶" }));
    EXPECT_TRUE(page->failureView()->isHidden());

    AppToast::shareInstance()->removeFromSuperview();
    ASSERT_TRUE(harness.tapText("团购"));
    waitForLoad(*page, 3);
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(names(*page).empty()) << "the goods tab's rows under the group-buy tab";
    EXPECT_EQ(page->table()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(page->failureView()->isHidden());

    // A known resident without favourites: an empty table.
    AppToast::shareInstance()->removeFromSuperview();
    LoginConfig::Instance().saveUserInfo({ { "userId", "1002" } }, 2);
    ASSERT_TRUE(harness.tapText("团购"));
    waitForLoad(*page, 4);
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(page->table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(page->failureView()->isHidden());
}

TEST_F(FavoritesTest, WithoutADetailMakerARowOpensNothing)
{
    Screens::shared().waresDetail = nullptr;
    auto page = open();
    waitForLoad(*page, 1);
    apptest::LogCapture log;
    auto cell = page->table()->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_TRUE(cell);
    ASSERT_TRUE(harness.tap(cell));
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(log.count("no screen registered for waresDetail"), 1u);
}

}
