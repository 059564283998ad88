/*
 * Tests the first-launch guide: a paging scroll view of four full-screen pictures, two buttons
 * placed on the first and last pictures, a page control that follows swipes, and what pressing
 * either button does after a real AppDelegate launch. The fixture resets the platform and makes
 * the personal-centre screen factory return SignInPage, whose class name is all the last test
 * checks. showGuide builds a fresh window and navigation stack on each call, so one test can try
 * two screen sizes.
 */
#include "app/AppDelegate.h"
#include "app/GuideViewController.h"
#include "app/Screens.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// An empty page whose only behaviour is reporting the class name that is checked after a guide
// button is pressed.
class SignInPage : public ui::ViewController {
public:
    std::string className() const override { return "PersonalCenterViewController"; }
};

class GuideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        // Installed before each test, so anything the app builds from
        // Screens::shared().personalCenter is a SignInPage.
        Screens::shared().personalCenter = [] { return std::make_shared<SignInPage>(); };
    }
    void TearDown() override
    {
        // Releases the window before resetting the platform, so the next test starts with neither.
        window.reset();
        apptest::resetPlatform();
    }

    // The guide as start-up shows it, on a window of the given size.
    std::shared_ptr<GuideViewController> showGuide(ui::Size size = { 375, 667 })
    {
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, size.width, size.height));
        window->makeKeyAndVisible();
        guide = std::make_shared<GuideViewController>();
        navigation = std::make_shared<ui::NavigationController>(guide);
        window->setRootViewController(navigation);
        // Laying out at once gives the scroll view, pictures and buttons their frames before the
        // tests read them.
        window->layoutIfNeeded();
        return guide;
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<GuideViewController> guide;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

TEST_F(GuideTest, FourFullScreenPicturesWithTheTwoButtonsInPlace)
{
    const ui::Color green = ui::Color::rgb255(90, 183, 33);
    // Two window sizes check that every frame follows the window's width w and height h instead of
    // fixed numbers.
    for (ui::Size size : { ui::Size { 375, 667 }, ui::Size { 320, 568 } }) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        double w = size.width;
        double h = size.height;
        showGuide(size);
        EXPECT_TRUE(navigation->isNavigationBarHidden());

        auto scroll = guide->scroll();
        EXPECT_EQ(scroll->frame(), ui::Rect(0, 0, w, h));
        EXPECT_TRUE(scroll->isPagingEnabled());
        EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
        EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
        EXPECT_FALSE(scroll->scrollsToTop());
        // Four pages side by side: 4 × 375 = 1500 points wide on the larger window.
        EXPECT_EQ(scroll->contentSize(), ui::Size(4 * w, h));

        std::vector<std::shared_ptr<ui::ImageView>> pictures;
        // Only image views are collected as pictures; any other subview of the scroll view is
        // ignored.
        for (auto& view : scroll->subviews()) {
            if (auto picture = std::dynamic_pointer_cast<ui::ImageView>(view))
                pictures.push_back(picture);
        }
        ASSERT_EQ(pictures.size(), 4u);
        EXPECT_EQ(pictures, guide->pages());
        for (int i = 1; i <= 4; ++i) {
            auto& picture = pictures[i - 1];
            EXPECT_EQ(picture->frame(), ui::Rect((i - 1) * w, 0, w, h));
            EXPECT_TRUE(picture->isUserInteractionEnabled());
            // Only what the first frame shows is decoded for it; each other picture once its page shows.
            EXPECT_EQ(picture->image().isEmpty(), i > 1) << "picture " << i;
        }
        for (int i = 1; i <= 4; ++i) {
            // Scrolls half a page into picture i, for example 1.5 × 375 = 562.5 for picture 2, so
            // that its page counts as shown and its image is loaded.
            scroll->setContentOffset({ (i - 1) * w + w / 2, 0 });
            auto& picture = pictures[i - 1];
            EXPECT_EQ(picture->image().name(), "Guide-" + std::to_string(i) + ".jpg");
            EXPECT_FALSE(picture->image().isEmpty());
        }
        // Back to the first page before the buttons and page control are checked.
        scroll->setContentOffset({ 0, 0 });

        auto skip = guide->skipButton();
        auto start = guide->startButton();
        EXPECT_EQ(skip->superview(), pictures[0]);
        // 10 points in from the right edge near the top: x = 375 - 60 = 315 on the larger window.
        EXPECT_EQ(skip->frame(), ui::Rect(w - 60, 20, 50, 30));
        EXPECT_EQ(skip->title(ui::Normal), "跳过");
        EXPECT_EQ(start->superview(), pictures[3]);
        // Centred horizontally and 20 points clear of the bottom: x = (375 - 100) / 2 = 137.5 and
        // y = 667 - 50 = 617 on the larger window.
        EXPECT_EQ(start->frame(), ui::Rect((w - 100) / 2, h - 50, 100, 30));
        EXPECT_EQ(start->title(ui::Normal), "马上开启");
        for (auto& button : { skip, start }) {
            EXPECT_EQ(button->backgroundColor(), green);
            EXPECT_EQ(button->cornerRadius(), 5);
            EXPECT_EQ(button->borderWidth(), 1);
            EXPECT_EQ(button->borderColor(), green);
        }

        auto dots = guide->pageControl();
        EXPECT_EQ(dots->numberOfPages(), 4);
        EXPECT_EQ(dots->currentPage(), 0);
        EXPECT_EQ(dots->backgroundColor(), ui::Color::clear());
        EXPECT_TRUE(dots->frame().intersects(ui::Rect(0, 0, w, h))) << "over the pictures";
        EXPECT_TRUE(harness.isVisible(*dots));
    }
}

