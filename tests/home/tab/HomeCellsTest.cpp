#include "app/AppConfig.h"
#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "app/SurroundBusinessModel.h"
#include "home/FirstHeaderView.h"
#include "home/tab/CommunityServiceCollectionViewCell.h"
#include "home/tab/EasyLiveCollectionViewCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "server/StandInServer.h"
#include "tests/home/HomeViewsFixture.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Seller records.

TEST(SurroundBusinessModelTest, KeepsEachElementAndTellsMissingFromEmpty)
{
    // "description" fills descp, and "desc" is ignored. A present but empty label stays "".
    // Missing phone and score stay empty optionals.
    SurroundBusinessModel business({ { "businessName", "邻家" }, { "description", "seller/1.html" },
        { "desc", "not this one" }, { "label", "" } });
    EXPECT_EQ(business.businessName, "邻家");
    EXPECT_EQ(business.descp, "seller/1.html") << "the page path arrives as \"description\"";
    EXPECT_EQ(business.label, "");
    EXPECT_FALSE(business.phone);
    EXPECT_FALSE(business.score);
}

TEST(EasyLiveCellRulesTest, StarsRoundHalfUpToWholeStars)
{
    // The share counts whole stars out of five, with the score rounded half up. 4.4 gives 4 stars,
    // or 0.8; 4.5 gives 1.0; 2.5 gives 3 stars, or 0.6. Values above 5 cap at 1. Negatives,
    // empties, text, nan and inf give 0. "3.6分" reads 3.6 and gives 0.8.
    const std::pair<std::optional<std::string>, float> cases[] {
        { "4.4", 0.8f }, { "4.5", 1.0f }, { "0.4", 0.0f }, { "2.5", 0.6f }, { "5", 1.0f }, { "7", 1.0f },
        { "-3", 0.0f }, { "abc", 0.0f }, { "", 0.0f }, { std::nullopt, 0.0f }, { "nan", 0.0f }, { "inf", 0.0f },
        { "3.6分", 0.8f },
    };
    for (auto& [score, share] : cases)
        EXPECT_FLOAT_EQ(EasyLiveCollectionViewCell::starShare(score), share) << score.value_or("(none)");
}

TEST(EasyLiveCellRulesTest, TagsSkipEmptyParts)
{
    using Tags = std::vector<std::string>;
    // Splits on '|' and drops empty pieces, so leading, trailing and doubled bars add nothing.
    EXPECT_EQ(EasyLiveCollectionViewCell::tags("a||b"), (Tags { "a", "b" }));
    EXPECT_EQ(EasyLiveCollectionViewCell::tags("|生鲜|"), (Tags { "生鲜" }));
    EXPECT_EQ(EasyLiveCollectionViewCell::tags(""), Tags {});
    EXPECT_EQ(EasyLiveCollectionViewCell::tags(std::nullopt), Tags {});
}

TEST(EasyLiveCellRulesTest, DialsOnlyPhoneNumbers)
{
    // Accepted numbers are digits with an optional leading '+' and single hyphens between digits.
    // Spaces are removed, so "123 456" dials "123456". Stray signs, other characters and
    // full-width digits give no URL.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] {
        { "057188886666", "tel://057188886666" },
        { "0571-8888-6666", "tel://0571-8888-6666" },
        { "+86-13800138000", "tel://+86-13800138000" },
        { "+8613800138000", "tel://+8613800138000" },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
        { "+", std::nullopt },
        { "-123", std::nullopt },
        { "123-", std::nullopt },
        { "12--3", std::nullopt },
        { "1+23", std::nullopt },
        { "123 456", "tel://123456" },
        { "123;rm", std::nullopt },
        { "123?call=1", std::nullopt },
        { "123@evil.example", std::nullopt },
        { "１２３", std::nullopt },
    };
    for (auto& [phone, url] : cases)
        EXPECT_EQ(EasyLiveCollectionViewCell::telURL(phone), url) << phone.value_or("(none)");
}

