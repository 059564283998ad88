#include "account/PersonalCenterAboutViewController.h"
#include "account/PersonalCenterMyFavoriteViewController.h"
#include "account/PersonalCenterSuggestViewController.h"
#include "app/AppToast.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "centre/PersonalCenterViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/TextView.h"
#include "server/FavouritesService.h"
#include "server/SuggestionService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
constexpr const char* kFeedPath = "kvtapp/rest/goodsfeedInfo/feedInfo";

// The demo resident, signed in with a project chosen, sends a suggestion from the about page and opens
// favourites, against the stand-in operator with its service modules and demo data.
class SuggestionsAndFavouritesJourney : public journeytest::SignedInJourney {
protected:
    static constexpr const char* kFavouritesPath = "kvtapp/rest/goodsModuleInfo/getFavoritesByType";

    // How the operator fails the favourites: an empty reply, an error status, no reply at all.
    struct Outage {
        const char* name;
        std::function<void()> fail;
        bool stopsTheOperator { false };
        // What the page says of it: the network's text only when no reply came.
        const char* said() const { return stopsTheOperator ? kNoNetworkText : kServiceFailureText; }
    };
    std::vector<Outage> outages()
    {
        return {
            { "an empty reply",
                [this] {
                    server.handle(kFavouritesPath, [](const operatorstub::RecordedRequest&) {
                        operatorstub::Reply reply;
                        reply.body.clear();
                        return reply;
                    });
                } },
            { "a 500",
                [this] {
                    server.handle(kFavouritesPath,
                        [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
                } },
            { "no reply", [this] { server.stop(); }, true },
        };
    }

    // The operator answers the favourites again.
    void mendFavourites(const Outage& outage, int port)
    {
        if (outage.stopsTheOperator) {
            ASSERT_TRUE(server.start(port));
        }
        server.handle(kFavouritesPath, [this](const operatorstub::RecordedRequest& request) {
            return services.module<operatorstub::FavouritesService>().getFavoritesByType(request);
        });
    }

    // Launches the app and opens tab "我".
    bool launchToTheCentre()
    {
        launch();
        if (!shell())
            return false;
        me = openMeTab();
        return me && std::dynamic_pointer_cast<PersonalCenterViewController>(me->topViewController());
    }

    // "我" → "关于我们" → "改进建议", the form filled in with a text, a type and the photos.
    std::shared_ptr<PersonalCenterSuggestViewController> fillInASuggestion(int photos)
    {
        harness.revealText("关于我们");
        EXPECT_TRUE(harness.tapText("关于我们"));
        settle();
        EXPECT_TRUE(harness.tapText("改进建议"));
        settle();
        auto page = std::dynamic_pointer_cast<PersonalCenterSuggestViewController>(me->topViewController());
        if (!page)
            return nullptr;
        EXPECT_TRUE(harness.tap(page->remarks()));
        EXPECT_TRUE(harness.type("希望周末延长快递柜的开放时间"));
        page->remarks()->resignFirstResponder();
        EXPECT_TRUE(harness.tap(page->suggestBtn()));
        EXPECT_TRUE(harness.pressAlertButton("物业改进建议"));
        for (int i = 0; i < photos; ++i) {
            auto slot = i == 0 ? page->img1() : page->img2();
            EXPECT_TRUE(harness.tap(slot));
            EXPECT_TRUE(harness.pressAlertButton("从相册中选取"));
            auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(page->presentedViewController());
            EXPECT_TRUE(picker);
            if (picker)
                picker->pick(phototest::quarteredPhoto(80 + 10 * i, 60));
            settle();
        }
        return page;
    }

    std::shared_ptr<ui::NavigationController> me;
};

TEST_F(SuggestionsAndFavouritesJourney, SuggestionWithTwoPhotosGoesUnderOneRecord)
{
    ASSERT_TRUE(launchToTheCentre());
    auto page = fillInASuggestion(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->picCount(), 2);
    harness.snapshot("journey-suggestion-filled-in");
    server.clearRequests();

    ASSERT_TRUE(harness.tap(page->submitBtn()));
    ASSERT_TRUE(harness.runUntil([&] { return !page->isSubmitting(); }));
    settle();

    // In order: upload, registration, upload, registration, the suggestion.
    std::vector<operatorstub::RecordedRequest> chain;
    for (auto& request : server.requests()) {
        if (request.path == kServletPath || request.path == kRegisterPath || request.path == kFeedPath)
            chain.push_back(request);
    }
    ASSERT_EQ(chain.size(), 5u);
    const char* order[] = { kServletPath, kRegisterPath, kServletPath, kRegisterPath, kFeedPath };
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(chain[i].path, order[i]) << i;
    auto orderId = chain[4].param("orderId").value_or("");
    ASSERT_FALSE(orderId.empty());
    EXPECT_EQ(chain[1].param("orderId"), orderId);
    EXPECT_EQ(chain[3].param("orderId"), orderId);
    EXPECT_EQ(chain[1].param("fileId"), chain[0].header("fileid"));
    EXPECT_EQ(chain[3].param("fileId"), chain[2].header("fileid"));
    EXPECT_NE(chain[0].header("fileid"), chain[2].header("fileid"));
    EXPECT_EQ(chain[4].param("content"), "希望周末延长快递柜的开放时间");

    EXPECT_EQ(toastText(), "提交成功");
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterAboutViewController>(me->topViewController()))
        << "the page closed, back on the about page";
    auto kept = services.module<operatorstub::SuggestionService>().suggestion(orderId);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->userId, "1001");
    EXPECT_EQ(kept->fileIds.size(), 2u);
}

