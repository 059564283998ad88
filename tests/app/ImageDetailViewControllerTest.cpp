/*
 * Tests the photo viewer pushed onto a navigation stack: one page per photo in a paging scroll
 * view, which page counts as shown for a given offset, and the delete button. Delete tells a
 * delegate the index, removes that photo and lays the pages out again, or pops the viewer once
 * none remain. Photo i is 100 + i pixels wide, so pageWidths and widthsOf reduce the pages and the
 * viewer's own array to integer lists that compare directly. show pushes a fresh viewer each time
 * and lays out the window, so frames can be read at once.
 */
#include "app/ImageDetailViewController.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Records each index passed to clickDel, in call order.
struct RecordingDelegate : ImageDetailViewDelegate {
    std::vector<int> deleted;
    void clickDel(int index) override { deleted.push_back(index); }
};

// Photos told apart by their pixel size: photo i is (100 + i) x 80.
std::vector<ui::Image> photos(int count)
{
    std::vector<ui::Image> images;
    for (int i = 0; i < count; ++i)
        images.push_back(phototest::quarteredPhoto(100 + i, 80));
    return images;
}

std::vector<int> widthsOf(const std::vector<ui::Image>& images)
{
    std::vector<int> widths;
    for (auto& image : images)
        widths.push_back(image.pixelWidth());
    return widths;
}

// The viewer pushed on a navigation stack in a 375 x 667 window: its page is 375 x 603 under the bar.
class ImageDetailViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        kits::Statistics::shared().reset();
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
    }

    std::shared_ptr<ImageDetailViewController> show(const std::vector<ui::Image>& images)
    {
        auto screen = std::make_shared<ImageDetailViewController>();
        screen->setImageDetail(images);
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        return screen;
    }

    // The photos the pages show now, by width, in page order.
    std::vector<int> pageWidths(const ImageDetailViewController& screen) const
    {
        std::vector<int> widths;
        for (auto& page : screen.scroll()->subviews()) {
            auto imageView = std::dynamic_pointer_cast<ui::ImageView>(page);
            // A page that is not an image view reads as -1, so it shows up as a mismatch.
            widths.push_back(imageView ? imageView->image().pixelWidth() : -1);
        }
        return widths;
    }

    void pressDelete()
    {
        ASSERT_TRUE(harness.tapText("删除"));
        // Lets any scroll or pop started by the delete complete before the checks run.
        ui::View::finishAllAnimations();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<BaseViewController> root { std::make_shared<BaseViewController>() };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
    testsupport::UiHarness harness;
};

TEST_F(ImageDetailViewControllerTest, EachPhotoFillsAPageOfThePagingView)
{
    auto screen = show(photos(3));
    EXPECT_EQ(screen->title(), "查看图片");
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "查看图片");
    EXPECT_TRUE(harness.findByText("删除"));

    auto scroll = screen->scroll();
    ASSERT_TRUE(scroll);
    // The page keeps the full 375 width; 667 - 603 = 64 points of the window lie above it.
    EXPECT_EQ(scroll->frame(), ui::Rect(0, 0, 375, 603));
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
    EXPECT_FALSE(scroll->scrollsToTop());
    EXPECT_EQ(scroll->contentSize(), (ui::Size { 375 * 3, 603 }));
    EXPECT_EQ(pageWidths(*screen), (std::vector<int> { 100, 101, 102 }));
    for (size_t i = 0; i < scroll->subviews().size(); ++i) {
        auto& page = scroll->subviews()[i];
        EXPECT_EQ(page->frame(), ui::Rect(375.0 * static_cast<double>(i), 0, 375, 603));
        // Stretched to the page, whatever the photo's shape.
        EXPECT_EQ(page->contentMode(), ui::ContentMode::ScaleToFill);
        EXPECT_EQ(page->backgroundColor(), ui::Color::clear());
    }
    harness.snapshot("image-detail");

    // The back arrow leaves, deleting nothing.
    ASSERT_TRUE(harness.tap(screen->viewNavBarLeftItem()->subviews().at(0)));
    EXPECT_EQ(navigation->topViewController(), root);
    // Leaving keeps the viewer's array whole, and the delegate hears nothing.
    EXPECT_EQ(widthsOf(screen->imgArray()), (std::vector<int> { 100, 101, 102 }));
    EXPECT_TRUE(delegate->deleted.empty());
}

TEST_F(ImageDetailViewControllerTest, ThePageOnShowIsTheNearestToTheOffset)
{
    auto screen = show(photos(3));
    struct Case {
        double offset;
        int page;
    };
    // Rounds to the nearest page of 375 points: 187 / 375 ≈ 0.499 gives page 0, 187.5 / 375 = 0.5
    // gives page 1, and 563 / 375 ≈ 1.501 gives page 2.
    const Case cases[] = {
        { 0, 0 },
        { 187, 0 },
        { 187.5, 1 },
        { 375, 1 },
        { 562, 1 },
        { 563, 2 },
        { 750, 2 },
        // A bounce past the first page's edge still counts as the first page.
        { -100, 0 },
    };
    for (auto& c : cases) {
        screen->scroll()->setContentOffset({ c.offset, 0 });
        EXPECT_EQ(screen->currentSelectedPage(), c.page) << "offset " << c.offset;
    }
}

