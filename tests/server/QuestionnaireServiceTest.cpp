/*
 * Drives the questionnaire module over HTTP against a seed of three questionnaires, two in project
 * 7 and one in project 8, and checks its list, detail and save routes. SetUp writes the seed,
 * makes the service over dataDir, runs the base SetUp and installs the module's handlers on the
 * server. The get and save helpers send requests through the fixture's client and parse the
 * replies with RequestRoad's XML reader. The answer helper builds a complete answer form. After
 * the save cases, the test reads what the module kept directly through answers().
 */
#include "app/RequestRoad.h"
#include "server/QuestionnaireService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <string>

namespace {

using operatorstub::QuestionnaireService;

// The questionnaire module over a seed of two projects.
class QuestionnaireServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // Q1 has a single-choice question S1 with options E1 and E2, and a free-text question S2
        // of type 2 with no options. Q2 has no questions at all. The ampersand is escaped in the
        // file, and the detail test expects it unescaped once parsed.
        writeFile(dataDir / "seed" / "questionnaires.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><questionnaires>"
            "<questionnaire><projectId>7</projectId><mpqid>Q1</mpqid><title>满意度</title>"
            "<description>请填写</description><starttime>2026-12-01 00:00:00</starttime>"
            "<subject><subjectId>S1</subjectId><title>保洁&amp;绿化</title><type>0</type>"
            "<element><elementId>E1</elementId><title>好</title></element>"
            "<element><elementId>E2</elementId><title>差</title></element></subject>"
            "<subject><subjectId>S2</subjectId><title>建议</title><type>2</type></subject>"
            "</questionnaire>"
            "<questionnaire><projectId>7</projectId><mpqid>Q2</mpqid><title>停车</title></questionnaire>"
            "<questionnaire><projectId>8</projectId><mpqid>Q3</mpqid><title>门禁</title></questionnaire>"
            "</questionnaires>");
        // The seed is written before this, so it is already on disk when the service is made over
        // dataDir.
        questionnaires = std::make_unique<QuestionnaireService>(dataDir);
        OperatorTest::SetUp();
        questionnaires->install(server);
    }

    // Builds "/path?query" and expects a 200. When there is no reply it returns an empty body, so
    // a caller that parses it finds no elements instead of failing on a null reply.
    std::string get(const char* path, const std::string& query)
    {
        auto reply = client->Get(std::string("/") + path + "?" + query);
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? reply->body : std::string();
    }

    // The flag of the reply's one result, with its reason after a "|" when it gives one.
    std::string save(const httplib::Params& form)
    {
        auto reply = client->Post(std::string("/") + QuestionnaireService::kSavePath, form);
        EXPECT_TRUE(reply && reply->status == 200);
        // An empty body stands in for a missing reply, so it yields no results and the size check
        // below reports the failure.
        auto results = RequestRoad::getArrayFromXML(reply ? reply->body : "", "result");
        EXPECT_EQ(results.size(), 1u);
        if (results.empty())
            return {};
        // For example, a result with flag 0 and errorMsg X gives "0|X", and a result with flag 1
        // and no errorMsg gives "1".
        auto reason = results.front().find("errorMsg");
        return results.front()["flag"] + (reason == results.front().end() ? "" : "|" + reason->second);
    }

    // By default user 1001 answers Q1. The fixed userName is the one the save test later finds on
    // the kept answer.
    static httplib::Params answer(const std::string& content, const std::string& date,
        const std::string& user = "1001", const std::string& questId = "Q1")
    {
        return { { "userId", user }, { "questId", questId }, { "phone", "13800138000" }, { "userName", "李雷" },
            { "questContent", content }, { "questDate", date } };
    }

    // Held so that tests can read the module's kept answers directly, alongside the HTTP replies.
    std::unique_ptr<QuestionnaireService> questionnaires;
};

TEST_F(QuestionnaireServiceTest, ListsTheProjectsQuestionnairesForASignedInUser)
{
    // Project 7 lists Q1 and then Q2, in seed order. The list carries descriptions but never the
    // questions. Q2 has no description, so none appears for it.
    auto seven = RequestRoad::getArrayFromXML(
        get(QuestionnaireService::kListPath, "userId=1001&projectId=7"), "questionnaire");
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0]["mpqid"], "Q1");
    EXPECT_EQ(seven[0]["description"], "请填写");
    EXPECT_EQ(seven[0].count("subject"), 0u);
    EXPECT_EQ(seven[1].count("description"), 0u);
    EXPECT_EQ(RequestRoad::getArrayFromXML(get(QuestionnaireService::kListPath, "userId=1001&projectId=8"),
                  "questionnaire").size(), 1u);
    // Without a userId the list is empty, so the list needs a signed-in user.
    EXPECT_TRUE(RequestRoad::getArrayFromXML(get(QuestionnaireService::kListPath, "projectId=7"), "questionnaire").empty());
}