TEST_F(SuggestionsAndFavouritesJourney, RefusedRegistrationKeepsTheTextAndPhotos)
{
    ASSERT_TRUE(launchToTheCentre());
    auto page = fillInASuggestion(2);
    ASSERT_TRUE(page);
    server.handle(kRegisterPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { .body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>0</string>" };
    });

    ASSERT_TRUE(harness.tap(page->submitBtn()));
    ASSERT_TRUE(harness.runUntil([&] { return !page->isSubmitting(); }));
    settle();
    EXPECT_EQ(toastText(), "图片上传失败");
    EXPECT_EQ(me->topViewController(), page) << "the page stays";
    EXPECT_EQ(page->remarks()->text(), "希望周末延长快递柜的开放时间");
    EXPECT_EQ(page->picCount(), 2);
    EXPECT_FALSE(page->HUD().isShowing());
    EXPECT_TRUE(server.requestsTo(kFeedPath).empty());
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 1u) << "the chain stopped at the first photo";
    harness.snapshot("journey-suggestion-refused");
}

TEST_F(SuggestionsAndFavouritesJourney, FavouritesOpenTheDetailPagesOfTheirKind)
{
    ASSERT_TRUE(launchToTheCentre());
    ASSERT_TRUE(harness.tapText("我的收藏夹"));
    settle();
    auto favourites = std::dynamic_pointer_cast<PersonalCenterMyFavoriteViewController>(me->topViewController());
    ASSERT_TRUE(favourites);
    ASSERT_FALSE(favourites->favDataArray().empty());
    harness.snapshot("journey-favourites");

    ASSERT_TRUE(harness.tapText("有机大米"));
    settle();
    auto goods = std::dynamic_pointer_cast<WaresDetailViewController>(me->topViewController());
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->waresId(), "G1001");
    me->popViewController(false);
    settle();

    ASSERT_TRUE(harness.tapText("团购"));
    settle();
    ASSERT_TRUE(harness.tapText("家庭保洁三次团购"));
    settle();
    auto groupon = std::dynamic_pointer_cast<GrouponDetailViewController>(me->topViewController());
    ASSERT_TRUE(groupon);
    EXPECT_EQ(groupon->grouponId(), "T2001");
}

