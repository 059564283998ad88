/*
 * Drives the star rating view with synthetic touches and with direct score setting, and reads the
 * result from the width of its lit foreground bar and from what its delegate records. A 200-point
 * bar maps a touch's horizontal share to a score between 0 and 1, rounded by default to whole
 * stars of 0.2 each. Touches report only while editing is on, moves report only inside the bar,
 * and a release always reports, clamped to the bar. Animated score changes run their completion
 * once the 200 ms animation ends on the controlled clock.
 */
#include "app/NHStarRatingView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Keeps every score the view reports, in order, so tests can check both the value and how many
// times the delegate was told.
class RecordingDelegate : public StarRatingViewDelegate {
public:
    void score(NHStarRatingView&, float score) override { scores.push_back(score); }
    std::vector<float> scores;
};

// A 200-point bar at x 10 of the window.
class StarRatingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the clock at the present, so the animation test moves time only with advance.
        foundation::Clock::setNow(foundation::Clock::now());
        m_window = ui::make<ui::Window>();
        m_window->makeKeyAndVisible();
        m_stars = NHStarRatingView::make(ui::Rect(10, 100, 200, 40));
        m_stars->setDelegate(m_delegate);
        m_window->addSubview(m_stars);
    }

    // Maps a share of the bar's width to window coordinates; the default dy of 20 is the vertical
    // middle of the 40-point bar.
    ui::Point at(double share, double dy = 20) const { return { 10 + share * 200, 100 + dy }; }
    void touchDown(ui::Point p) { m_window->sendTouchBegan({ p, foundation::Clock::now(), 1 }); }
    void touchMove(ui::Point p) { m_window->sendTouchMoved({ p, foundation::Clock::now(), 1 }); }
    void touchUp(ui::Point p) { m_window->sendTouchEnded({ p, foundation::Clock::now(), 1 }); }
    void tap(double share)
    {
        touchDown(at(share));
        touchUp(at(share));
    }
    // The lit bar's width over the full 200 points is the score now shown: a bar 120 points wide
    // reads as 0.6.
    float shown() const { return static_cast<float>(m_stars->starForegroundView()->frame().width() / 200); }

    testsupport::TestHome m_home;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<NHStarRatingView> m_stars;
    std::shared_ptr<RecordingDelegate> m_delegate { std::make_shared<RecordingDelegate>() };
};

TEST_F(StarRatingTest, StartsEditableWithFiveStarsAndTheLitBarOverTheWholeView)
{
    EXPECT_EQ(m_stars->numberOfStar(), 5);
    EXPECT_TRUE(m_stars->isEdit());
    EXPECT_TRUE(m_stars->rounding());
    EXPECT_EQ(m_stars->starForegroundView()->frame(), ui::Rect(0, 0, 200, 40));
    EXPECT_EQ(m_stars->starBackgroundView()->frame(), ui::Rect(0, 0, 200, 40));
    EXPECT_TRUE(m_stars->starForegroundView()->clipsToBounds());
    EXPECT_TRUE(m_stars->starBackgroundView()->clipsToBounds());
    // The lit bar lies above the unlit one.
    ASSERT_EQ(m_stars->subviews().size(), 2u);
    EXPECT_EQ(m_stars->subviews()[0], m_stars->starBackgroundView());
    EXPECT_EQ(m_stars->subviews()[1], m_stars->starForegroundView());
    EXPECT_EQ(m_stars->back()->superview(), m_stars->starBackgroundView());
    EXPECT_EQ(m_stars->fore()->superview(), m_stars->starForegroundView());
    EXPECT_EQ(m_stars->fore()->frame(), ui::Rect(0, 0, 200, 40));
}

TEST_F(StarRatingTest, ATapSetsTheScoreInWholeStars)
{
    // Shares round to the nearest fifth, with halves going up: 0.33 is 1.65 stars, so 2 stars, or
    // 0.4; 0.5 is 2.5 stars, so 0.6; 0.03 is 0.15 stars, so none.
    const std::pair<double, float> cases[] = {
        { 0.22, 0.2f },
        { 0.33, 0.4f },
        { 0.5, 0.6f },
        { 0.93, 1.0f },
        { 0.03, 0.0f },
        { 0.999, 1.0f },
    };
    for (auto [share, score] : cases) {
        SCOPED_TRACE(share);
        m_delegate->scores.clear();
        tap(share);
        EXPECT_FLOAT_EQ(shown(), score);
        ASSERT_EQ(m_delegate->scores.size(), 1u);
        EXPECT_FLOAT_EQ(m_delegate->scores[0], score);
    }
}

