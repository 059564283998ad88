/*
 * Checks the Common helpers that need no views: phone and digit validation, the refusal text a
 * toast may quote, URL joining against the stored file server base, MD5 and UUID strings, JSON
 * parsing, and the network status kept by LoginConfig. Tests that read settings or stored defaults
 * first open a testsupport::TestHome, and their expectations rely on it holding nothing stored
 * yet. LoginConfig::changeNetStatus writes the value that Common::checkNetworkStatus later reads
 * back.
 */
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <regex>

using namespace std::string_literals;

namespace {

TEST(CommonTest, PhoneNumberIsElevenDigitsStartingWithOne)
{
    // A number passes only if, once leading zeros are dropped, it has eleven digits and begins
    // with 1. For example, "0000000013800138000" drops to "13800138000" and passes. All zeros
    // leaves no leading 1 and fails.
    const std::pair<std::string, bool> cases[] = {
        { "13800138000", true },
        { "10000000000", true },
        { "19999999999", true },
        { "013800138000", true }, // leading zeros before a valid number are tolerated
        { "0000000013800138000", true },
        { "20000000000", false },
        { "9999999999", false },
        { "1380013800", false },
        { "138001380001", false },
        { "99999999999999999999999", false }, // too large for 64 bits must not wrap into range
        { "138 0013 8000", false },
        { "+8613800138000", false },
        { "1380013800a", false },
        { "１3800138000", false }, // a full-width digit is no decimal digit
        { "", false },
        { "00000000000", false },
    };
    // The quotes around the text in the failure message make an empty case visible.
    for (auto& [text, valid] : cases)
        EXPECT_EQ(Common::checkPhoneNumInput(text), valid) << '"' << text << '"';
}

TEST(CommonTest, ValidateNumberAcceptsOnlyAsciiDigits)
{
    // The empty string passes because it holds no non-digit. The Arabic-Indic digit fails just as
    // the full-width one does.
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { "0123456789", true },
        { "12.5", false },
        { "-1", false },
        { " 1", false },
        { "٣", false },
    };
    for (auto& [text, valid] : cases)
        EXPECT_EQ(Common::validateNumber(text), valid) << '"' << text << '"';
}

// What a refused action's toast may quote of the operator's reply: words, never a bare code or a page.
TEST(CommonTest, RefusalReasonIsTheOperatorsWordsNotACodeOrMarkup)
{
    // A reply is refused if it is absent, blank, a bare number even with spaces or CRLF around it,
    // markup, or as long as the 121-character case. An accepted reply comes back with its
    // surrounding whitespace trimmed.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        { std::nullopt, std::nullopt },
        { "", std::nullopt },
        { " \n", std::nullopt },
        { "0", std::nullopt },
        { " 2 \r\n", std::nullopt },
        { "余额不足", "余额不足" },
        { "  该地址已认证，不能删除\n", "该地址已认证，不能删除" },
        { "error", "error" },
        { "<html><body>502 Bad Gateway</body></html>", std::nullopt },
        { std::string(40, 'x'), std::string(40, 'x') },
        { std::string(121, 'x'), std::nullopt },
    };
    // value_or labels an absent reply in the failure message, since an optional cannot be
    // streamed.
    for (auto& [reply, reason] : cases)
        EXPECT_EQ(Common::refusalReason(reply), reason) << '"' << reply.value_or("(none)") << '"';
}

TEST(CommonTest, VaildStringTurnsAbsentIntoEmpty)
{
    // Absent and empty both give the empty string. Present text passes through unchanged.
    EXPECT_EQ(Common::vaildString(std::nullopt), "");
    EXPECT_EQ(Common::vaildString(""s), "");
    EXPECT_EQ(Common::vaildString("x"s), "x");
}