TEST(CommunityServiceCellTest, PlacesByTheScreensPixelSize)
{
    // Screens are chosen by pixel size. 750x1334 and 640x1136 have their own metrics, and any
    // other size, such as 828x1792, gets the fallback values.
    auto iphone6 = CommunityServiceCollectionViewCell::metricsForScreen(750, 1334);
    auto iphone5 = CommunityServiceCollectionViewCell::metricsForScreen(640, 1136);
    auto other = CommunityServiceCollectionViewCell::metricsForScreen(828, 1792);
    EXPECT_EQ(iphone6.titleHeight, 20);
    EXPECT_EQ(iphone6.iconTop, 17);
    EXPECT_EQ(iphone5.titleBottom, 14);
    EXPECT_EQ(iphone5.iconTop, 13);
    EXPECT_EQ(other.titleHeight, 15);
    EXPECT_EQ(other.titleBottom, 16);
    EXPECT_EQ(other.iconTop, 14);
}


TEST_F(HomeViewsFixture, SellerCellShowsItsSellerWithoutMissingTexts)
{
    auto cell = EasyLiveCollectionViewCell::make();
    cell->setFrame(ui::Rect(0, 0, 375, 128));
    SurroundBusinessModel business({ { "businessName", "邻家生鲜" }, { "businessPicUrl", "goods/rice.jpg,goods/milk.jpg" },
        { "isVerified", "1" }, { "score", "4.4" }, { "label", "生鲜||满减" }, { "phone", "0571-88886666" } });
    // isVerified "1" shows the verified button. Passing true hides the split line.
    cell->loadCellData(business, true);
    settle();

    EXPECT_EQ(cell->storeName()->text(), "邻家生鲜");
    // No perConsumption leaves the price as "￥/人". Missing address and distance show as empty
    // text, never "null".
    EXPECT_EQ(cell->price()->text(), "￥/人");
    EXPECT_EQ(cell->address()->text(), "");
    EXPECT_EQ(cell->distance()->text(), "");
    EXPECT_FALSE(cell->vipBtn()->isHidden());
    EXPECT_TRUE(cell->splitLine()->isHidden());
    EXPECT_FALSE(cell->starView()->isEdit());
    EXPECT_EQ(cell->catagoryView()->subviews().size(), 2u);
    EXPECT_FALSE(cell->storeCoverImg()->image().isEmpty());
    // After settling, the cover picture has arrived and no download is pending.
    EXPECT_EQ(net::ImageLoader::shared().pendingDownloads(), 0);
    for (auto& text : testsupport::UiHarness(cell).visibleTexts())
        EXPECT_EQ(text.find("null"), std::string::npos) << text;

    cell->dialBtnClickHandler();
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://0571-88886666" }));

    // A reused cell: an unverified seller with a phone that is no number, and no tags.
    cell->loadCellData(SurroundBusinessModel({ { "phone", "tel:123;x" }, { "perConsumption", "35" } }), false);
    EXPECT_TRUE(cell->vipBtn()->isHidden());
    EXPECT_FALSE(cell->splitLine()->isHidden());
    EXPECT_TRUE(cell->catagoryView()->subviews().empty());
    EXPECT_EQ(cell->price()->text(), "￥35/人");
    cell->dialBtnClickHandler();
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 1u) << "nothing dialled";
}

