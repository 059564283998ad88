/*
 * Checks how QuestionnaireDetailReply turns an XML reply into questions and how it turns chosen
 * answers back into text. read parses the reply into questions, but it gets each question's
 * options from a separate piece of the raw text. optionsPiece cuts that piece from the question's
 * subjectId marker up to the next "</subject>" and wraps it as a document of its own.
 * parseAnswerToDic maps each answered question's id to its option ids or its free text, and
 * answerText writes that map as compact JSON. The cases cover misplaced, repeated, escaped and
 * missing ids, broken replies, and which question types count as answered.
 */
#include "home/questionnaires/QuestionnaireDetailReply.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Prepended to the bodies given to read; the piece that optionsPiece builds carries its own
// declaration, which has a space before "?>".
const std::string kDeclaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" };

// One option element; only its id is ever compared, and the title just fills the element out.
std::string option(const std::string& id, const std::string& title)
{
    return "<element><elementId>" + id + "</elementId><title>" + title + "</title></element>";
}

// The option ids of each question, in order.
std::vector<std::vector<std::string>> optionIds(const QuestionnaireDetailReply::Questions& questions)
{
    // One inner vector per question, even when a question has no options. A question read without
    // options shows as {}, so each case also checks how many questions were read. A missing
    // elementId becomes "?" so that it fails the comparison visibly.
    std::vector<std::vector<std::string>> ids;
    for (auto& question : questions) {
        ids.emplace_back();
        for (auto& element : question->elements)
            ids.back().push_back(element->elementId.value_or("?"));
    }
    return ids;
}

TEST(QuestionnaireDetailReplyTest, OptionsAreCutPerQuestionFromTheRawText)
{
    using Ids = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::string body;
        Ids options;
    };
    // Each expected list has one entry per subject, so an empty entry means the question was read
    // but its options were not. The cases show that the id is found only as the exact text of the
    // marker. A space in the tag, an escaped id ("S&amp;1" read as "S&1"), options placed before
    // the marker, or a piece that closes an element opened before the marker all leave the
    // question without options. A repeated id finds the first marker, so both questions get E1.
    const Case cases[] {
        { "each question its own options",
            "<list><subject><subjectId>S1</subjectId><title>甲</title><type>0</type>" + option("E1", "好")
                + option("E2", "差") + "</subject><subject><subjectId>S2</subjectId><type>1</type>"
                + option("E3", "a") + "</subject><subject><subjectId>S3</subjectId><type>2</type></subject></list>",
            Ids { { "E1", "E2" }, { "E3" }, {} } },
        { "options before the id are not found",
            "<list><subject>" + option("E1", "a") + "<subjectId>S1</subjectId><type>0</type></subject></list>",
            Ids { {} } },
        { "a marker with a space inside the tag is not found",
            "<list><subject><subjectId >S1</subjectId><type>0</type>" + option("E1", "a") + "</subject></list>",
            Ids { {} } },
        { "a piece that closes an element opened before the id is not well-formed",
            "<list><subject><group><subjectId>S1</subjectId><type>0</type>" + option("E1", "a")
                + "</group></subject></list>",
            Ids { {} } },
        { "two questions with one id share the first one's options",
            "<list><subject><subjectId>S1</subjectId><type>0</type>" + option("E1", "a")
                + "</subject><subject><subjectId>S1</subjectId><type>0</type>" + option("E2", "b")
                + "</subject></list>",
            Ids { { "E1" }, { "E1" } } },
        { "a question without an id gets no options",
            "<list><subject><title>无编号</title><type>0</type>" + option("E1", "a") + "</subject></list>",
            Ids { {} } },
        { "ids are found as written, entities and all",
            "<list><subject><subjectId>S&amp;1</subjectId><type>0</type>" + option("E1", "a") + "</subject></list>",
            Ids { {} } },
    };
    for (auto& c : cases) {
        auto questions = QuestionnaireDetailReply::read(kDeclaration + c.body);
        EXPECT_EQ(optionIds(questions), c.options) << c.name;
    }
}

TEST(QuestionnaireDetailReplyTest, BrokenRepliesGiveNoOptionsAndNoCrash)
{
    // No "</subject>" after the marker: the question is read, its options are not.
    auto unclosed = QuestionnaireDetailReply::optionsPiece(
        "<list><subject><subjectId>S1</subjectId>" + option("E1", "a"), std::string("S1"));
    // An empty optional, not an empty string: with no closing tag after the marker, no piece is
    // built.
    EXPECT_FALSE(unclosed);
    EXPECT_FALSE(QuestionnaireDetailReply::optionsPiece("<list/>", std::string("S1")));
    // With no id there is no marker to search for, so there is no piece, even though the text
    // holds a subject end.
    EXPECT_FALSE(QuestionnaireDetailReply::optionsPiece("<subjectId>S1</subjectId></subject>", std::nullopt));

    // An empty reply, text that is not XML, a truncated reply, and one missing its last
    // "</subject>". Any question that read still manages to return must come without options.
    for (const std::string& reply : { std::string(), std::string("not xml at all"), std::string("<list><subject>"),
             kDeclaration + "<list><subject><subjectId>S1</subjectId><type>0</type>" + option("E1", "a") + "</list>" }) {
        auto questions = QuestionnaireDetailReply::read(reply);
        for (auto& question : questions)
            EXPECT_TRUE(question->elements.empty()) << reply;
    }
    // Text that is not XML yields no questions at all, not just questions without options.
    EXPECT_TRUE(QuestionnaireDetailReply::read("not xml at all").empty());
}

