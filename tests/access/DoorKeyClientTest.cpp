#include "access/DoorKeyClient.h"
#include "access/DoorKeyReply.h"
#include "access/DoorOpenLog.h"
#include "access/ble/eMBW_MoProtocol.h"
#include "access/ble/eMBW_MoProtocolDelegate.h"
#include "tests/access/DoorTabFixture.h"

#include "platform/foundation/Crypto.h"
#include "platform/net/Http.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

using namespace doortab;

TEST(DoorKeyReplyTest, ReadsOnlyWellTypedFields)
{
    struct Case {
        const char* reply;
        std::optional<std::string> code;
        std::optional<std::string> authStatus;
        std::vector<std::string> keys;
    };
    // A field of the wrong type reads as absent: a numeric code or authStatus, a non-object body,
    // a non-array projects. Keys are gathered from every project in order, and entries that are
    // not objects holding a string "key" are skipped. Any reply that is not a JSON object yields
    // nothing.
    const Case cases[] {
        { R"({"code":"IOD00000","body":{"authStatus":"1","projects":[{"keys":[{"key":"a"},{"key":"b"}]},{"keys":[{"key":"c"}]}]}})",
            "IOD00000", "1", { "a", "b", "c" } },
        { R"({"code":"IOD00000","body":{"authStatus":"1","projects":[]}})", "IOD00000", "1", {} },
        { R"({"code":"IOD00000","body":"oops"})", "IOD00000", std::nullopt, {} },
        { R"({"code":"IOD00000","body":{"authStatus":1,"projects":{"keys":[]}}})", "IOD00000", std::nullopt, {} },
        { R"({"code":"IOD00000","body":{"projects":[7,{"keys":"x"},{"keys":[5,{"key":9},{"nokey":"n"},{"key":"k"}]}]}})",
            "IOD00000", std::nullopt, { "k" } },
        { R"({"code":20,"body":{}})", std::nullopt, std::nullopt, {} },
        { R"({"body":{"authStatus":"1"}})", std::nullopt, "1", {} },
        { "<html>502</html>", std::nullopt, std::nullopt, {} },
        { "", std::nullopt, std::nullopt, {} },
        { R"(["IOD00000"])", std::nullopt, std::nullopt, {} },
    };
    for (auto& c : cases) {
        auto reply = DoorKeyReply::parse(c.reply);
        EXPECT_EQ(reply.code, c.code) << c.reply;
        EXPECT_EQ(reply.authStatus, c.authStatus) << c.reply;
        EXPECT_EQ(reply.keys, c.keys) << c.reply;
    }
}

TEST(DoorStateTest, OnlyASuccessReplacesTheRightAndKeys)
{
    DoorState state;
    EXPECT_TRUE(state.take(DoorKeyReply::parse(R"({"code":"IOD00000","body":{"authStatus":"1","projects":[{"keys":[{"key":"a"}]}]}})")));
    EXPECT_TRUE(state.mayOpen());
    // Each of these replies is refused, so the keys and right taken before stay as they were.
    for (auto* other : { R"({"code":"IODB0002"})", "not json", R"({"code":"IOD0020","body":{"authStatus":"0"}})" })
        EXPECT_FALSE(state.take(DoorKeyReply::parse(other))) << other;
    EXPECT_EQ(state.dataArray, std::vector<std::string> { "a" });
    EXPECT_EQ(state.authStatus, "1");
    // A reply with the "IOD00000" code is taken even without keys: it empties the list, and
    // mayOpen then turns false.
    EXPECT_TRUE(state.take(DoorKeyReply::parse(R"({"code":"IOD00000","body":{"projects":[]}})")));
    EXPECT_TRUE(state.dataArray.empty());
    EXPECT_FALSE(state.mayOpen());
}

TEST(DoorOpenLogTest, BodyIsOneLineOfBase64OverALineBreakAndPrettyJson)
{
    DoorOpenLog log;
    log.ownerId = "1001";
    log.key = std::string(600, 'k');
    log.openTime = "2016-3-5 9:7:2";
    log.result = "true";
    log.resultReason = "开门成功";
    // The 600-character key makes the Base64 long enough to check that it is not broken into
    // lines.
    auto body = log.body();
    EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos);
    std::string decoded;
    ASSERT_TRUE(foundation::Crypto::base64Decode(body, decoded));
    // The decoded text starts with a line break and then the JSON, so the record is parsed from
    // offset 2.
    ASSERT_TRUE(decoded.starts_with("\r\n{\n"));
    auto record = nlohmann::json::parse(decoded.substr(2));
    EXPECT_EQ(record["useTime"], "3");
    EXPECT_EQ(record["resultReason"], "开门成功");
    EXPECT_EQ(record.size(), 6u);
    // The digest is taken over the body and is 32 lowercase hex characters.
    auto digest = DoorOpenLog::digest(body);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(DoorOpenLogTest, OpenTimeHasNoZeroPadding)
{
    // With TZ set to UTC, epoch 1457168822 reads as "2016-3-5 9:7:2": month, day, hour, minute and
    // second each carry no leading zero.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int64_t epoch;
        const char* text;
    };
    const Case cases[] { { 1457168822, "2016-3-5 9:7:2" }, { 1700000000, "2023-11-14 22:13:20" }, { 0, "1970-1-1 0:0:0" } };
    for (auto& c : cases)
        EXPECT_EQ(DoorOpenLog::openTimeText(foundation::Clock::TimePoint { std::chrono::seconds { c.epoch } }), c.text);
}