TEST_F(HomeViewsFixture, BannerHeaderShowsPicturesOnceAllHaveArrived)
{
    auto header = FirstHeaderView::make();
    header->setFrame(ui::Rect(0, 0, 375, 150));
    header->setDefaultImgName("AdSlideDefaultImg");
    long tapped { -1 };
    // tapped stays -1 until the click block reports an index.
    header->setAdImgClickBlock([&](long index) { tapped = index; });

    // The second picture does not exist on the file server.
    header->loadHeaderData({ "goods/rice.jpg", "goods/none.jpg", server.baseURL() + "files/goods/milk.jpg" });
    EXPECT_EQ(header->carouselReloads(), 1);
    EXPECT_TRUE(header->cycleBannerView()->cycles());
    EXPECT_TRUE(header->cycleBannerView()->isAutoScrolling());
    // Several pictures cycle and auto-scroll every 4.
    EXPECT_EQ(header->cycleBannerView()->autoScrollInterval(), 4);
    settle();

    EXPECT_EQ(header->imageDownUrlCount(), 3u);
    EXPECT_EQ(header->carouselReloads(), 2) << "once at the load, once when every picture has come";
    auto& pictures = header->adImageArray();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_NE(pictures[0].name(), FirstHeaderView::kSlidePlaceholder);
    EXPECT_EQ(pictures[1].name(), FirstHeaderView::kSlidePlaceholder);
    EXPECT_NE(pictures[2].name(), FirstHeaderView::kSlidePlaceholder);
    EXPECT_FALSE(pictures[2].isEmpty()) << "a full address of the file server is used as it is";
    EXPECT_EQ(header->cycleBannerView()->numberOfPages(), 3);

    // Selecting page 1 passes index 1 to the click block.
    header->cycleBannerView()->onSelectPage(1);
    EXPECT_EQ(tapped, 1);
}

TEST_F(HomeViewsFixture, BannerHeaderEdgeLoads)
{
    auto header = FirstHeaderView::make();
    header->setFrame(ui::Rect(0, 0, 375, 150));
    header->setDefaultImgName("AdSlideDefaultImg");

    header->loadHeaderData({ "goods/rice.jpg" });
    EXPECT_FALSE(header->cycleBannerView()->isAutoScrolling()) << "one picture does not cycle";
    settle();
    EXPECT_NE(header->adImageArray().at(0).name(), FirstHeaderView::kSlidePlaceholder);

    // A slide without a picture keeps its placeholder and counts as finished.
    header->loadHeaderData({ "", "goods/milk.jpg" });
    settle();
    EXPECT_EQ(header->imageDownUrlCount(), 2u);
    EXPECT_EQ(header->adImageArray().at(0).name(), FirstHeaderView::kSlidePlaceholder);

    // An empty load gives no pages and no scrolling. The carousel falls back to the default image
    // name.
    header->loadHeaderData({});
    EXPECT_EQ(header->cycleBannerView()->numberOfPages(), 0);
    EXPECT_FALSE(header->cycleBannerView()->isAutoScrolling());
    EXPECT_EQ(header->cycleBannerView()->placeholderImage().name(), "AdSlideDefaultImg");
}

TEST_F(HomeViewsFixture, ASecondLoadDropsTheFirstLoadsPictures)
{
    server.handle("files/slow.jpg", [](const operatorstub::RecordedRequest&) {
        // A 404 that takes 300ms still lets the second load start before the first load's slow
        // picture resolves.
        return operatorstub::Reply { .status = 404, .body = "", .delay = 300ms };
    });
    auto header = FirstHeaderView::make();
    header->setFrame(ui::Rect(0, 0, 375, 150));
    header->loadHeaderData({ "slow.jpg", "goods/rice.jpg" });
    header->loadHeaderData({ "goods/milk.jpg" });
    settle();
    // Only the second load's single picture is counted and kept. Reloads are the two loads plus
    // the second one's arrival.
    EXPECT_EQ(header->imageDownUrlNumber(), 1u);
    EXPECT_EQ(header->imageDownUrlCount(), 1u);
    EXPECT_EQ(header->adImageArray().size(), 1u);
    EXPECT_EQ(header->carouselReloads(), 3) << "two loads and the second one's arrival";
    // pictureURL prefixes the file server base to relative paths, leaves a full address as it is,
    // and keeps an empty path empty.
    EXPECT_EQ(FirstHeaderView::pictureURL("a.jpg"), AppConfig::fileServerBase() + "a.jpg");
    EXPECT_EQ(FirstHeaderView::pictureURL(AppConfig::fileServerBase() + "a.jpg"), AppConfig::fileServerBase() + "a.jpg");
    EXPECT_EQ(FirstHeaderView::pictureURL(""), "");
}

}
