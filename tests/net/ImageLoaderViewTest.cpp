#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "tests/net/ImageLoaderTestSupport.h"

using namespace imageloadertest;
using foundation::RunLoop;
using net::ImageLoader;

namespace {

// Image views and carousels on the shared loader, as the app has them after start-up.
class ImageLoaderViewTest : public ImageLoaderFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it starts the server, which the scripts below need.
        ImageLoaderFixture::SetUp();
        // Without this, a picture kept in memory by an earlier test could answer with no request
        // reaching this test's server.
        ImageLoader::shared().clearMemoryCache();
        ImageLoader::install();
        server.script("files/a.png", pngReply(a));
        server.script("files/b.png", pngReply(b));
    }
    void TearDown() override
    {
        ImageLoaderFixture::TearDown();
        ui::ImageView::setURLLoader({}, {});
        ui::Carousel::setDefaultImageLoader({});
    }

    // Holds the answer for path until the gate opens.
    void holdBack(const std::string& path, const ui::Image& image)
    {
        server.handle(path, [this, image](const operatorstub::RecordedRequest&) {
            // Counted before blocking, so a test can tell the request reached the server while its
            // answer is still held. The counter is atomic because this handler blocks on the gate
            // while heldArrived is polled on the main loop.
            ++m_heldArrived;
            gate.wait();
            return pngReply(image);
        });
    }
    bool heldArrived() const { return m_heldArrived > 0; }

    // Lets every transfer end and every answer run.
    void settle()
    {
        // The gate must open first: a held handler would otherwise keep inFlight above zero until
        // the gate's ten-second limit.
        gate.open();
        ASSERT_TRUE(RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; }));
        // Once the transfer ends the loader may still have downloads pending, so this waits for
        // those as well.
        ASSERT_TRUE(RunLoop::main().runUntil([] { return ImageLoader::shared().pendingDownloads() == 0; }));
        // Runs answers the loader has posted but the loop has not yet delivered.
        RunLoop::main().drain();
    }

    ui::Image a { picture(6, 6, 1) };
    ui::Image b { picture(6, 6, 2) };
    ui::Image placeholder { picture(2, 2, 3) };

private:
    std::atomic<int> m_heldArrived { 0 };
};

// Captures this, so a DoneLog must outlive every callback it hands out.
struct DoneLog {
    std::vector<bool> calls;
    std::function<void(bool)> callback()
    {
        return [this](bool arrived) { calls.push_back(arrived); };
    }
};

}

TEST_F(ImageLoaderViewTest, ShowsThePlaceholderThenThePicture)
{
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog done;
    view->setImageURL(url("files/a.png"), placeholder, done.callback());
    EXPECT_TRUE(view->image() == placeholder);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !done.calls.empty(); }));
    EXPECT_EQ(done.calls, std::vector<bool> { true });
    EXPECT_EQ(view->image().pixels(), a.pixels());
}

TEST_F(ImageLoaderViewTest, FailureKeepsThePlaceholder)
{
    // A missing file on the server, a file URL and an empty address must each end in one false
    // answer.
    const std::string addresses[] = { url("files/missing.png"), "file:///etc/hosts", "" };
    for (auto& address : addresses) {
        auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
        DoneLog done;
        view->setImageURL(address, placeholder, done.callback());
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !done.calls.empty(); })) << address;
        EXPECT_EQ(done.calls, std::vector<bool> { false }) << address;
        EXPECT_TRUE(view->image() == placeholder) << address;
    }
}

TEST_F(ImageLoaderViewTest, ReusedViewShowsOnlyItsLatestAddress)
{
    holdBack("files/slow.png", a);
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog first;
    DoneLog second;
    view->setImageURL(url("files/slow.png"), placeholder, first.callback());
    // Waits until the slow request is at the server, so the next call replaces a load that is
    // truly pending.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return heldArrived(); }));
    // The cell is reused for another row before the first picture came.
    view->setImageURL(url("files/b.png"), placeholder, second.callback());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !second.calls.empty(); }));
    EXPECT_EQ(view->image().pixels(), b.pixels());

    settle();
    EXPECT_EQ(view->image().pixels(), b.pixels()) << "the late first picture must not replace the second";
    // The replaced load's callback is not called at all, not even with false.
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls, std::vector<bool> { true });
}