TEST_F(ImageDetailViewControllerTest, DeleteTellsTheDelegateAndRemovesThePhotoOnShow)
{
    struct Case {
        const char* name;
        int photos;
        int page;
        std::vector<int> told;
        std::vector<int> left;
        bool leaves;
        // After the delete: the offset, the page it counts as, and what the pages show.
        double offset;
        int pageAfter;
    };
    // Deleting page 2 of 3 leaves 750 points of content, so offset 750 would lie past it and
    // becomes 375, page 1. With no photos, the delegate hears nothing and the viewer stays.
    const Case cases[] = {
        { "the only photo", 1, 0, { 0 }, {}, true, 0, 0 },
        { "a middle photo: the next one takes its page", 3, 1, { 1 }, { 100, 102 }, false, 375, 1 },
        { "the first photo", 3, 0, { 0 }, { 101, 102 }, false, 0, 0 },
        // The page would lie past the content; the new last page is shown.
        { "the last photo", 3, 2, { 2 }, { 100, 101 }, false, 375, 1 },
        { "no photos at all: nothing happens", 0, 0, {}, {}, false, 0, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because the same delegate is given to every viewer pushed in this
        // loop.
        delegate->deleted.clear();
        auto screen = show(photos(c.photos));
        // The offset chooses which page delete acts on, as the nearest-page test shows.
        screen->scroll()->setContentOffset({ 375.0 * c.page, 0 });
        pressDelete();
        EXPECT_EQ(delegate->deleted, c.told);
        EXPECT_EQ(widthsOf(screen->imgArray()), c.left);
        EXPECT_EQ(navigation->topViewController() != screen, c.leaves);
        if (!c.leaves) {
            EXPECT_EQ(pageWidths(*screen), c.left);
            EXPECT_EQ(screen->scroll()->contentSize().width, 375.0 * static_cast<double>(c.left.size()));
            EXPECT_EQ(screen->scroll()->contentOffset().x, c.offset);
            EXPECT_EQ(screen->currentSelectedPage(), c.pageAfter);
            // Pops the viewer that stayed, so the next case's push starts from the root.
            navigation->popViewController(false);
        }
    }
}

TEST_F(ImageDetailViewControllerTest, DeletingFromTheEndRemovesEveryPhotoInTurnThenLeaves)
{
    auto screen = show(photos(3));
    // The resident swipes to the last page.
    ASSERT_TRUE(harness.scroll(screen->scroll(), 0, 375 * 2));
    ui::View::finishAllAnimations();
    ASSERT_EQ(screen->currentSelectedPage(), 2);
    pressDelete();
    pressDelete();
    // After two deletes from the end, one photo is left and the viewer stays.
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(pageWidths(*screen), (std::vector<int> { 100 }));
    pressDelete();
    // Each delete from the end reports the index that is last at the time, 2, then 1, then 0, as
    // the shown page moves back.
    EXPECT_EQ(delegate->deleted, (std::vector<int> { 2, 1, 0 }));
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(ImageDetailViewControllerTest, TheViewerKeepsItsOwnCopyOfThePhotos)
{
    auto given = photos(2);
    auto screen = show(given);
    // The caller's vector and the viewer's array change independently. Adding to one after show
    // leaves the viewer at two photos, and deleting in the viewer leaves the caller's three.
    given.push_back(phototest::quarteredPhoto(300, 80));
    EXPECT_EQ(widthsOf(screen->imgArray()), (std::vector<int> { 100, 101 }));
    pressDelete();
    EXPECT_EQ(widthsOf(given), (std::vector<int> { 100, 101, 300 }));
}

TEST_F(ImageDetailViewControllerTest, ComingBackToTheViewerKeepsItsOnePagingView)
{
    auto screen = show(photos(2));
    auto scroll = screen->scroll();
    // Shows the second page before another screen is pushed over the viewer and popped.
    scroll->setContentOffset({ 375, 0 });
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    navigation->popViewController(false);
    window->layoutIfNeeded();

    EXPECT_EQ(screen->scroll(), scroll);
    // Only one scroll view exists under the viewer's view after it reappears, and the kept offset
    // still makes page 1 the shown page.
    EXPECT_EQ(harness.findAll<ui::ScrollView>({ screen->view().get() }).size(), 1u);
    EXPECT_EQ(pageWidths(*screen), (std::vector<int> { 100, 101 }));
    EXPECT_EQ(screen->currentSelectedPage(), 1);
}

TEST_F(ImageDetailViewControllerTest, AGoneDelegateIsNotTold)
{
    auto screen = show(photos(2));
    // Releases the test's reference to the delegate before pressing delete; the photo on page 0 is
    // still removed, leaving width 101.
    delegate.reset();
    pressDelete();
    EXPECT_EQ(widthsOf(screen->imgArray()), (std::vector<int> { 101 }));
}

}
