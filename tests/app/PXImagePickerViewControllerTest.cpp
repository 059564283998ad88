#include "app/PXImagePickerViewController.h"
#include "app/AppConfig.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/Statistics.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "server/StandInServer.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Keeps every fetch the screen asks for until the test answers it.
struct FakeLoader {
    // One fetch: the address the screen asked for and the completion to call with the picture.
    struct Request {
        std::string url;
        std::function<void(const ui::Image&)> completion;
    };
    std::vector<Request> requests;

    PXImagePickerViewController::ImageLoad function()
    {
        // The function handed to the screen captures this loader by pointer; the loader is a
        // fixture member, so it outlives the screen's requests.
        return [this](const std::string& url, std::function<void(const ui::Image&)> completion) {
            requests.push_back({ url, std::move(completion) });
        };
    }
    std::vector<std::string> urls() const
    {
        std::vector<std::string> all;
        for (auto& request : requests)
            all.push_back(request.url);
        return all;
    }
    // An empty picture is how the loader says that none came (an error, a time-out).
    void answer(size_t index, const ui::Image& image = {}) { requests.at(index).completion(image); }
};

ui::Touch fingers(ui::Point first, std::optional<ui::Point> second = {})
{
    // A touch stamped with the current clock; passing a second point makes it a two-finger touch.
    return { first, foundation::Clock::now(), 1, second };
}

// The preview pushed on a navigation stack in a 375 x 667 window, its file server at "http://files.test/".
class PXImagePickerViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        kits::Statistics::shared().reset();
        // Addresses without http are prefixed with this base before they are fetched.
        foundation::Settings::shared().set("file_server_base", "http://files.test/");
        // The window already exists from its member initializer, so it can be shown here; the root
        // is a BaseViewController, so the preview is pushed second.
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
    }

    std::shared_ptr<PXImagePickerViewController> show(
        std::vector<std::string> urls, PXImagePickerViewController::ImageLoad load)
    {
        auto screen = std::make_shared<PXImagePickerViewController>();
        // The addresses and the loader are set before the push, because the push loads the screen
        // and the fetches go out at once.
        screen->setImgUrlArray(std::move(urls));
        screen->imageLoader = std::move(load);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        return screen;
    }

    static bool overlayShowing(const PXImagePickerViewController& screen)
    {
        // Animations are finished first, so an overlay that is fading out reads as gone rather
        // than still showing.
        ui::View::finishAllAnimations();
        auto hud = screen.hudView();
        return hud && hud->isShowing() && hud->labelText() == "加载中...";
    }

    // What each page of the carousel shows: a picture's pixel width, or its resource name.
    static std::vector<std::string> shown(const ui::Carousel& carousel)
    {
        std::vector<std::string> pages;
        for (int page = 0; page < carousel.numberOfPages(); ++page) {
            auto image = carousel.displayedImage(page);
            // Placeholders carry a resource name and fetched photos do not, so a page reads
            // "DefaultImg" or the photo's pixel width, such as "301".
            pages.push_back(image.name().empty() ? std::to_string(image.pixelWidth()) : image.name());
        }
        return pages;
    }

    // Two fingers on the carousel, 100 points apart, moved apart to each distance in turn; lifted unless asked.
    void pinchTo(const std::vector<double>& distances, bool lift = true, double drift = 0)
    {
        // The centre is the middle of the 375-point width, 250 points below the 64-point top bar,
        // so the fingers land on the carousel.
        ui::Point centre { 187.5, 64 + 250 };
        // at() sets the two fingers the given distance apart on one horizontal line, moved
        // sideways by the given shift.
        auto at = [&](double apart, double shift) {
            return fingers(
                { centre.x + shift - apart / 2, centre.y }, ui::Point { centre.x + shift + apart / 2, centre.y });
        };
        // The fingers come down once the page stands still.
        auto down = at(100, 0);
        down.timestamp = window->touchableFrom();
        window->sendTouchBegan(down);
        double last = 100;
        // The drift is spread evenly over the moves: with eight distances and a drift of -80, move
        // i shifts by -10 × (i + 1), reaching -80 on the last move.
        for (size_t i = 0; i < distances.size(); ++i) {
            last = distances[i];
            window->sendTouchMoved(
                at(last, drift * static_cast<double>(i + 1) / static_cast<double>(distances.size())));
        }
        // Without a lift the fingers stay down, so the test can send more moves or end the touch
        // itself.
        if (lift)
            window->sendTouchEnded(at(last, drift));
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<BaseViewController> root { std::make_shared<BaseViewController>() };
    std::shared_ptr<ui::NavigationController> navigation;
    FakeLoader loader;
    testsupport::UiHarness harness;
};

