/*
 * Tests paging in scroll views, the dot page control and the image carousel. Each test drives a
 * window with drag and tap helpers, finishes animations, then checks offsets, pages and drawn
 * dots. The carousel fixture pins the shared clock and advances it by hand, running the main run
 * loop once per step, so auto-scroll timers fire at exact instants. Callbacks set in SetUp record
 * each page scrolled to and each page selected, and the tests compare these lists with expected
 * sequences.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ScrollTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using namespace std::chrono_literals;
using scrolltest::drag;
using scrolltest::tap;

namespace {

// Builds a one-pixel image from one ARGB value, so each colour gives a distinct image that
// compares by equality.
Image picture(uint32_t argb) { return Image::fromPixels(1, 1, { argb }); }

// Counts end-of-deceleration callbacks; each case resets it and expects exactly one settle per
// drag.
struct SettleCounter : ScrollViewDelegate {
    int settled { 0 };
    void scrollViewDidEndDecelerating(ScrollView&) override { ++settled; }
};

TEST(Paging, DragSnapsToTheNearestPageAndSettlesOnce)
{
    testsupport::TestHome home;
    auto window = make<Window>();
    auto scroll = make<ScrollView>(Rect(0, 0, 375, 667));
    window->addSubview(scroll);
    scroll->setPagingEnabled(true);
    scroll->setContentSize({ 375 * 3, 667 });
    auto delegate = std::make_shared<SettleCounter>();
    scroll->setDelegate(delegate);

    struct Case {
        int startPage;
        double fingerDx;
        int page;
    };
    // Pages are 375 wide, and a negative fingerDx moves the finger left, towards the next page.
    // Moves of 100 and 150 stay on the start page, while moves of 190 and more turn one page. A
    // 300-point drag past the last page stays on that page.
    const Case cases[] = {
        { 0, -100, 0 },
        { 0, -200, 1 },
        { 1, -190, 2 },
        { 1, 150, 1 },
        { 1, 200, 0 },
        { 0, 100, 0 },
        { 2, -300, 2 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from page " << c.startPage << " by " << c.fingerDx);
        // Each case sets its own start offset, so it does not depend on where the previous case
        // left the view.
        scroll->setContentOffset({ 375.0 * c.startPage, 0 });
        delegate->settled = 0;
        drag(*window, { 187, 300 }, { 187 + c.fingerDx, 300 });
        // Completes the snap animation, so the offset and the count show the settled state.
        View::finishAllAnimations();
        EXPECT_EQ(scroll->contentOffset(), (Point { 375.0 * c.page, 0 }));
        EXPECT_EQ(delegate->settled, 1);
    }
}

TEST(Paging, PageControlKeepsThePageInRangeAndDrawsOneDotPerPage)
{
    auto control = make<PageControl>(Rect(0, 0, 200, 37));
    control->setPageIndicatorTintColor(Color::gray());
    control->setCurrentPageIndicatorTintColor(Color::redColor());
    control->setNumberOfPages(5);
    // With five pages, 10 clamps to the last index 4 and -1 clamps to 0.
    control->setCurrentPage(10);
    EXPECT_EQ(control->currentPage(), 4);
    control->setCurrentPage(-1);
    EXPECT_EQ(control->currentPage(), 0);
    control->setCurrentPage(2);

    scrolltest::RecordingContext context;
    control->draw(context);
    ASSERT_EQ(context.ellipses.size(), 5u);
    // 5 dots of 7 with 9 between them make 71 points, centred in 200.
    EXPECT_EQ(context.ellipses[0].rect, Rect(64.5, 15, 7, 7));
    // The last dot starts four steps of 16 (7 wide plus a 9 gap) after the first: 64.5 + 64 =
    // 128.5. The y of 15 centres the 7-point dot in the 37-point height.
    EXPECT_EQ(context.ellipses[4].rect, Rect(128.5, 15, 7, 7));
    for (int dot = 0; dot < 5; ++dot)
        EXPECT_EQ(context.ellipses[dot].color, dot == 2 ? Color::redColor() : Color::gray()) << dot;

    // Shrinking to two pages pulls current page 2 down to 1, the last valid index.
    control->setNumberOfPages(2);
    EXPECT_EQ(control->currentPage(), 1);

    struct Case {
        int pages;
        bool hidesForSinglePage;
        size_t dots;
    };
    // One page draws no dot when hidesForSinglePage is set and one dot otherwise. Zero pages draw
    // nothing, and the flag leaves two pages alone.
    for (auto c : { Case { 1, true, 0 }, Case { 1, false, 1 }, Case { 0, false, 0 }, Case { 2, true, 2 } }) {
        control->setNumberOfPages(c.pages);
        control->setHidesForSinglePage(c.hidesForSinglePage);
        scrolltest::RecordingContext dots;
        control->draw(dots);
        EXPECT_EQ(dots.ellipses.size(), c.dots) << c.pages << " pages, hides " << c.hidesForSinglePage;
    }
}

TEST(Paging, PageControlTapOnEitherHalfTurnsOnePage)
{
    testsupport::TestHome home;
    auto window = make<Window>();
    auto control = make<PageControl>(Rect(0, 600, 375, 37));
    window->addSubview(control);
    control->setNumberOfPages(3);
    control->setCurrentPage(1);
    std::vector<int> changes;
    control->addAction(ControlEvent::ValueChanged, [&](Control&) { changes.push_back(control->currentPage()); });

    // x 300 lies in the right half of the 375-wide control. The first tap turns 1 to 2, and the
    // second finds the last page and sends no change. The tap at x 50 turns back to 1, which gives
    // {2, 1}.
    tap(*window, { 300, 618 });
    tap(*window, { 300, 618 });
    tap(*window, { 50, 618 });
    EXPECT_EQ(changes, (std::vector<int> { 2, 1 }));
}

class CarouselTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pins the clock at 1000 hours past its epoch, so timers started in a test fire at known
        // instants.
        foundation::Clock::setNow(foundation::Clock::TimePoint {} + 1000h);
        window->addSubview(carousel);
        carousel->setImages(pictures);
        carousel->onScrollToPage = [this](int page) { pagesShown.push_back(page); };
        carousel->onSelectPage = [this](int page) { pagesSelected.push_back(page); };
    }

    // The picture of the image view that fills the carousel now.
    Image pictureInView() const
    {
        // The image view in sight is the one whose x equals the scroll view's horizontal offset;
        // an empty Image is returned when none matches.
        for (auto& view : carousel->scrollView()->subviews()) {
            auto imageView = std::dynamic_pointer_cast<ImageView>(view);
            if (imageView && imageView->frame().x() == carousel->scrollView()->contentOffset().x)
                return imageView->image();
        }
        return {};
    }

    void passSeconds(double seconds)
    {
        // Converts fractional seconds to the clock's own duration; one run-loop pass then lets a
        // timer now due fire.
        foundation::Clock::advance(
            std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(seconds)));
        foundation::RunLoop::main().runOnce();
    }

    testsupport::TestHome home;
    std::shared_ptr<Window> window = make<Window>();
    std::shared_ptr<Carousel> carousel = make<Carousel>(Rect(0, 0, 375, 180));
    std::vector<Image> pictures { picture(0xffff0000), picture(0xff00ff00), picture(0xff0000ff) };
    std::vector<int> pagesShown;
    std::vector<int> pagesSelected;
};

TEST_F(CarouselTest, TurnsEveryIntervalOnTheClockAndWrapsToTheFirst)
{
    carousel->setAutoScrollInterval(4);
    carousel->startAutoScroll();
    EXPECT_EQ(pictureInView(), pictures[0]);

    // With a 4-second interval, 3.9 seconds leaves page 0, and the next 0.1 turns to page 1. Two
    // more intervals reach page 2 and wrap to 0, recorded as {1, 2, 0}.
    passSeconds(3.9);
    EXPECT_EQ(carousel->currentPage(), 0);
    passSeconds(0.1);
    EXPECT_EQ(carousel->currentPage(), 1);
    EXPECT_EQ(pictureInView(), pictures[1]);
    passSeconds(4);
    passSeconds(4);
    EXPECT_EQ(carousel->currentPage(), 0);
    EXPECT_EQ(pictureInView(), pictures[0]);
    EXPECT_EQ(carousel->pageControl()->currentPage(), 0);
    EXPECT_EQ(pagesShown, (std::vector<int> { 1, 2, 0 }));

    carousel->stopAutoScroll();
    passSeconds(8);
    EXPECT_EQ(carousel->currentPage(), 0);

    // A single image gives nothing to turn to, so restarting adds no entry to pagesShown.
    carousel->setImages({ pictures[0] });
    carousel->startAutoScroll();
    passSeconds(8);
    EXPECT_EQ(carousel->currentPage(), 0);
    EXPECT_EQ(pagesShown.size(), 3u);
}

TEST_F(CarouselTest, DragCyclesBothWaysAndPausesTheTimer)
{
    carousel->setAutoScrollInterval(4);
    carousel->startAutoScroll();
    passSeconds(3);
    // The touch is left down and ended below. Five seconds pass in all, past the 4-second
    // interval, yet no turn may be recorded.
    drag(*window, { 100, 90 }, { 300, 90 }, false);
    passSeconds(2);
    EXPECT_TRUE(pagesShown.empty()) << "the timer fired under the finger";

    window->sendTouchEnded(scrolltest::touchAt({ 300, 90 }));
    View::finishAllAnimations();
    // Dragging right by 200 from page 0 wraps back to the last page, 2. The next drag left wraps
    // from 2 forward to 0.
    EXPECT_EQ(carousel->currentPage(), 2);
    EXPECT_EQ(pictureInView(), pictures[2]);

    drag(*window, { 300, 90 }, { 100, 90 });
    View::finishAllAnimations();
    EXPECT_EQ(carousel->currentPage(), 0);
    EXPECT_EQ(pictureInView(), pictures[0]);

    passSeconds(4);
    EXPECT_EQ(carousel->currentPage(), 1);
    EXPECT_EQ(pagesShown, (std::vector<int> { 2, 0, 1 }));

    // Without cycling, a right drag on the first page stays on page 0.
    carousel->setCycles(false);
    carousel->scrollToPage(0);
    drag(*window, { 100, 90 }, { 300, 90 });
    View::finishAllAnimations();
    EXPECT_EQ(carousel->currentPage(), 0);
}

TEST_F(CarouselTest, ShowsThePlaceholderUntilThePictureComes)
{
    // Keeps each request's address and completion, so the test decides when each picture arrives
    // and what it is.
    std::vector<std::pair<std::string, std::function<void(Image)>>> requests;
    carousel->imageLoader
        = [&](const std::string& url, std::function<void(Image)> done) { requests.emplace_back(url, std::move(done)); };
    Image placeholder = picture(0xff888888);
    carousel->setPlaceholderImage(placeholder);
    // One request goes out per address, in list order, and pages show the placeholder until their
    // completion runs.
    carousel->setImageURLs({ "a.png", "b.png" });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].first, "b.png");
    EXPECT_EQ(carousel->displayedImage(0), placeholder);
    EXPECT_EQ(pictureInView(), placeholder);

    // Completions may come out of order, and an empty Image leaves page 0 on the placeholder.
    requests[1].second(pictures[1]);
    requests[0].second(Image());
    EXPECT_EQ(carousel->displayedImage(0), placeholder);
    EXPECT_EQ(carousel->displayedImage(1), pictures[1]);

    // A picture for an earlier list of addresses is dropped.
    auto stale = requests[0].second;
    carousel->setImageURLs({ "c.png" });
    stale(pictures[0]);
    EXPECT_EQ(carousel->displayedImage(0), placeholder);

    // With no images there are no pages, the view still shows the placeholder, and the page
    // control hides its dots.
    carousel->setImages({});
    EXPECT_EQ(carousel->numberOfPages(), 0);
    EXPECT_EQ(pictureInView(), placeholder);
    EXPECT_FALSE(carousel->pageControl()->showsDots());
}

TEST_F(CarouselTest, TapSelectsThePageInViewButADragDoesNot)
{
    // A tap on page 1 selects it once; the 50-point drag after it adds no selection.
    carousel->scrollToPage(1);
    tap(*window, { 100, 90 });
    drag(*window, { 100, 90 }, { 150, 90 });
    View::finishAllAnimations();
    EXPECT_EQ(pagesSelected, (std::vector<int> { 1 }));

    carousel->setImages({});
    tap(*window, { 100, 90 });
    EXPECT_EQ(pagesSelected.size(), 1u);
}

}