TEST(QuestionnaireDetailReplyTest, PieceIsTheMarkerToTheNextSubjectEndWrapped)
{
    std::string reply = "<list><subject><subjectId>S1</subjectId><type>0</type>" + option("E1", "a")
        + "</subject><subject><subjectId>S2</subjectId></subject></list>";
    // The piece starts at the S1 marker, so the "<subject>" before it is dropped. It stops before
    // the first "</subject>", so S2 never enters it. It is wrapped in "<list>\n" … "</list>".
    EXPECT_EQ(QuestionnaireDetailReply::optionsPiece(reply, std::string("S1")),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><list>\n<subjectId>S1</subjectId><type>0</type>"
            + option("E1", "a") + "</list>");
}

// A questionnaire of one question of each kind, plus answers given to it.
class AnswersTest : public ::testing::Test {
protected:
    // Types "0", "1" and "2" are the single choice, the multiple choice and the free text.
    // ASSERT_EQ in SetUp stops the test at once if the reply did not yield three questions.
    void SetUp() override
    {
        questions = QuestionnaireDetailReply::read(kDeclaration
            + "<list><subject><subjectId>S1</subjectId><type>0</type>" + option("E11", "a") + option("E12", "b")
            + "</subject><subject><subjectId>S2</subjectId><type>1</type>" + option("E21", "a") + option("E22", "b")
            + option("E23", "c") + "</subject><subject><subjectId>S3</subjectId><type>2</type></subject></list>");
        ASSERT_EQ(questions.size(), 3u);
    }

    // Sets the selection flag straight on the model, bypassing any UI; option indexes the
    // question's elements in reply order.
    void choose(size_t question, size_t option, bool selected = true)
    {
        questions[question]->elements[option]->isSelected = selected;
    }

    // Goes through answerText and parses the result back, so comparisons ignore key order and
    // whitespace.
    nlohmann::json sent() const
    {
        return nlohmann::json::parse(
            QuestionnaireDetailReply::answerText(QuestionnaireDetailReply::parseAnswerToDic(questions)));
    }

    QuestionnaireDetailReply::Questions questions;
};

TEST_F(AnswersTest, OneEntryPerAnsweredQuestionJoinedInOptionOrder)
{
    choose(0, 1);
    // E23 is chosen before E21, yet the sent value is "E21,E23": the ids are joined in option
    // order, not click order.
    choose(1, 2);
    choose(1, 0);
    questions[2]->content = "楼道灯坏了";
    EXPECT_EQ(sent(), (nlohmann::json { { "S1", "E12" }, { "S2", "E21,E23" }, { "S3", "楼道灯坏了" } }));
    auto text = QuestionnaireDetailReply::answerText(QuestionnaireDetailReply::parseAnswerToDic(questions));
    // Checked on the raw text because a parsed comparison cannot see spaces; the free text holds
    // none, so any space would come from the writer.
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact: " << text;
}

TEST_F(AnswersTest, UnansweredChoicesLeaveTheirQuestionOutButEmptyTextCounts)
{
    auto answers = QuestionnaireDetailReply::parseAnswerToDic(questions);
    // With nothing chosen, only the free-text question is present, carrying an empty string.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(std::get<std::string>(answers.at("S3")), "");
    // A multiple choice unchecked again is out of the answers.
    choose(1, 1);
    choose(1, 1, false);
    EXPECT_EQ(QuestionnaireDetailReply::parseAnswerToDic(questions).count("S2"), 0u);
    // A question of an unknown type never counts.
    questions[0]->type = "5";
    choose(0, 0);
    EXPECT_EQ(QuestionnaireDetailReply::parseAnswerToDic(questions).count("S1"), 0u);
}

TEST_F(AnswersTest, FreeTextOfAnyKindIsEscapedByTheWriter)
{
    choose(0, 0);
    choose(1, 0);
    // The NUL case is built with an explicit length of 10 bytes: 3 for the first character, 1 for
    // the NUL and 6 for the last two characters. This keeps the NUL and everything after it, which
    // a C-string constructor would cut off.
    const std::string texts[] { "引号\"与反斜杠\\", "换行\n制表\t", "表情😀 and <xml>&", std::string("零\0字节", 10),
        "\xC3\x28 broken" };
    for (auto& text : texts) {
        questions[2]->content = text;
        auto json = sent();
        ASSERT_TRUE(json.contains("S3")) << text;
        // Every text except the one holding byte 0xC3 must come back byte for byte; that one is
        // expected in the replaced form given below.
        if (text.find('\xC3') == std::string::npos) {
            EXPECT_EQ(json["S3"], text);
        } else {
            EXPECT_EQ(json["S3"], "\xEF\xBF\xBD( broken");
        }
    }
}

}