// A questionnaire the user has answered is marked in that user's list with the reason a second answer is refused;
// the user's other questionnaires and another user's list are not.
TEST_F(QuestionnaireServiceTest, ListMarksWhatTheUserHasAnswered)
{
    auto listOf = [&](const std::string& user) {
        return RequestRoad::getArrayFromXML(
            get(QuestionnaireService::kListPath, "userId=" + user + "&projectId=7"), "questionnaire");
    };
    // Before any answer, no questionnaire in the list is marked.
    for (auto& each : listOf("1001"))
        EXPECT_EQ(each.count("answered") + each.count("errorMsg"), 0u) << each["mpqid"];
    // S1 picks an offered option and S2 is free text left empty, which the save test shows is
    // accepted.
    ASSERT_EQ(save(answer(R"({"S1":"E1","S2":""})", "2026-12-13 15:05:00")), "1");
    auto mine = listOf("1001");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]["mpqid"], "Q1");
    EXPECT_EQ(mine[0]["answered"], "1");
    EXPECT_EQ(mine[0]["errorMsg"], QuestionnaireService::kAnsweredReason);
    EXPECT_EQ(mine[1].count("answered"), 0u) << "another questionnaire of the project";
    // User 1002 sent nothing, so user 1001's answer marks nothing in 1002's list.
    for (auto& each : listOf("1002"))
        EXPECT_EQ(each.count("answered"), 0u) << "another user";
}

TEST_F(QuestionnaireServiceTest, DetailPutsEachQuestionsIdBeforeItsOptions)
{
    auto body = get(QuestionnaireService::kDetailPath, "userId=1001&mpqid=Q1");
    auto subjects = RequestRoad::getArrayFromXML(body, "subject");
    ASSERT_EQ(subjects.size(), 2u);
    EXPECT_EQ(subjects[0]["title"], "保洁&绿化");
    EXPECT_EQ(subjects[1]["type"], "2");
    // S1's id comes before E1, and E2 comes before the first closing subject tag after S1, so both
    // options sit inside S1's element after its id.
    auto id = body.find("<subjectId>S1</subjectId>");
    ASSERT_NE(id, std::string::npos);
    EXPECT_LT(id, body.find("<elementId>E1</elementId>"));
    EXPECT_LT(body.find("<elementId>E2</elementId>"), body.find("</subject>", id));
    EXPECT_EQ(RequestRoad::getArrayFromXML(body, "element").size(), 2u);
    // An unknown mpqid still answers 200 but with no questions.
    EXPECT_TRUE(RequestRoad::getArrayFromXML(get(QuestionnaireService::kDetailPath, "userId=1001&mpqid=Q9"), "subject").empty());
}

TEST_F(QuestionnaireServiceTest, SaveKeepsOnlyWellFormedAnswers)
{
    // A single form, and the exact string save() returns for it.
    struct Case {
        const char* name;
        httplib::Params form;
        const char* flag;
    };
    // The free text holds escaped quotes and a newline inside the JSON string. It must be kept
    // exactly as sent, as the kept[0] check at the end shows.
    const std::string good { R"({"S1":"E1","S2":"多谢\"物业\"\n辛苦"})" };
    // Only an answer given already is refused with a reason; the others are not the resident's to mend.
    const Case cases[] {
        { "content not JSON", answer("S1=E1", "2026-12-13 15:05:00"), "0" },
        { "content a list", answer(R"(["E1"])", "2026-12-13 15:05:00"), "0" },
        { "content with a number", answer(R"({"S1":1})", "2026-12-13 15:05:00"), "0" },
        { "twelve-hour clock", answer(good, "2026-12-13 03:05:00 PM"), "0" },
        { "hour of one digit", answer(good, "2026-12-13 3:05:00"), "0" },
        { "hour 24", answer(good, "2026-12-13 24:05:00"), "0" },
        { "month 13", answer(good, "2026-13-01 10:00:00"), "0" },
        { "T separator", answer(good, "2026-12-13T15:05:00"), "0" },
        { "no time", answer(good, ""), "0" },
        { "no user", answer(good, "2026-12-13 15:05:00", ""), "0" },
        { "unknown questionnaire", answer(good, "2026-12-13 15:05:00", "1001", "Q9"), "0" },
        // An answer sheet that does not answer the questionnaire is refused with the reason, whoever sends it.
        { "no answers", answer("{}", "2026-12-13 15:05:00"), "0|问卷回答不完整" },
        { "a question left out", answer(R"({"S1":"E1"})", "2026-12-13 15:05:00"), "0|问卷回答不完整" },
        { "a choice left empty", answer(R"({"S1":"","S2":""})", "2026-12-13 15:05:00"), "0|问卷回答不完整" },
        { "an option not offered", answer(R"({"S1":"E9","S2":""})", "2026-12-13 15:05:00"), "0|问卷回答不完整" },
        { "two options of a single choice", answer(R"({"S1":"E1,E2","S2":""})", "2026-12-13 15:05:00"),
            "0|问卷回答不完整" },
        { "a questionnaire without questions", answer("{}", "2026-12-13 15:05:00", "1001", "Q2"), "0|问卷回答不完整" },
        { "accepted", answer(good, "2026-12-13 15:05:00"), "1" },
        { "second answer of the user", answer(good, "2026-12-13 15:06:00"), "0|您已参与过该问卷调查，不能重复提交" },
        { "another user, an empty free text", answer(R"({"S1":"E2","S2":""})", "2026-12-31 23:59:59", "1002"), "1" },
    };
    // The cases share the module's state and run in order. None of the refusals keeps anything, so
    // "accepted" is the user's first answer and the following case is the second answer.
    for (auto& c : cases)
        EXPECT_EQ(save(c.form), c.flag) << c.name;

    // Only the two accepted answers remain: user 1001's, and then user 1002's.
    auto kept = questionnaires->answers();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].questContent, good);
    EXPECT_EQ(kept[0].userName, "李雷");
    EXPECT_EQ(kept[1].userId, "1002");
}

}