TEST_F(PXImagePickerViewControllerTest, AddressesWithHttpAnywhereAreUsedAsTheyAre)
{
    // An address with "http" anywhere in it is used as given. "goods/b.jpg" has none and gets the
    // file server base; "upload/httpdocs/d.jpg" has it in a folder name and is fetched unchanged.
    show({ "http://cdn.test/a.jpg", "goods/b.jpg", "https://cdn.test/c.png", "upload/httpdocs/d.jpg" },
        loader.function());
    EXPECT_EQ(loader.urls(),
        (std::vector<std::string> { "http://cdn.test/a.jpg", "http://files.test/goods/b.jpg", "https://cdn.test/c.png",
            "upload/httpdocs/d.jpg" }));
}

TEST_F(PXImagePickerViewControllerTest, ThePhotosShowWhenTheLastFetchHasEnded)
{
    auto screen = show({ "a.jpg", "b.jpg", "c.jpg" }, loader.function());
    EXPECT_EQ(screen->title(), "图片预览");
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "图片预览");
    EXPECT_EQ(screen->view()->backgroundColor(), ui::Color::lightGray());
    ASSERT_EQ(loader.requests.size(), 3u);
    // While fetches are open the overlay shows, the single preview image is hidden and the
    // carousel has one placeholder per address; the index and the tip count from 1.
    EXPECT_TRUE(overlayShowing(*screen));
    EXPECT_TRUE(screen->preImg()->isHidden());
    EXPECT_EQ(screen->tipLabel()->text(), "1/3");
    EXPECT_EQ(screen->currIndex(), 1);
    auto carousel = screen->carousel();
    ASSERT_TRUE(carousel);
    EXPECT_EQ(shown(*carousel), (std::vector<std::string> { "DefaultImg", "DefaultImg", "DefaultImg" }));

    // The answers come in any order; a failure keeps the placeholder and still counts.
    loader.answer(2, phototest::quarteredPhoto(302, 200));
    loader.answer(0);
    EXPECT_TRUE(overlayShowing(*screen));
    EXPECT_EQ(shown(*carousel), (std::vector<std::string> { "DefaultImg", "DefaultImg", "DefaultImg" }))
        << "nothing changes on screen before the last answer";
    loader.answer(1, phototest::quarteredPhoto(301, 200));
    EXPECT_FALSE(overlayShowing(*screen));
    // Once answer 1 arrives the overlay goes and all pages update together: the failed first page
    // keeps its placeholder, and pages two and three show 301 and 302.
    EXPECT_EQ(shown(*carousel), (std::vector<std::string> { "DefaultImg", "301", "302" }));
    EXPECT_EQ(screen->tipLabel()->text(), "1/3");

    // scrollToPage counts from 0 while currIndex and the tip count from 1, so page 2 reads as 3
    // and "3/3".
    carousel->scrollToPage(2);
    ui::View::finishAllAnimations();
    harness.snapshot("px-image-picker");
    EXPECT_EQ(screen->currIndex(), 3);
    EXPECT_EQ(screen->tipLabel()->text(), "3/3");
}

TEST_F(PXImagePickerViewControllerTest, WhenEveryFetchFailsThePlaceholdersStayAndTheOverlayGoes)
{
    auto screen = show({ "a.jpg", "b.jpg", "c.jpg" }, loader.function());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(overlayShowing(*screen)) << "before answer " << i;
        loader.answer(i);
    }
    EXPECT_FALSE(overlayShowing(*screen));
    EXPECT_EQ(shown(*screen->carousel()), (std::vector<std::string> { "DefaultImg", "DefaultImg", "DefaultImg" }));
    EXPECT_EQ(screen->tipLabel()->text(), "1/3");
}

// A loader may answer at once, before the carousel exists.
TEST_F(PXImagePickerViewControllerTest, AnswersGivenAtOnceAreShown)
{
    auto screen = show({ "a.jpg", "b.jpg" }, [](const std::string& url, auto completion) {
        // This loader calls the completion inside the fetch call itself, before the screen has
        // built its carousel, and the results must still reach the pages.
        completion(url == "http://files.test/a.jpg" ? phototest::quarteredPhoto(120, 90) : ui::Image());
    });
    EXPECT_FALSE(overlayShowing(*screen));
    EXPECT_EQ(shown(*screen->carousel()), (std::vector<std::string> { "120", "DefaultImg" }));
    EXPECT_EQ(screen->tipLabel()->text(), "1/2");
}

