#include "home/tab/EstateAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Load = EstateAnswers::Load;

// Which answers the home page takes, in whatever order they come: a step asks a load for an estate, or answers
// one of the asks made before (by its place among them) with an estate chosen at that moment.
TEST(EstateAnswers, AnAnswerIsTakenOnlyForTheNewestAskOfItsLoadAndTheEstateStillChosen)
{
    struct Step {
        bool answer;
        Load load; // of an ask
        std::string estate; // asked for, or chosen when answered
        size_t asked; // an answer's ask: its place among the asks made before
        bool expected; // an ask: the estate changed; an answer: it is taken
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    auto ask = [](Load load, std::string estate, bool changed) { return Step { false, load, estate, 0, changed }; };
    auto answer = [](size_t asked, std::string chosen, bool taken) {
        return Step { true, Load::Banners, chosen, asked, taken };
    };
    const Case cases[] = {
        { "an answer of the estate asked for", { ask(Load::FlashSale, "7", true), answer(0, "7", true) } },
        { "the first ask of each load for the same estate changes nothing",
            { ask(Load::Banners, "7", true), ask(Load::FlashSale, "7", false), ask(Load::Sellers, "7", false),
                answer(0, "7", true), answer(1, "7", true), answer(2, "7", true) } },
        { "an older ask of the same load answered last",
            { ask(Load::FlashSale, "7", true), ask(Load::FlashSale, "7", false), answer(1, "7", true),
                answer(0, "7", false) } },
        { "an answer of the estate before, after one load asked for the new one",
            { ask(Load::FlashSale, "7", true), ask(Load::Notices, "8", true), answer(0, "8", false) } },
        { "an answer of the estate before, after its own load asked for the new one",
            { ask(Load::FlashSale, "7", true), ask(Load::FlashSale, "8", true), answer(1, "8", true),
                answer(0, "8", false) } },
        { "an answer of an estate no longer chosen, before the page asked for the new one",
            { ask(Load::FlashSale, "7", true), answer(0, "8", false) } },
        { "back to the estate before: only its new asks answer",
            { ask(Load::FlashSale, "7", true), ask(Load::Notices, "8", true), ask(Load::FlashSale, "7", true),
                answer(0, "7", false), answer(2, "7", true) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EstateAnswers answers;
        std::vector<EstateAnswers::Ask> asks;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const auto& step = c.steps[i];
            SCOPED_TRACE(i);
            if (!step.answer) {
                bool changed = false;
                asks.push_back(answers.ask(step.load, step.estate, changed));
                EXPECT_EQ(changed, step.expected) << "the estate changed";
                EXPECT_FALSE(answers.answered(step.load)) << "asked, not answered yet";
                continue;
            }
            ASSERT_LT(step.asked, asks.size());
            const auto& asked = asks[step.asked];
            EXPECT_EQ(answers.take(asked, step.estate), step.expected);
            if (step.expected) {
                EXPECT_TRUE(answers.answered(asked.load));
            }
        }
    }
}

// Whether a load answered is said of the estate asked for last: the notice strip says "none" only once the
// chosen estate's notices came, never on the word of the estate before.
TEST(EstateAnswers, AnotherEstateForgetsWhatTheLoadsAnswered)
{
    EstateAnswers answers;
    bool changed = false;
    auto notices = answers.ask(Load::Notices, "7", changed);
    ASSERT_TRUE(answers.take(notices, "7"));
    EXPECT_TRUE(answers.answered(Load::Notices));
    answers.ask(Load::Notices, "7", changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(answers.answered(Load::Notices)) << "asked again for the same estate: what came stays said";
    answers.ask(Load::Banners, "8", changed);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(answers.answered(Load::Notices)) << "another estate: nothing of it came yet";
    EXPECT_EQ(answers.estate(), "8");
}

}