TEST_F(ImageLoaderViewTest, PictureSetByHandWinsOverOneStillComing)
{
    holdBack("files/slow.png", a);
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog done;
    view->setImageURL(url("files/slow.png"), placeholder, done.callback());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return heldArrived(); }));
    // Setting a picture by hand must drop the pending load, so its callback never runs.
    view->setImage(b);
    settle();
    EXPECT_TRUE(view->image() == b);
    EXPECT_TRUE(done.calls.empty());
}

TEST_F(ImageLoaderViewTest, ClosedScreenDropsTheAnswer)
{
    holdBack("files/slow.png", a);
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog done;
    view->setImageURL(url("files/slow.png"), placeholder, done.callback());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return heldArrived(); }));
    // The view goes away while its answer is held; settle then delivers that answer, and done must
    // stay empty.
    view.reset();
    settle();
    EXPECT_TRUE(done.calls.empty());
}

TEST_F(ImageLoaderViewTest, WithoutALoaderThePlaceholderStays)
{
    ui::ImageView::setURLLoader({}, {});
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog done;
    view->setImageURL(url("files/a.png"), placeholder, done.callback());
    // Even with no loader the failure is posted to a later turn of the loop, which drain runs.
    EXPECT_TRUE(done.calls.empty()) << "answers come on a later turn, never inside the call";
    RunLoop::main().drain();
    EXPECT_EQ(done.calls, std::vector<bool> { false });
    EXPECT_TRUE(view->image() == placeholder);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ImageLoaderViewTest, LoaderThatAnswersAtOnceIsShown)
{
    // A stand-in loader (as screen tests install) may answer inside the call.
    ui::ImageView::setURLLoader(
        [this](const std::string&, ui::ImageView::DrawnPixels, std::function<void(const ui::Image&)> answer) {
            answer(b);
            // Ticket 7 must never be cancelled: the answer already came, so neither setImage nor
            // destroying the view may cancel it.
            return uint64_t { 7 };
        },
        [](uint64_t) { ADD_FAILURE() << "an answered request has nothing to cancel"; });
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog done;
    view->setImageURL("http://example.invalid/b.png", placeholder, done.callback());
    EXPECT_TRUE(view->image() == b);
    EXPECT_EQ(done.calls, std::vector<bool> { true });
    view->setImage(a);
    view.reset();
}

TEST_F(ImageLoaderViewTest, LateAnswersAreDroppedEvenWhenTheLoaderIgnoresCancel)
{
    std::vector<std::function<void(const ui::Image&)>> answers;
    std::vector<uint64_t> cancelled;
    ui::ImageView::setURLLoader(
        [&](const std::string&, ui::ImageView::DrawnPixels, std::function<void(const ui::Image&)> answer) {
            answers.push_back(std::move(answer));
            // Tickets count from 1: the first request gets 1, the second 2, the third 3.
            return uint64_t { answers.size() };
        },
        [&](uint64_t ticket) { cancelled.push_back(ticket); });
    auto view = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 50));
    DoneLog done;
    view->setImageURL("http://example.invalid/a.png", placeholder, done.callback());
    view->setImageURL("http://example.invalid/b.png", placeholder, done.callback());
    // The second address cancels the first load's ticket, but this loader ignores the cancel and
    // answers anyway.
    EXPECT_EQ(cancelled, std::vector<uint64_t> { 1 });
    answers[1](b);
    // The stale answer for ticket 1 arrives last and must neither replace b nor add to done.
    answers[0](a);
    EXPECT_TRUE(view->image() == b);
    EXPECT_EQ(done.calls, std::vector<bool> { true });

    view->setImageURL("http://example.invalid/a.png", placeholder, done.callback());
    view.reset();
    // Destroying the view cancels its still-pending ticket 3.
    EXPECT_EQ(cancelled, (std::vector<uint64_t> { 1, 3 }));
    answers[2](a);
    EXPECT_EQ(done.calls.size(), 1u);
}

