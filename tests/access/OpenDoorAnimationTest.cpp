/*
 * Tests the shared open-door overlay. share() returns a single full-screen clear window made key,
 * holding a white card with a shadow, and dropShared() lets it go, so the next share() builds a
 * new one. Each showOpenDoorAnimation call stacks a new card on top, with content set by the flag.
 * showGiveToken puts a gift picture on the overlay, and the picture's button hides the overlay.
 * The fixture drops the overlay before and after each case and then resets the platform, so no
 * case sees another case's window.
 */
#include "access/OpenDoorAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The shared overlay made afresh for each case and let go after it.
class OpenDoorAnimationTest : public ::testing::Test {
protected:
    // Dropped first so that a window left by another test is not reused.
    void SetUp() override { OpenDoorAnimation::dropShared(); }
    void TearDown() override
    {
        OpenDoorAnimation::dropShared();
        apptest::resetPlatform();
    }

    // Looks only at direct subviews and keeps their order, so index 0 is the bottom-most match.
    template<class T>
    static std::vector<std::shared_ptr<T>> childrenOf(const ui::View& view)
    {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& child : view.subviews()) {
            if (auto typed = std::dynamic_pointer_cast<T>(child))
                found.push_back(typed);
        }
        return found;
    }

    static std::vector<std::string> textsOf(const ui::View& card)
    {
        std::vector<std::string> texts;
        for (const auto& label : childrenOf<ui::Label>(card))
            texts.push_back(label->text());
        return texts;
    }

    testsupport::TestHome home;
};

}

TEST_F(OpenDoorAnimationTest, OneSharedFullScreenOverlayMadeKeyWithAWhiteCard)
{
    auto overlay = OpenDoorAnimation::share();
    EXPECT_EQ(OpenDoorAnimation::share(), overlay);
    EXPECT_EQ(ui::Window::keyWindow(), overlay.get());
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->frame(), ui::Rect(0, 0, 375, 667));
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::clear());

    // Half the window's height wide, its width / 1.5 high, centred 20 points below the middle.
    auto card = overlay->logoView();
    ASSERT_TRUE(card);
    // In a 375 × 667 window the card is 333.5 wide (667 / 2) and 250 high (375 / 1.5). It is
    // centred at x 187.5 and at y 353.5 (333.5 + 20), which puts its origin at (20.75, 228.5).
    EXPECT_EQ(card->frame(), ui::Rect(187.5 - 333.5 / 2, 353.5 - 125, 333.5, 250));
    EXPECT_EQ(card->backgroundColor(), ui::Color::whiteColor());
    EXPECT_EQ(card->cornerRadius(), 10);
    ASSERT_TRUE(card->shadow());
    EXPECT_EQ(card->shadow()->color, ui::Color::black());
    EXPECT_EQ(card->shadow()->offset, ui::Size(0, 5));
    EXPECT_EQ(card->shadow()->opacity, 0.3);
    EXPECT_EQ(card->shadow()->radius, 10);
    EXPECT_EQ(overlay->subviews().back(), card);

    OpenDoorAnimation::dropShared();
    EXPECT_NE(OpenDoorAnimation::share(), overlay);
}

TEST_F(OpenDoorAnimationTest, EachOutcomeAddsACardWithItsPictureAndTexts)
{
    struct Case {
        int flag;
        std::vector<std::string> texts;
        bool animated;
        const char* picture;
    };
    // Any flag other than kOpened and kNotOpened, such as 2 or -1, still adds a card, but an empty
    // one.
    const Case cases[] {
        { OpenDoorAnimation::kOpened, { "开门成功!", "3 S" }, true, "" },
        { OpenDoorAnimation::kNotOpened, { "开门失败!", "3 S" }, false, "opendoor_failed" },
        { 2, {}, false, "" },
        { -1, {}, false, "" },
    };
    auto overlay = OpenDoorAnimation::share();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        auto cardsBefore = overlay->subviews().size();
        // The "3" appears as the "3 S" text on both outcome cards.
        OpenDoorAnimation::showOpenDoorAnimation("3", c.flag);
        auto card = overlay->logoView();
        ASSERT_EQ(overlay->subviews().size(), cardsBefore + 1);
        EXPECT_EQ(overlay->subviews().back(), card) << "the newest card is on top";
        EXPECT_EQ(textsOf(*card), c.texts);

        auto pictures = childrenOf<ui::ImageView>(*card);
        if (c.texts.empty()) {
            EXPECT_TRUE(card->subviews().empty());
            continue;
        }
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->frame(), ui::Rect(80, 50, 40, 45));
        if (c.animated) {
            EXPECT_GT(pictures[0]->animationImages().size(), 1u) << "the door animation's frames";
            EXPECT_TRUE(pictures[0]->isAnimating());
        } else {
            EXPECT_EQ(pictures[0]->image().name(), c.picture);
            EXPECT_FALSE(pictures[0]->image().isEmpty());
        }
        auto labels = childrenOf<ui::Label>(*card);
        // The title label starts at x 140 and stops 70 points short of the card's right edge, so
        // it is 263.5 wide; the second label spans the card below it.
        EXPECT_EQ(labels[0]->frame(), ui::Rect(140, 60, 333.5 - 70, 30));
        EXPECT_EQ(labels[1]->frame(), ui::Rect(0, 155, 333.5, 50));
        EXPECT_EQ(labels[1]->textAlignment(), ui::TextAlignment::Center);
        // The grey rule between the title and the text.
        auto rule = std::find_if(card->subviews().begin(), card->subviews().end(),
            [](const auto& view) { return view->frame() == ui::Rect(0, 150, 333.5, 1); });
        EXPECT_NE(rule, card->subviews().end());
    }
}

TEST_F(OpenDoorAnimationTest, TheGiftPictureClosesTheOverlayWithItsButton)
{
    OpenDoorAnimation::showGiveToken();
    // share() returns the overlay that showGiveToken drew on, since both use the shared instance.
    auto overlay = OpenDoorAnimation::share();
    auto gifts = childrenOf<ui::ImageView>(*overlay);
    ASSERT_EQ(gifts.size(), 1u);
    auto gift = gifts[0];
    EXPECT_EQ(gift->frame(), ui::Rect(10, 10, 300, 300));
    EXPECT_EQ(gift->image().name(), "cashcoupona_bg.jpg");
    EXPECT_FALSE(gift->image().isEmpty());
    // The picture takes touches; the test needs this because the close button sits inside it.
    EXPECT_TRUE(gift->isUserInteractionEnabled());
    auto buttons = childrenOf<ui::Button>(*gift);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->frame(), ui::Rect(250, 0, 50, 50));
    EXPECT_EQ(buttons[0]->currentImage().name(), "cashcoupona_cancel.jpg");
    EXPECT_FALSE(buttons[0]->currentImage().isEmpty());

    testsupport::UiHarness ui { overlay };
    ASSERT_TRUE(ui.tap(buttons[0]));
    EXPECT_TRUE(overlay->isHidden());
}