TEST_F(PXImagePickerViewControllerTest, AnEmptyListFetchesNothingAndShowsThePreview)
{
    // With no addresses nothing is fetched and no overlay shows; the single preview shows the
    // placeholder, the index is 0 and the tip is empty.
    auto screen = show({}, loader.function());
    EXPECT_TRUE(loader.requests.empty());
    EXPECT_FALSE(overlayShowing(*screen));
    EXPECT_FALSE(screen->preImg()->isHidden());
    EXPECT_EQ(screen->preImg()->image().name(), "DefaultImg");
    EXPECT_EQ(screen->currIndex(), 0);
    EXPECT_EQ(screen->tipLabel()->text(), "");
    auto carousel = screen->carousel();
    EXPECT_EQ(carousel->numberOfPages(), 0);
    EXPECT_EQ(carousel->placeholderImage().name(), "DefaultImg");
    harness.snapshot("px-image-picker-empty");
}

TEST_F(PXImagePickerViewControllerTest, TheCarouselFillsThePageUnderTheBar)
{
    auto screen = show({ "a.jpg" }, loader.function());
    auto carousel = screen->carousel();
    EXPECT_EQ(carousel->superview(), screen->holderView());
    // The carousel fills the holder below the bar: 667 - 64 = 603 points tall, the full 375 wide.
    EXPECT_EQ(carousel->frame(), ui::Rect(0, 0, 375, 667 - 64));
    EXPECT_EQ(carousel->pageContentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_TRUE(carousel->isAutoScrolling());
    EXPECT_EQ(carousel->autoScrollInterval(), 1000);
    // The tip stands over the carousel, inside the page above its dots.
    EXPECT_EQ(screen->tipLabel()->frame(), ui::Rect(187.5 - 40, 603 - 70, 80, 28));
    auto& order = screen->view()->subviews();
    auto place = [&](const std::shared_ptr<ui::View>& view) { return std::find(order.begin(), order.end(), view); };
    // The holder comes before the tip among the view's subviews, so the tip is drawn over the
    // carousel.
    EXPECT_LT(place(screen->holderView()), place(screen->tipLabel()));
}

TEST_F(PXImagePickerViewControllerTest, APinchScalesTheCarouselByEachStepAndTheZoomAddsUp)
{
    auto screen = show({ "a.jpg" }, loader.function());
    loader.answer(0, phototest::quarteredPhoto(400, 300));
    auto carousel = screen->carousel();
    struct Step {
        const char* name;
        std::vector<double> distances;
        double scale;
    };
    // From fingers 100 apart: to 200 doubles the scale, giving 2.0; to 150 multiplies it by 1.5,
    // giving 3.0; to 50 halves it, giving 1.5; then 110 gives 1.5 × 1.1 = 1.65, and 120 gives a
    // factor of 1 + (1.2 - 1.1) = 1.1, so 1.815.
    const Step steps[] = {
        // The first step scales by the pinch so far: no jump, whatever the scale already is.
        { "apart to twice", { 200 }, 2.0 },
        { "a second pinch adds to the first", { 150 }, 3.0 },
        { "together to half", { 50 }, 1.5 },
        // Each later step scales by one plus the change of the pinch's scale since the step before.
        { "in small steps", { 110, 120 }, 1.5 * 1.1 * 1.1 },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.name);
        pinchTo(step.distances);
        EXPECT_NEAR(carousel->transform().scaleX, step.scale, 1e-9);
        EXPECT_NEAR(carousel->transform().scaleY, step.scale, 1e-9);
        // lastScale is back to 1 after each lift, so the next pinch starts from its own beginning.
        EXPECT_EQ(screen->lastScale(), 1);
    }
    EXPECT_EQ(carousel->frame(), ui::Rect(0, 0, 375, 667 - 64)) << "the transform leaves the frame alone";
    harness.snapshot("px-image-picker-pinched");
}

TEST_F(PXImagePickerViewControllerTest, APinchStepThatWouldTurnThePictureOverStopsAtTheSmallestScale)
{
    auto screen = show({ "a.jpg" }, loader.function());
    loader.answer(0, phototest::quarteredPhoto(400, 300));
    // Out to 2.5 times, then in to 1.2 times in one step: that step asks for a factor of -0.3.
    pinchTo({ 250, 120 }, false);
    auto transform = screen->carousel()->transform();
    // The pinch reads 2.5, then 1.2, so the step's factor is 1 + (1.2 - 2.5) = -0.3; the transform
    // is then set to MinimumPinchScale itself, not 2.5 times it.
    EXPECT_EQ(transform.scaleX, PXImagePickerViewController::MinimumPinchScale);
    EXPECT_EQ(transform.scaleY, PXImagePickerViewController::MinimumPinchScale);
    // The pinch goes on from there.
    window->sendTouchMoved(fingers({ 187.5 - 120, 314 }, ui::Point { 187.5 + 120, 314 }));
    // At 240 apart the pinch reads 2.4, so this step's factor is 1 + (2.4 - 1.2) = 2.2, applied to
    // the clamped scale, which the expectation takes as 0.05, giving 0.11.
    EXPECT_NEAR(screen->carousel()->transform().scaleX, 0.05 * (1 - (1.2 - 2.4)), 1e-9);
    window->sendTouchEnded(fingers({ 187.5 - 120, 314 }, ui::Point { 187.5 + 120, 314 }));
}