TEST(CommonTest, CorrectURLJoinsFileServerBaseAndPath)
{
    testsupport::TestHome home;
    // The base has no trailing slash, so the cases below show setCorrectURL joining base and path
    // with one slash.
    foundation::Settings::shared().set("file_server_base", "http://files.example:8081/pic");

    const std::pair<std::optional<std::string>, std::string> cases[] = {
        { std::nullopt, "" },
        { ""s, "" },
        { "upload/a.png"s, "http://files.example:8081/pic/upload/a.png" },
        // Nothing is inserted or removed, and an absolute path is not recognised.
        { "/upload/a.png"s, "http://files.example:8081/pic//upload/a.png" },
        { "http://other/a.png"s, "http://files.example:8081/pic/http://other/a.png" },
    };
    for (auto& [path, url] : cases)
        EXPECT_EQ(Common::setCorrectURL(path), url) << path.value_or("<absent>");

    // With the server given explicitly, the path is appended as it is. The base already ends in a
    // slash, and no second one appears.
    EXPECT_EQ(Common::setCorrectURLByServer("http://h:1/", "x.png"s), "http://h:1/x.png");
    EXPECT_EQ(Common::setCorrectURLByServer("http://h:1/", std::nullopt), "");
}

TEST(CommonTest, CorrectURLDefaultsToTheStandInFileServer)
{
    testsupport::TestHome home;
    // With no file_server_base stored, setCorrectURL falls back to a built-in base.
    EXPECT_EQ(Common::setCorrectURL("a.png"s), "http://127.0.0.1:8090/files/a.png");
}

TEST(CommonTest, MD5IsUpperCaseHexOfTheBytesBeforeTheFirstNul)
{
    // The s literal keeps all seven bytes of "abc\0def". A plain char pointer would stop at the
    // NUL itself and make the case prove nothing. "中文" is hashed as its UTF-8 bytes.
    const std::pair<std::string, std::string> cases[] = {
        { "", "D41D8CD98F00B204E9800998ECF8427E" },
        { "abc", "900150983CD24FB0D6963F7D28E17F72" },
        { "abc\0def"s, "900150983CD24FB0D6963F7D28E17F72" },
        { "中文", "A7BAC2239FCDCB3A067903D8077C4A07" },
    };
    for (auto& [text, digest] : cases)
        EXPECT_EQ(Common::MD5With(text), digest);
}

TEST(CommonTest, UUIDIsUpperCaseGroupsAndFreshEachTime)
{
    std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    auto first = Common::getUUIDString();
    auto second = Common::getUUIDString();
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    // Only the first UUID is matched against the form. The second only has to differ from it.
    EXPECT_NE(first, second);
}

TEST(CommonTest, JsonGivesListsAndDictionariesOnly)
{
    auto list = Common::getArrayFromJson(R"([{"id":"1","name":"一"},{"id":"2"}])");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->is_array());
    // nlohmann::json compares equal to a UTF-8 string literal, so the decoded name is checked
    // directly.
    EXPECT_EQ((*list)[0]["name"], "一");
    // The result is the caller's to change.
    (*list)[1]["name"] = "二";
    EXPECT_EQ((*list)[1]["name"], "二");

    auto dictionary = Common::getArrayFromJson(R"( {"list": []} )");
    ASSERT_TRUE(dictionary);
    EXPECT_TRUE(dictionary->is_object());

    // All of these are refused: empty or blank input, truncated JSON, trailing text, single
    // quotes, a byte that is not valid UTF-8, XML, and any top-level scalar including null.
    for (auto text : { ""s, "   "s, "[1,"s, "{\"a\":1} trailing"s, "{'a':1}"s, "[\"\xff\"]"s, "<list/>"s, "1"s,
             "\"text\""s, "null"s, "true"s })
        EXPECT_FALSE(Common::getArrayFromJson(text)) << text;
}

TEST(CommonTest, NetworkStatusCountsOnlyReachableStates)
{
    testsupport::TestHome home;
    EXPECT_FALSE(Common::checkNetworkStatus()); // nothing stored yet

    // Only 1 and 2 count as reachable. Each changeNetStatus call overwrites the one before.
    const std::pair<int64_t, bool> cases[] = { { -1, false }, { 0, false }, { 1, true }, { 2, true }, { 3, false } };
    for (auto [status, reachable] : cases) {
        LoginConfig::Instance().changeNetStatus(status);
        EXPECT_EQ(Common::checkNetworkStatus(), reachable) << status;
    }
}

TEST(CommonTest, NetworkStatusFromAnEarlierRunCounts)
{
    testsupport::TestHome home;
    LoginConfig::Instance().changeNetStatus(2);
    // synchronize writes the defaults out and reload reads them back. So checkNetworkStatus sees
    // only what survived storage, as it would after a restart.
    foundation::UserDefaults::standard().synchronize();
    foundation::UserDefaults::standard().reload();
    EXPECT_TRUE(Common::checkNetworkStatus());
}

}