// The favourites the resident comes back to from a detail page show the star turned off or on there: a goods
// unstarred leaves the list, starred again it is back.
TEST_F(SuggestionsAndFavouritesJourney, FavouritesComingBackShowTheStarTurnedOnTheDetailPage)
{
    ASSERT_TRUE(launchToTheCentre());
    ASSERT_TRUE(harness.tapText("我的收藏夹"));
    settle();
    auto favourites = std::dynamic_pointer_cast<PersonalCenterMyFavoriteViewController>(me->topViewController());
    ASSERT_TRUE(favourites);
    auto names = [&] {
        std::vector<std::string> shown;
        for (auto& each : favourites->favDataArray())
            shown.push_back(each->goodsName().value_or(""));
        return shown;
    };
    auto before = names();
    ASSERT_NE(std::find(before.begin(), before.end(), "有机大米"), before.end());

    for (auto [toast, listed] : { std::pair { "取消收藏成功", false }, std::pair { "收藏成功", true } }) {
        // Its row opens the goods page; once unstarred, the goods page is opened from the mall.
        if (listed)
            me->pushViewController(
                Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", std::string("G1001")), false);
        else
            ASSERT_TRUE(harness.tapText("有机大米"));
        settle();
        auto goods = std::dynamic_pointer_cast<WaresDetailViewController>(me->topViewController());
        ASSERT_TRUE(goods);
        goods->favoriteBtnClickHandler();
        settle();
        EXPECT_EQ(toastText(), toast);
        me->popViewController(false);
        settle();
        ASSERT_EQ(me->topViewController(), favourites);
        auto shown = names();
        EXPECT_EQ(std::find(shown.begin(), shown.end(), "有机大米") != shown.end(), listed) << toast;
        if (!listed)
            harness.snapshot("journey-favourites-unstarred");
    }
}
// A favourites list that could not be loaded, with no row to keep, says so in place of the list (an empty reply, an
// error status, no reply at all), never an empty list; loading again once the operator answers shows the rows.
TEST_F(SuggestionsAndFavouritesJourney, AFailedFavouritesLoadIsSaidInPlaceOfTheList)
{
    const std::string path = kFavouritesPath;
    ASSERT_TRUE(launchToTheCentre());
    auto port = server.port();
    std::shared_ptr<PersonalCenterMyFavoriteViewController> favourites;
    for (auto& c : outages()) {
        SCOPED_TRACE(c.name);
        if (favourites) {
            me->popViewController(false);
            settle();
        }
        c.fail();
        // The last failure's toast shows over the menu for a while; the row under it is tapped once it has gone.
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(harness.tapText("我的收藏夹"));
        settle();
        favourites = std::dynamic_pointer_cast<PersonalCenterMyFavoriteViewController>(me->topViewController());
        ASSERT_TRUE(favourites);
        EXPECT_TRUE(favourites->favDataArray().empty());
        EXPECT_EQ(toastText(), c.said());
        EXPECT_FALSE(favourites->failureView()->isHidden());
        EXPECT_TRUE(harness.findByText(std::string("收藏未能加载：") + c.said()));
    }
    harness.snapshot("journey-favourites-not-loaded");

    ASSERT_TRUE(server.start(port));
    server.handle(path, [this](const operatorstub::RecordedRequest& request) {
        return services.module<operatorstub::FavouritesService>().getFavoritesByType(request);
    });
    ASSERT_TRUE(harness.tap(favourites->failureView()->retryButton()));
    settle();
    EXPECT_FALSE(favourites->favDataArray().empty());
    EXPECT_TRUE(favourites->failureView()->isHidden());
}

// A tab whose favourites did not come says so in place of the list, never with the rows of the tab shown before:
// those are not its favourites. Loading again once the operator answers shows the tab's own rows.
TEST_F(SuggestionsAndFavouritesJourney, AFailedTabLoadShowsTheFailureNotTheOtherTabsRows)
{
    ASSERT_TRUE(launchToTheCentre());
    auto port = server.port();
    ASSERT_TRUE(harness.tapText("我的收藏夹"));
    settle();
    auto favourites = std::dynamic_pointer_cast<PersonalCenterMyFavoriteViewController>(me->topViewController());
    ASSERT_TRUE(favourites);
    for (auto& outage : outages()) {
        SCOPED_TRACE(outage.name);
        ASSERT_TRUE(harness.tapText("商品"));
        settle();
        ASSERT_FALSE(favourites->favDataArray().empty());
        ASSERT_TRUE(harness.findByText("有机大米"));

        outage.fail();
        ASSERT_TRUE(harness.tapText("团购"));
        settle();
        EXPECT_TRUE(favourites->grouponBtn()->isSelected());
        EXPECT_TRUE(favourites->favDataArray().empty());
        EXPECT_EQ(favourites->table()->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(harness.findByText("有机大米")) << "a goods row under the group-buy tab";
        EXPECT_FALSE(favourites->failureView()->isHidden());
        EXPECT_TRUE(harness.findByText(std::string("收藏未能加载：") + outage.said()));
        if (outage.name == std::string("a 500"))
            harness.snapshot("journey-favourites-tab-not-loaded");

        ASSERT_NO_FATAL_FAILURE(mendFavourites(outage, port));
        ASSERT_TRUE(harness.tap(favourites->failureView()->retryButton()));
        settle();
        EXPECT_TRUE(favourites->failureView()->isHidden());
        EXPECT_EQ(favourites->favDataType(), "4");
        EXPECT_TRUE(harness.findByText("家庭保洁三次团购"));
    }
}
}