TEST_F(GuideTest, PageControlFollowsTheSwipeOnceItRests)
{
    showGuide();
    auto scroll = guide->scroll();
    for (int page : { 1, 2, 3 }) {
        // Each swipe of one window width, once animations finish, lands on the next whole page and
        // the dot follows it. The final swipe goes back from page 3 to page 2.
        ASSERT_TRUE(harness.scroll(scroll, 0, 375));
        ui::View::finishAllAnimations();
        EXPECT_EQ(scroll->contentOffset().x, page * 375);
        EXPECT_EQ(guide->pageControl()->currentPage(), page);
    }
    ASSERT_TRUE(harness.scroll(scroll, 0, -375));
    ui::View::finishAllAnimations();
    EXPECT_EQ(guide->pageControl()->currentPage(), 2);
}

TEST_F(GuideTest, EitherButtonClosesTheGuideForGoodAndRunsTheRootChoice)
{
    for (bool lastPage : { false, true }) {
        SCOPED_TRACE(lastPage ? "马上开启 on the last picture" : "跳过 on the first picture");
        // Each pass gets its own TestHome and a reset platform, so the flag stored by the previous
        // pass does not decide which screen the launch shows.
        testsupport::TestHome caseHome;
        apptest::resetPlatform();
        Screens::shared().personalCenter = [] { return std::make_shared<SignInPage>(); };
        auto app = std::make_shared<AppDelegate>();
        ASSERT_TRUE(app->didFinishLaunchingWithOptions());
        auto root = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        ASSERT_TRUE(root);
        auto shown = std::dynamic_pointer_cast<GuideViewController>(root->topViewController());
        ASSERT_TRUE(shown);
        app->window()->layoutIfNeeded();
        if (lastPage) {
            // Jumps straight to the fourth page, 3 × 375, so that the last picture's button is on
            // screen to be tapped by its text.
            shown->scroll()->setContentOffset({ 3 * 375, 0 });
            ASSERT_TRUE(harness.tapText("马上开启"));
        } else {
            ASSERT_TRUE(harness.tapText("跳过"));
        }

        // Reloading reads the defaults back from storage, so the check proves the flag was saved
        // and not only held in memory.
        foundation::UserDefaults::standard().reload();
        EXPECT_EQ(foundation::UserDefaults::standard().string("is_first"), "false") << "written to disk";
        // After either button, the window's root must be a navigation controller whose top screen
        // has the personal-centre class name.
        auto signIn = std::dynamic_pointer_cast<ui::NavigationController>(app->window()->rootViewController());
        ASSERT_TRUE(signIn);
        EXPECT_EQ(signIn->topViewController()->className(), "PersonalCenterViewController");
    }
}

}