TEST(DoorKeyClientDeviceTextTest, EscapesAsAUrlOfRfc2396)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    // RFC 2396's unreserved and reserved marks pass unchanged. '#', space, '%' and the excluded
    // characters are escaped, and each UTF-8 byte of a non-ASCII character becomes an uppercase
    // %XX.
    const Case cases[] {
        { "iPhone#@#iPhone#@#9.3.1#@#AB-CD", "iPhone%23@%23iPhone%23@%239.3.1%23@%23AB-CD" },
        { "a b%c/d", "a%20b%25c/d" },
        { "手机", "%E6%89%8B%E6%9C%BA" },
        { "-_.!~*'();/?:@&=+$,", "-_.!~*'();/?:@&=+$," },
        { "<>\"{}|\\^[]`", "%3C%3E%22%7B%7D%7C%5C%5E%5B%5D%60" },
    };
    for (auto& c : cases)
        EXPECT_EQ(DoorKeyClient::escapeForURL(c.text), c.escaped) << c.text;
}

namespace {

// Records each code that decodeKey reports through getKeyCheckAnswer, in the order they come.
struct ExpiryReports : eMBW_MoProtocolDelegate {
    void getKeyCheckAnswer(int code, const nlohmann::json&) override { codes.push_back(code); }
    std::vector<int> codes;
};

class DoorKeyClientTest : public DoorTabFixture { };

}

TEST_F(DoorKeyClientTest, TheServicesKeysDecodeWithTheKeyList)
{
    // These two settings feed the request's "rst", escaped and joined by "#@#", as the prefix
    // checked below shows.
    foundation::Settings::shared().set("device_model", "Phone X");
    foundation::Settings::shared().set("device_localized_model", "手机");
    std::optional<DoorKeyClient::Outcome> outcome;
    DoorKeyClient::requestDoorRight([&](const DoorKeyClient::Outcome& o) { outcome = o; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->delivered);
    auto request = server.lastRequestTo(operatorstub::DoorKeyService::kOpenDoorPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("ownerId"), "1001");
    EXPECT_EQ(request->param("version"), "1.0");
    EXPECT_TRUE(request->param("rst").value_or("").starts_with("Phone%20X%23@%23%E6%89%8B%E6%9C%BA%23@%23"));

    // The service's keys are decoded as the key list would read them. The test expects two FIDs on
    // one gate name, one reported as expiring soon and one as dropped.
    eMBW_MoProtocol list;
    auto reports = std::make_shared<ExpiryReports>();
    list.setDelegate(reports);
    std::vector<nlohmann::json> entries;
    for (auto& key : outcome->reply.keys)
        entries.push_back({ { "encryptStr", key } });
    list.decodeKey(entries);
    EXPECT_EQ(list.FIDArray(), (std::vector<std::string> { "F0010001", "F0010002" }));
    EXPECT_EQ(list.bleNameArray(), (std::vector<std::string> { "BRK-Gate-North", "BRK-Gate-North" }));
    EXPECT_EQ(reports->codes, (std::vector<int> { eMBW_MoProtocol::kExpiresSoon, eMBW_MoProtocol::kDropped }));
}

TEST_F(DoorKeyClientTest, TheOpenLogCarriesItsDigestAndTheConfiguredApiKey)
{
    // The app and the service are given the same key, and the test expects the service to record
    // the log.
    foundation::Settings::shared().set("door_log_api_key", "SITE_KEY");
    keys->setApiKey("SITE_KEY");
    DoorOpenLog log;
    log.ownerId = "1001";
    log.result = "false";
    log.resultReason = "未搜索到设备";
    DoorKeyClient::sendOpenLog(log);
    ASSERT_TRUE(logsReach(1));
    EXPECT_EQ(keys->openLogs()[0].record.at("resultReason"), "未搜索到设备");
    EXPECT_EQ(keys->openLogs()[0].record.at("ownerId"), "1001");
    auto request = server.lastRequestTo(operatorstub::DoorKeyService::kSaveLogPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("Content-Type"), "application/json");
}