// A view asks for its picture before it is laid out, as a cell being filled does: the picture is decoded for
// the size the view has when the bytes are in hand, at the screen's scale.
TEST_F(ImageLoaderViewTest, PictureIsDecodedForTheSizeTheViewIsLaidOutAt)
{
    std::vector<uint32_t> pixels(2000 * 1000, 0xFF336699);
    // A 2000 by 1000 picture, with a 2:1 aspect ratio.
    server.script("files/large.png", pngReply(ui::Image::fromPixels(2000, 1000, std::move(pixels))));
    auto view = ui::make<ui::ImageView>();
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    DoneLog done;
    view->setImageURL(url("files/large.png"), placeholder, done.callback());
    // The frame is set after the request but before the bytes arrive, and it is this frame that
    // sets the decode size.
    view->setFrame(ui::Rect(0, 0, 50, 40));
    settle();
    ASSERT_EQ(done.calls, std::vector<bool> { true });
    // 50 by 40 points at a screen scale of 2 gives 100 by 80 pixels.
    EXPECT_EQ(view->drawnPixels(), (ui::Size { 100, 80 }));
    // Aspect fill must cover both sides: matching the height of 80 at 2:1 gives a width of 160,
    // which covers 100.
    EXPECT_EQ(view->image().pixelWidth(), 160) << "covers 100 x 80 pixels";
    EXPECT_EQ(view->image().pixelHeight(), 80);

    // A picture drawn at its own size (centred) is not decoded for the view's bounds.
    auto centred = ui::make<ui::ImageView>(ui::Rect(0, 0, 50, 40));
    centred->setContentMode(ui::ContentMode::Center);
    // Center mode reports no drawn size, so nothing caps the decode.
    EXPECT_EQ(centred->drawnPixels(), ui::Size());
    ImageLoader::shared().clearMemoryCache();
    // Both caches are emptied so the second load cannot be answered from what the first view's
    // load stored.
    ImageLoader::shared().clearDiskCache();
    centred->setImageURL(url("files/large.png"), placeholder, done.callback());
    settle();
    EXPECT_EQ(centred->image().pixelWidth(), 2000) << "the screen's pixels cover it whole";
}

TEST_F(ImageLoaderViewTest, CarouselsWithoutTheirOwnLoaderUseTheSharedOne)
{
    auto carousel = ui::make<ui::Carousel>(ui::Rect(0, 0, 120, 60));
    carousel->setPlaceholderImage(placeholder);
    carousel->setImageURLs({ url("files/a.png"), url("files/missing.png"), url("files/b.png") });
    EXPECT_TRUE(carousel->displayedImage(0) == placeholder);
    // Index 2 is the last picture asked for, so the wait ends once it appears; settle then lets
    // the missing file's failure finish too.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !(carousel->displayedImage(2) == placeholder); }));
    settle();
    EXPECT_EQ(carousel->displayedImage(0).pixels(), a.pixels());
    EXPECT_TRUE(carousel->displayedImage(1) == placeholder);
    EXPECT_EQ(carousel->displayedImage(2).pixels(), b.pixels());

    // A carousel's own loader still wins.
    auto own = ui::make<ui::Carousel>(ui::Rect(0, 0, 120, 60));
    // This loader answers inside the call, so the picture is shown without running the main loop.
    own->imageLoader = [this](const std::string&, std::function<void(ui::Image)> done) { done(b); };
    own->setImageURLs({ url("files/a.png") });
    EXPECT_TRUE(own->displayedImage(0) == b);
}
