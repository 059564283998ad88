/*
 * Unit tests, with no UI, for what the visitor screens read from replies: pass-save replies,
 * visitor model fields from JSON, time text and validity, the list envelope, and two string
 * helpers of the new-visitor screen. Table-driven cases pair an input with its expected fields,
 * and the input is streamed into each failure message.
 */
#include "access/visitors/NewVieitorViewController.h"
#include "access/visitors/VisitorPassReply.h"
#include "access/visitors/VisityList.h"
#include "tests/access/visitors/VisitorFixture.h"

#include <nlohmann/json.hpp>

using namespace visitors;

namespace {

TEST(VisitorPassReplyTest, ReadsOnlyWellTypedFields)
{
    struct Case {
        const char* reply;
        std::optional<std::string> code, subCode, key, keyUrl;
    };
    // A field is read only when it has the expected JSON type. Wrong types, a non-object body, an
    // array root, empty text or HTML all give empty optionals instead of an error.
    const Case cases[] {
        { R"({"code":"IOD00000","body":{"key":"K1","keyUrl":"http://h/q.png"}})", "IOD00000", {}, "K1",
            "http://h/q.png" },
        { R"({"code":"IOD0010","subCode":"IOD0010.1","body":{}})", "IOD0010", "IOD0010.1", {}, {} },
        { R"({"code":"IOD00000","body":{"key":7,"keyUrl":null}})", "IOD00000", {}, {}, {} },
        { R"({"code":"IOD00000","body":"K1"})", "IOD00000", {}, {}, {} },
        { R"({"code":10,"subCode":["IOD0010.1"]})", {}, {}, {}, {} },
        { R"(["IOD00000"])", {}, {}, {}, {} },
        { "", {}, {}, {}, {} },
        { "<html>502</html>", {}, {}, {}, {} },
    };
    for (auto& c : cases) {
        auto reply = VisitorPassReply::parse(c.reply);
        EXPECT_EQ(reply.code, c.code) << c.reply;
        EXPECT_EQ(reply.subCode, c.subCode) << c.reply;
        EXPECT_EQ(reply.key, c.key) << c.reply;
        EXPECT_EQ(reply.keyUrl, c.keyUrl) << c.reply;
    }
}

TEST(VisitorsModelTest, NumbersComeAsNumbersOrTextAndAnythingElseIsZero)
{
    struct Case {
        nlohmann::json value;
        int64_t expected;
    };
    // Integers and numeric text read as they are, and a double is cut toward zero (2.9 gives 2).
    // Null, words, empty text, booleans, arrays, 2^64−1 (above int64's range) and 1e300 all give
    // 0. Each value goes to both total and startTime, so both fields are held to the same
    // conversion.
    const Case cases[] {
        { 3, 3 },
        { "3", 3 },
        { 2.9, 2 },
        { nullptr, 0 },
        { "three", 0 },
        { "", 0 },
        { true, 0 },
        { nlohmann::json::array({ 1 }), 0 },
        { 18446744073709551615ULL, 0 },
        { 1e300, 0 },
        { -5, -5 },
        { 1451440800123LL, 1451440800123LL },
    };
    for (auto& c : cases) {
        auto model = visitorsModel::fromJson({ { "total", c.value }, { "startTime", c.value } });
        EXPECT_EQ(model.total, c.expected) << c.value.dump();
        EXPECT_EQ(model.startTime, c.expected) << c.value.dump();
    }
}

TEST(VisitorsModelTest, FillsKnownKeysOnly)
{
    auto model = visitorsModel::fromJson(nlohmann::json::parse(
        R"({"visitorName":"王五","target":7,"keyUrl":null,"projectId":"7","times":1,"colour":"red"})"));
    EXPECT_EQ(model.visitorName, "王五");
    // A number in a text field reads as its digits, a null keyUrl reads empty, an unknown key is
    // ignored, and a missing one keeps its default.
    EXPECT_EQ(model.target, "7") << "a number where text belongs reads as its digits";
    EXPECT_EQ(model.keyUrl, "");
    EXPECT_EQ(model.projectId, "7");
    EXPECT_EQ(model.times, 1);
    EXPECT_EQ(model.driveCar, 0) << "missing";
    EXPECT_EQ(visitorsModel::fromJson("not an object").visitorName, "");
}

TEST(VisitorsModelTest, TimesShowTheWholeSecondInTheirOwnYear)
{
    testsupport::TestHome home;
    struct Case {
        int64_t milliseconds;
        const char* shown;
    };
    // Sub-second milliseconds are dropped, not rounded: adding 999 still shows :00. Adding three
    // days of 86,400,000 ms crosses a leap day. Values at either int64 extreme give empty text.
    const Case cases[] {
        { millisecondsAt("2015-12-30 10:00") + 999, "2015-12-30 10:00:00" },
        { millisecondsAt("2015-12-31 23:59") + 59'999, "2015-12-31 23:59:59" },
        { millisecondsAt("2016-02-28 00:00") + 3 * 86'400'000LL, "2016-03-02 00:00:00" },
        { INT64_MAX, "" },
        { INT64_MIN, "" },
    };
    for (auto& c : cases)
        EXPECT_EQ(visitorsModel::timeText(c.milliseconds), c.shown) << c.milliseconds;

    visitorsModel pass;
    pass.endTime = 1000;
    // isValidAt includes endTime itself: at 1000 the pass is valid, and at 1001 it is not.
    EXPECT_TRUE(pass.isValidAt(1000));
    EXPECT_FALSE(pass.isValidAt(1001));
}

TEST(VisityListTest, ReadsTheEnvelopeAndSkipsElementsThatAreNotPasses)
{
    // The elements 7 and "b" are skipped, so two passes remain, and the second is "c".
    auto list = VisityList::parse(
        R"({"code":"IOD00000","msg":"ok","subCode":"","visitors":[{"visitorName":"a"},7,"b",{"visitorName":"c"}]})");
    EXPECT_TRUE(list.isSuccess());
    EXPECT_EQ(list.msg, "ok");
    ASSERT_EQ(list.visitors.size(), 2u);
    EXPECT_EQ(list.visitors[1].visitorName, "c");
    for (auto* other : { R"({"code":"IOD00000","visitors":{}})", R"({"visitors":[{}]})", "[]", "x" }) {
        auto parsed = VisityList::parse(other);
        // Each of these inputs yields either no visitors or a failed envelope.
        EXPECT_TRUE(parsed.visitors.empty() || !parsed.isSuccess()) << other;
    }
    // Without a code, the envelope is not a success.
    EXPECT_FALSE(VisityList::parse(R"({"visitors":[{}]})").isSuccess());
}

TEST(VisitorTimeTextTest, TheEndDropsItsWholeFirstCharacter)
{
    // withoutFirstCharacter drops a whole multi-byte character, not a single byte; "x" and "" both
    // give "".
    EXPECT_EQ(NewVieitorViewController::withoutFirstCharacter("至2016-03-05 09:07"), "2016-03-05 09:07");
    EXPECT_EQ(NewVieitorViewController::withoutFirstCharacter("x"), "");
    EXPECT_EQ(NewVieitorViewController::withoutFirstCharacter(""), "");
    testsupport::TestHome home;
    auto start = NewVieitorViewController::secondsOf("2016-03-05 09:07");
    auto later = NewVieitorViewController::secondsOf("2016-03-05 09:08");
    ASSERT_TRUE(start && later);
    // Two times one minute apart are 60 seconds apart, and a leading non-digit character makes
    // secondsOf give nothing.
    EXPECT_EQ(*later - *start, 60);
    EXPECT_FALSE(NewVieitorViewController::secondsOf("至2016-03-05 09:07"));
}

}