TEST_F(StarRatingTest, SlidingUpdatesInsideTheBarAndTheReleaseAlwaysCounts)
{
    // The press itself reports nothing; only the move and the release do, which is why two scores
    // are recorded.
    touchDown(at(0.5));
    touchMove(at(0.7));
    EXPECT_FLOAT_EQ(shown(), 0.8f);
    // Beyond the right end, and below the bar: no update.
    touchMove(at(1.2));
    // A dy of 60 lies below a bar that is 40 points tall.
    touchMove(at(0.3, 60));
    EXPECT_FLOAT_EQ(shown(), 0.8f);
    // A release beyond the right end is clamped to a full score of 1.0.
    touchUp(at(1.2));
    EXPECT_FLOAT_EQ(shown(), 1.0f);
    EXPECT_EQ(m_delegate->scores, (std::vector<float> { 0.8f, 1.0f }));

    // Released left of the bar: nothing lit.
    touchDown(at(0.5));
    touchUp(at(-0.2));
    EXPECT_FLOAT_EQ(shown(), 0.0f);
}

TEST_F(StarRatingTest, TouchesChangeNothingWhenEditingIsOff)
{
    m_stars->setIsEdit(false);
    touchDown(at(0.3));
    touchMove(at(0.4));
    touchUp(at(0.4));
    EXPECT_FLOAT_EQ(shown(), 1.0f);
    EXPECT_TRUE(m_delegate->scores.empty());
}

TEST_F(StarRatingTest, ScoresFromCodeAreClampedSteppedAndTold)
{
    // 1.5 and -1.0 clamp to 1.0 and 0.0; 0.7 is 3.5 stars and rounds up to 0.8.
    const std::pair<float, float> cases[] = {
        { 1.5f, 1.0f },
        { -1.0f, 0.0f },
        { 0.7f, 0.8f },
        { 0.4f, 0.4f },
    };
    for (bool animated : { false, true }) {
        for (auto [score, expected] : cases) {
            SCOPED_TRACE(testing::Message() << score << (animated ? " animated" : ""));
            m_delegate->scores.clear();
            m_stars->setScore(score, animated);
            EXPECT_FLOAT_EQ(shown(), expected);
            ASSERT_EQ(m_delegate->scores.size(), 1u);
            EXPECT_FLOAT_EQ(m_delegate->scores[0], expected);
        }
    }
}

TEST_F(StarRatingTest, TheCompletionRunsOnlyOnTheAnimatedRoadWhenTheAnimationEnds)
{
    int plain = 0;
    // Without animation the completion is never called, even after time passes and the run loop
    // drains.
    m_stars->setScore(0.6f, false, [&](bool) { ++plain; });
    foundation::Clock::advance(1s);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(plain, 0);

    std::vector<bool> animated;
    m_stars->setScore(0.2f, true, [&](bool finished) { animated.push_back(finished); });
    // The bar shows its target at once; only the completion waits for the animation.
    EXPECT_FLOAT_EQ(shown(), 0.2f);
    // 199 ms falls just short of the animation's end; 1 ms more reaches it, and the completion
    // then runs with finished set to true.
    foundation::Clock::advance(199ms);
    foundation::RunLoop::main().drain();
    EXPECT_TRUE(animated.empty());
    foundation::Clock::advance(1ms);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(animated, std::vector<bool> { true });
}

TEST_F(StarRatingTest, TwoDecimalsWithoutRounding)
{
    m_stars->setRounding(false);
    const std::pair<double, float> cases[] = {
        { 0.337, 0.44f }, // read as 0.34: an odd tenth still moves up by 0.1
        { 0.25, 0.25f },
        { 0.6, 0.6f },
    };
    for (auto [share, score] : cases) {
        SCOPED_TRACE(share);
        tap(share);
        EXPECT_FLOAT_EQ(shown(), score);
    }
}

TEST_F(StarRatingTest, AGoneDelegateIsNotTold)
{
    // Drops the fixture's reference to the delegate; a tap still updates the bar and nothing
    // fails.
    m_delegate.reset();
    tap(0.5);
    EXPECT_FLOAT_EQ(shown(), 0.6f);
}

}
