#include "account/pickers/ProjectChoice.h"
#include "app/AppToast.h"
#include "app/Common.h"
#include "app/RequestFailure.h"
#include "home/FirstHeaderView.h"
#include "home/tab/BenefitPeopleCollectionViewCell.h"
#include "home/tab/HomeViewController.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "server/HomeService.h"
#include "server/StandInServer.h"
#include "tests/journeys/HomeLoadPaths.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/HeldPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using operatorstub::RecordedRequest;
using operatorstub::Reply;

using homejourney::kSellerPath;
using homejourney::kSlidePath;
using homejourney::kWorkSlidePath;

// The demo's estates: 阳光花园 ("7") has three banners, a flash-sale picture and three sellers; 西湖印象 ("8") one
// banner of its own, one seller and no flash-sale picture.
constexpr const char* kSunnyGarden = "7";
constexpr const char* kWestLake = "8";
const std::vector<std::string> kWestLakeBanners { "slides/groupon.jpg" };
constexpr const char* kWestLakeSeller = "湖畔书屋";
constexpr const char* kSunnyGardenSeller = "邻家生鲜";

// The demo resident on the home page of 阳光花园, choosing another estate on the page's own picker while the
// stand-in operator fails or holds the loads of one estate.
class HomeEstateAnswersJourney : public journeytest::SignedInJourney {
protected:
    // Starts the app afresh on 阳光花园, its home page filled, with the operator answering as the demo does.
    void startOnSunnyGarden()
    {
        app.reset();
        server.clearScripts();
        services.install(server);
        ASSERT_TRUE(ProjectChoice::store(kSunnyGarden, "阳光花园", "QR-7-YGHY"));
        launch();
        settle();
        ASSERT_TRUE(homePage());
        ASSERT_EQ(tilePictureURL(), Common::setCorrectURL("slides/limit-buy.jpg")) << "阳光花园's flash-sale picture";
        ASSERT_NE(tileBackground().name(), "LimitBuyBgNor") << "the picture came";
        ASSERT_EQ(homePage()->adImgArray().size(), 3u);
    }

    std::shared_ptr<HomeViewController> homePage()
    {
        auto tabs = shell();
        auto stack
            = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
        return stack ? std::dynamic_pointer_cast<HomeViewController>(stack->topViewController()) : nullptr;
    }

    std::shared_ptr<BenefitPeopleCollectionViewCell> tile()
    {
        app->window()->layoutIfNeeded();
        auto tiles = harness.findAll<BenefitPeopleCollectionViewCell>();
        EXPECT_EQ(tiles.size(), 1u) << "the benefit tiles are on screen";
        return tiles.empty() ? nullptr : tiles.front();
    }

    // The address whose picture the 限时抢 tile shows, "" for the tile's own artwork.
    std::string tilePictureURL()
    {
        auto cell = tile();
        return cell ? cell->limitBuyPictureURL() : "no tile";
    }

    ui::Image tileBackground()
    {
        auto cell = tile();
        return cell ? cell->limitBuyBtn()->backgroundImage(ui::Normal) : ui::Image();
    }

    // Every page of the banner strip as drawn: none when the estate's banners did not come.
    int bannerPages()
    {
        app->window()->layoutIfNeeded();
        auto headers = harness.findAll<FirstHeaderView>();
        return headers.size() == 1 ? headers.front()->cycleBannerView()->numberOfPages() : -1;
    }

    // Chooses an estate on the home page's picker, the title's, without waiting for the page's loads.
    void chooseOnPicker(const std::string& name)
    {
        ASSERT_TRUE(harness.tap(homePage()->titleButton()));
        runUntilOnlyHeldAreUnderWay();
        ASSERT_TRUE(harness.tapText(name));
    }

    // Waits for every request and picture under way but the held ones, and lets the screens take them in.
    void runUntilOnlyHeldAreUnderWay()
    {
        ASSERT_TRUE(harness.runUntil(
            [this] {
                return net::HttpClient::inFlight() == m_held && net::ImageLoader::shared().pendingDownloads() == 0;
            },
            5s));
        foundation::RunLoop::main().drain();
        app->window()->layoutIfNeeded();
    }

    // Answers a path for every estate as the demo does, but for 阳光花园's requests, which wait for held.
    void holdSunnyGarden(const std::string& path, const std::shared_ptr<testsupport::HeldPath>& held,
        Reply (*late)(operatorstub::HomeService&, const RecordedRequest&))
    {
        auto& home = services.module<operatorstub::HomeService>();
        server.handleReading(path, [held, late, &home](const RecordedRequest& request) {
            if (request.param("projectId") == kSunnyGarden) {
                held->onRequest(request);
                return late(home, request);
            }
            return request.path == kSlidePath ? home.slideList(request) : home.slideListByWork(request);
        });
    }

    int m_held { 0 };
};

Reply failing(const RecordedRequest&) { return Reply { 500, "text/plain", "Internal Server Error" }; }

