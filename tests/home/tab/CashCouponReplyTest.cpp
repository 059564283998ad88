/*
 * Tests CashCouponReply::parse and is(). code and subCode are kept as the text of whatever JSON
 * scalar carries them, and is() compares that text whole. Numbers are written in a standard form:
 * 0, 0.0 and -0.0 become "0", and 1e1 becomes "10". Booleans and null become words. Arrays,
 * objects, missing keys, non-object replies and broken JSON give nullopt. Each row also states
 * whether is("0","10") and is("0","0") hold.
 */
#include "home/tab/CashCouponReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row holds a raw reply, the texts expected from it, and the two is() results.
struct Case {
    const char* reply;
    std::optional<std::string> code;
    std::optional<std::string> subCode;
    bool due; // "0"/"10": the hand-out follows
    bool given; // "0"/"0": the picture shows
};

TEST(CashCouponReplyTest, CodesAreComparedByTheirTextForm)
{
    const Case cases[] {
        { R"({"code":"0","subCode":"10"})", "0", "10", true, false },
        { R"({"code":0,"subCode":"10"})", "0", "10", true, false },
        { R"({"code":0,"subCode":10})", "0", "10", true, false },
        { R"({"code":0.0,"subCode":1e1})", "0", "10", true, false },
        { R"({"code":"0","subCode":0})", "0", "0", false, true },
        { R"({"code":-0.0,"subCode":"0"})", "0", "0", false, true },
        // Text is compared whole: no trimming, no number reading.
        { R"({"code":" 0","subCode":"10"})", " 0", "10", false, false },
        { R"({"code":"00","subCode":"010"})", "00", "010", false, false },
        { R"({"code":0.5,"subCode":"10"})", "0.5", "10", false, false },
        // Booleans and null are words, never "0".
        { R"({"code":false,"subCode":false})", "false", "false", false, false },
        { R"({"code":null,"subCode":"10"})", "null", "10", false, false },
        { R"({"code":true,"subCode":"0"})", "true", "0", false, false },
        // Arrays and objects have no text.
        { R"({"code":["0"],"subCode":"10"})", std::nullopt, "10", false, false },
        { R"({"code":{"v":"0"},"subCode":{}})", std::nullopt, std::nullopt, false, false },
        { R"({"subCode":"10"})", std::nullopt, "10", false, false },
        // Replies that are not objects match nothing.
        { R"(["0","10"])", std::nullopt, std::nullopt, false, false },
        { R"("0")", std::nullopt, std::nullopt, false, false },
        { "0", std::nullopt, std::nullopt, false, false },
        { "null", std::nullopt, std::nullopt, false, false },
        { "<html>bad gateway</html>", std::nullopt, std::nullopt, false, false },
        { "", std::nullopt, std::nullopt, false, false },
        { R"({"code":"0","subCode":"10")", std::nullopt, std::nullopt, false, false },
    };
    // SCOPED_TRACE prints the raw reply, so a failing row can be found in the output.
    for (auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto reply = CashCouponReply::parse(c.reply);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(reply.subCode, c.subCode);
        // Both comparisons run on every row. No row in the table expects both to hold.
        EXPECT_EQ(reply.is("0", "10"), c.due);
        EXPECT_EQ(reply.is("0", "0"), c.given);
    }
}

TEST(CashCouponReplyTest, LargeNumbersKeepEveryDigit)
{
    // Integers at the unsigned 64-bit maximum and the signed 64-bit minimum keep every digit. A
    // double out of integer range is written in exponent form, "1e+300".
    EXPECT_EQ(CashCouponReply::parse(R"({"code":18446744073709551615})").code, "18446744073709551615");
    EXPECT_EQ(CashCouponReply::parse(R"({"code":-9223372036854775808})").code, "-9223372036854775808");
    EXPECT_EQ(CashCouponReply::parse(R"({"code":1e300})").code, "1e+300");
}

}