TEST_F(PXImagePickerViewControllerTest, APinchDoesNotTurnThePagesUnderTheFingers)
{
    auto screen = show({ "a.jpg", "b.jpg" }, loader.function());
    loader.answer(0, phototest::quarteredPhoto(400, 300));
    loader.answer(1, phototest::quarteredPhoto(300, 400));
    auto pages = screen->carousel()->scrollView();
    auto before = pages->contentOffset();
    // The fingers part and drift 80 points to the left together.
    pinchTo({ 102, 110, 120, 130, 140, 150, 160, 170 }, false, -80);
    // While two fingers pinch, their sideways drift must not scroll the carousel's pages.
    EXPECT_EQ(pages->contentOffset(), before);
    // The pinch still scaled the carousel while the pages stood still.
    EXPECT_GT(screen->carousel()->transform().scaleX, 1.5);
    // The lift comes at the drifted centre, 187.5 - 80 = 107.5, with the fingers 170 apart.
    window->sendTouchEnded(fingers({ 107.5 - 85, 314 }, ui::Point { 107.5 + 85, 314 }));
    ui::View::finishAllAnimations();
    // After the lift the first page is still the current one.
    EXPECT_EQ(screen->currIndex(), 1);
}

TEST_F(PXImagePickerViewControllerTest, ThePinchIsOnTheCarouselOnlyWhileTheScreenShows)
{
    auto screen = show({ "a.jpg" }, loader.function());
    auto carousel = screen->carousel();
    auto isAttached = [&] {
        auto& all = carousel->gestureRecognizers();
        return std::find(all.begin(), all.end(), screen->pinchRecognizer()) != all.end();
    };
    // Covering the screen takes the pinch recogniser off the carousel and uncovering it puts it
    // back; neither the carousel nor the fetches are made again.
    EXPECT_TRUE(isAttached());
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    EXPECT_FALSE(isAttached());
    navigation->popViewController(false);
    EXPECT_TRUE(isAttached());
    EXPECT_EQ(screen->carousel(), carousel) << "one carousel, made once";
    EXPECT_EQ(loader.requests.size(), 1u) << "the photos are fetched once";
}

// The app's own image loader against the stand-in file server: a picture that comes is shown, and one
// whose answer never comes in time counts as failed, so the overlay does not stay.
TEST_F(PXImagePickerViewControllerTest, TheAppsLoaderTimesOutAPictureThatNeverComes)
{
    operatorstub::StandInServer server;
    ASSERT_TRUE(server.start());
    AppConfig::useOperatorAt(server.baseURL());
    // The file base points at the server's files/ path, so relative addresses are fetched from it.
    foundation::Settings::shared().set("file_server_base", server.baseURL() + "files/");
    auto jpeg = phototest::quarteredPhoto(160, 120).jpegData(0.9);
    server.script("files/goods/quick.jpg", { 200, "image/jpeg", jpeg });
    // The stuck picture is answered after 1500 ms while the loader waits only 200 ms, so its fetch
    // times out first.
    server.script("files/goods/stuck.jpg", { 200, "image/jpeg", jpeg, std::chrono::milliseconds(1500) });
    auto& images = net::ImageLoader::shared();
    // The shared loader's time-out is saved here and restored at the end.
    auto timeout = images.timeout();
    images.setTimeout(std::chrono::milliseconds(200));

    auto started = std::chrono::steady_clock::now();
    // An empty loader leaves the screen to fetch through the app's own image loader.
    auto screen = show({ "goods/quick.jpg", "goods/stuck.jpg" }, {});
    EXPECT_TRUE(overlayShowing(*screen));
    ASSERT_TRUE(harness.runUntil([&] { return !overlayShowing(*screen); }, std::chrono::seconds(10)));
    // The overlay must go within 1200 ms, before the stuck reply's 1500 ms, which shows it ended
    // on the time-out and not on the late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200)) << "before the answer";
    // The quick picture shows its 160-pixel width, and the timed-out one keeps the placeholder.
    EXPECT_EQ(shown(*screen->carousel()), (std::vector<std::string> { "160", "DefaultImg" }));
    EXPECT_EQ(server.requestsTo("files/goods/quick.jpg").size(), 1u);

    images.setTimeout(timeout);
    // Waits for the delayed download to finish, so it does not run on into later tests.
    harness.runUntil([&] { return images.pendingDownloads() == 0; }, std::chrono::seconds(5));
}

}