// Another estate whose loads fail shows none of the estate chosen before: the 限时抢 tile its own artwork, the
// banners none, the sellers' section the failure, beside the failure's toast; never the picture, banners or
// sellers of 阳光花园 under 西湖印象's name.
TEST_F(HomeEstateAnswersJourney, AnEstateWhoseSlidesFailShowsNothingOfTheEstateBefore)
{
    struct Case {
        const char* name;
        std::vector<const char*> failing;
    };
    const Case cases[] = {
        { "the flash-sale slides fail", { kWorkSlidePath } },
        { "both slide lists fail", { kWorkSlidePath, kSlidePath } },
        { "every load of the estate fails", { kWorkSlidePath, kSlidePath, kSellerPath } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOnSunnyGarden();
        if (HasFatalFailure())
            return;

        auto& home = services.module<operatorstub::HomeService>();
        for (auto* path : c.failing) {
            std::string failed = path;
            server.handleReading(path, [failed, &home](const RecordedRequest& request) {
                if (request.param("projectId") == kWestLake)
                    return failing(request);
                if (failed == kSlidePath)
                    return home.slideList(request);
                return failed == kWorkSlidePath ? home.slideListByWork(request) : home.sellerList(request);
            });
        }
        AppToast::shareInstance()->removeFromSuperview();
        chooseOnPicker("西湖印象");
        settle();

        auto page = homePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->titleButton()->title(ui::Normal), "西湖印象");
        EXPECT_EQ(toastText(), kServiceFailureText) << "the failure is told";
        EXPECT_FALSE(page->limitBuyReplaceContent());
        EXPECT_EQ(tilePictureURL(), "") << "the tile shows its own artwork";
        EXPECT_EQ(tileBackground().name(), "LimitBuyBgNor");
        bool bannersFailed = c.failing.size() > 1;
        EXPECT_EQ(page->adImgArray(), bannersFailed ? std::vector<std::string> {} : kWestLakeBanners);
        EXPECT_EQ(bannerPages(), bannersFailed ? 0 : 1);
        EXPECT_FALSE(harness.findByText(kSunnyGardenSeller));
        if (c.failing.size() > 2) {
            EXPECT_TRUE(page->easyLiveDataArray().empty());
            EXPECT_TRUE(page->sellersFailed()) << "the sellers' section says the failure";
        } else {
            ASSERT_EQ(page->easyLiveDataArray().size(), 1u);
            EXPECT_EQ(page->easyLiveDataArray()[0].businessName, std::optional<std::string>(kWestLakeSeller));
        }
    }
    harness.snapshot("journey-home-other-estate-slides-failed");
}

// An answer of 阳光花园's slides that comes after 西湖印象 was chosen, a picture or a failure, is 阳光花园's and
// lands nowhere: the tile and the banners stay 西湖印象's, and no failure of the estate before is told over it.
TEST_F(HomeEstateAnswersJourney, ALateAnswerOfTheEstateBeforeDoesNotLandOnTheOneChosen)
{
    struct Case {
        const char* name;
        Reply (*late)(operatorstub::HomeService&, const RecordedRequest&);
    };
    const Case cases[] = {
        { "阳光花园's slides",
            [](operatorstub::HomeService& home, const RecordedRequest& request) {
                return request.path == kSlidePath ? home.slideList(request) : home.slideListByWork(request);
            } },
        { "a failure", [](operatorstub::HomeService&, const RecordedRequest& request) { return failing(request); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOnSunnyGarden();
        if (HasFatalFailure())
            return;

        // A pull-down asks 阳光花园's slides again; the operator holds them until 西湖印象 was chosen and shown.
        auto held = std::make_shared<testsupport::HeldPath>(kSlidePath);
        auto heldWork = std::make_shared<testsupport::HeldPath>(kWorkSlidePath);
        // Opened however the case ends, so that no worker of the operator waits on a case that stopped early.
        struct OpenAtEnd {
            std::vector<std::shared_ptr<testsupport::HeldPath>> held;
            ~OpenAtEnd()
            {
                for (auto& path : held)
                    path->open();
            }
        } openAtEnd { { held, heldWork } };
        holdSunnyGarden(kSlidePath, held, c.late);
        holdSunnyGarden(kWorkSlidePath, heldWork, c.late);
        m_held = 2;
        homePage()->refreshControl()->beginRefreshing();
        runUntilOnlyHeldAreUnderWay();
        chooseOnPicker("西湖印象");
        runUntilOnlyHeldAreUnderWay();
        auto page = homePage();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->titleButton()->title(ui::Normal), "西湖印象");
        EXPECT_EQ(page->adImgArray(), kWestLakeBanners);
        EXPECT_EQ(tilePictureURL(), "");

        AppToast::shareInstance()->removeFromSuperview();
        held->open();
        heldWork->open();
        m_held = 0;
        settle();
        EXPECT_EQ(page->titleButton()->title(ui::Normal), "西湖印象");
        EXPECT_FALSE(page->limitBuyReplaceContent()) << "阳光花园's flash-sale slide stays out";
        EXPECT_EQ(tilePictureURL(), "");
        EXPECT_EQ(tileBackground().name(), "LimitBuyBgNor");
        EXPECT_EQ(page->adImgArray(), kWestLakeBanners);
        EXPECT_EQ(bannerPages(), 1);
        EXPECT_EQ(toastText(), "") << "a failure of the estate before is not told over this one";
    }
    harness.snapshot("journey-home-late-answer-of-estate-before");
}

}
