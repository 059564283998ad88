/*
 * Tests the door-key module behind the open-door and log-saving endpoints: keys for residents,
 * refusal codes, scripted replies, and which logs are kept. The fixture writes a login file
 * listing user 1001 before building the service over the same directory, injects a clock that
 * reads the now member, then installs the service, so tests move now to see expiry dates follow.
 * Local helpers undo the key encoding and build the base64 body and lowercase hex MD5 sent to the
 * log endpoint. A last test runs the demo data through OperatorServices.
 */
#include "server/DoorKeyService.h"
#include "server/AddressBookService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <chrono>

using operatorstub::DoorKeyService;
using namespace std::chrono_literals;

namespace {

// The key list's reading of a key string: UTF-8 characters, each minus its pad character.
nlohmann::json decodeKey(const std::string& key)
{
    // Only one- and two-byte UTF-8 sequences are decoded: a lead byte of 0x80 or above keeps its
    // low five bits and takes the next byte's low six, so 0xC3 0xA9 gives (0x03 << 6) | 0x29 =
    // 0xE9.
    std::vector<uint32_t> codes;
    for (size_t i { 0 }; i < key.size(); ++i) {
        auto c = static_cast<unsigned char>(key[i]);
        if (c < 0x80) {
            codes.push_back(c);
        } else {
            codes.push_back(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(key[i + 1]) & 0x3Fu));
            ++i;
        }
    }
    // The last code point is a single hex digit n, the number of pad code points standing just
    // before it; the body is everything ahead of those pads.
    size_t n = std::stoul(std::string(1, static_cast<char>(codes.back())), nullptr, 16);
    size_t bodyLength = codes.size() - n - 1;
    std::string text;
    for (size_t i { 0 }; i < bodyLength; ++i)
        text.push_back(static_cast<char>((codes[i] - codes[bodyLength + i % n]) & 0xFF));
    return nlohmann::json::parse(text);
}

std::string base64(const std::string& bytes)
{
    // Four characters for each started group of three bytes, so 5 bytes give (5 + 2) / 3 = 2
    // groups and 8 characters, padding included; EVP_EncodeBlock adds no line breaks.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<int>(bytes.size()));
    return out;
}

// Lowercase hex of the MD5 digest, two characters a byte, 32 in all.
std::string md5(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length { 0 };
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string out;
    for (unsigned int i { 0 }; i < length; ++i) {
        static constexpr char hex[] = "0123456789abcdef";
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

class DoorKeyServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        service = std::make_unique<DoorKeyService>(dataDir);
        // The clock reads now at every call, so changing now changes the dates later replies are
        // built from.
        service->setNow([this] { return now; });
        OperatorTest::SetUp();
        service->install(server);
    }

    nlohmann::json askDoor(const std::string& ownerId)
    {
        // The rst value is encoded twice: one form decoding leaves "Phone%23%40%23", unlike
        // saveLog's single encoding.
        auto reply = client->Post("/opendoormidface/owner/opendoor.do?",
            "ownerId=" + ownerId + "&version=1.0&rst=Phone%2523%2540%2523", "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return nlohmann::json::parse(reply->body);
    }

    int saveLog(const std::string& body, const std::string& digest, const std::string& apiKey = "QRV_MTX")
    {
        httplib::Headers headers { { "api-key", apiKey } };
        auto reply = client->Post(
            "/opendoormidface/owner/savelog.do?version=1.0&md5=" + digest + "&rst=Phone%23%40%23", headers, body,
            "application/json");
        // 0 stands for no reply at all.
        return reply ? reply->status : 0;
    }

    // Only offsets from this starting point matter to the tests.
    DoorKeyService::Clock::time_point now { std::chrono::seconds { 1'700'000'000 } };
    std::unique_ptr<DoorKeyService> service;
};

}

TEST_F(DoorKeyServiceTest, DemoResidentGetsThreeKeysWhoseExpiryFollowsTheRequestTime)
{
    auto reply = askDoor("1001");
    ASSERT_EQ(reply["code"], "IOD00000");
    EXPECT_EQ(reply["body"]["authStatus"], "1");
    auto& keys = reply["body"]["projects"][0]["keys"];
    ASSERT_EQ(keys.size(), 3u);
    auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    struct Expected {
        const char* name;
        const char* fid;
        int64_t offsetMs;
    };
    // Offsets in milliseconds from the request time, 86'400'000 being one day: a year and five
    // days ahead, and one day past for the third key.
    const Expected expected[] { { "BRK-Gate-North", "F0010001", 365LL * 86'400'000 },
        { "BRK-Gate-North", "F0010002", 5LL * 86'400'000 }, { "BRK-Gate-East", "F0020001", -86'400'000LL } };
    for (size_t i { 0 }; i < 3; ++i) {
        auto record = decodeKey(keys[i]["key"].get<std::string>());
        EXPECT_EQ(record["bluetoochName"], expected[i].name);
        EXPECT_EQ(record["FID"], expected[i].fid);
        EXPECT_EQ(record["effecDate"].get<int64_t>(), nowMs + expected[i].offsetMs);
    }

    // nowMs keeps the first request's time, so six days past it is five days past the new one: the
    // expiry moves with each request.
    now += 24h;
    auto later = decodeKey(askDoor("1001")["body"]["projects"][0]["keys"][1]["key"].get<std::string>());
    EXPECT_EQ(later["effecDate"].get<int64_t>(), nowMs + 6LL * 86'400'000);
}

TEST_F(DoorKeyServiceTest, EmptyOrUnknownOwnersAreRefusedAndCodesAreScriptable)
{
    EXPECT_EQ(askDoor("")["code"], "IODB0002");
    EXPECT_EQ(askDoor("9999")["code"], "IODB0002");
    // A scripted reply answers every request until it is cleared with nullopt; doorRequests counts
    // all four requests, refused and scripted ones too.
    service->scriptReply(DoorKeyService::codeReply("IOD0020"));
    EXPECT_EQ(askDoor("1001")["code"], "IOD0020");
    service->scriptReply(std::nullopt);
    EXPECT_EQ(askDoor("1001")["code"], "IOD00000");
    EXPECT_EQ(service->doorRequests(), 4u);
}

TEST_F(DoorKeyServiceTest, KeepsOnlyLogsWithTheRightKeyDigestAndRecord)
{
    auto record = nlohmann::json { { "ownerId", "1001" }, { "useTime", "3" }, { "key", "" }, { "openTime", "" },
        { "result", "false" }, { "resultReason", "开门失败" } };
    // The accepted body is base64 of a CRLF followed by the pretty-printed record; the last case
    // drops the CRLF and is refused.
    auto body = base64("\r\n" + record.dump(2));
    struct Case {
        const char* what;
        std::string body;
        std::string digest;
        std::string apiKey;
        int status;
    };
    const Case cases[] {
        { "good", body, md5(body), "QRV_MTX", 200 },
        { "upper-case digest", body, "X" + md5(body).substr(1), "QRV_MTX", 400 },
        { "other body", body, md5(body + "A"), "QRV_MTX", 400 },
        { "wrong api key", body, md5(body), "OTHER", 400 },
        { "not base64", "not base64!", md5("not base64!"), "QRV_MTX", 400 },
        { "no line break first", base64(record.dump()), md5(base64(record.dump())), "QRV_MTX", 400 },
    };
    for (auto& c : cases)
        EXPECT_EQ(saveLog(c.body, c.digest, c.apiKey), c.status) << c.what;
    // Only the first case is kept, with rst stored decoded as "Phone#@#"; the five others are
    // counted as refused.
    auto logs = service->openLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].record.at("resultReason"), "开门失败");
    EXPECT_EQ(logs[0].rst, "Phone#@#");
    EXPECT_EQ(service->refusedLogs(), 5u);
}

// Door keys follow the houses: only an authenticated house opens doors, and only those of its estate.
TEST_F(DoorKeyServiceTest, KeysGoToResidentsWithAnAuthenticatedHouseOfTheEstate)
{
    // Both users are registered, and 1100 gets the demo grants directly, so its refusal below
    // comes from having no house.
    writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
        "<root><list><userId>1001</userId></list><list><userId>1100</userId></list></root>");
    service->setGrants("1100", DoorKeyService::demoGrants());
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> houses; // estate and authen of each house of 1001
        const char* ownerId;
        const char* code;
        size_t keys;
    };
    const Case cases[] {
        { "authenticated", { { "阳光花园", "1" } }, "1001", "IOD00000", 3 },
        { "one of several", { { "阳光花园", "2" }, { "阳光花园", "1" } }, "1001", "IOD00000", 3 },
        { "pending", { { "阳光花园", "2" } }, "1001", "IODB0002", 0 },
        { "refused", { { "阳光花园", "3" } }, "1001", "IODB0002", 0 },
        { "no house", {}, "1001", "IODB0002", 0 },
        { "another resident's house", { { "阳光花园", "1" } }, "1100", "IODB0002", 0 },
        { "an estate without doors", { { "西湖印象", "1" } }, "1001", "IOD0020", 0 },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::string list = "<list>";
        int n { 0 };
        for (auto [estate, authen] : each.houses) {
            auto id = std::to_string(++n);
            list += "<buildingLocation><relateId>r" + id + "</relateId><projectName>" + estate
                + "</projectName><buildingId>b" + id + "</buildingId><authen>" + authen
                + "</authen></buildingLocation>";
        }
        // Each case rewrites the houses file and builds a fresh address book from it, so a case
        // sees only its own houses; the houses written count as 1001's.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/getBuildLocation.xml", list + "</list>");
        operatorstub::AddressBookService book(dataDir);
        service->setHouses(book);
        auto reply = askDoor(each.ownerId);
        EXPECT_EQ(reply["code"], each.code);
        size_t keys { 0 };
        // Keys are counted only on success, and every project must be the estate with doors.
        if (reply["code"] == "IOD00000") {
            for (auto& project : reply["body"]["projects"]) {
                EXPECT_EQ(project["projectName"], "阳光花园");
                keys += project["keys"].size();
            }
        }
        EXPECT_EQ(keys, each.keys);
    }
}

// The demo as it runs: the demo resident's authenticated house opens the doors, the test account has none.
TEST(DemoDoorKeys, OnlyTheHousedResidentGetsKeys)
{
    testsupport::TestHome home;
    operatorstub::StandInServer server;
    operatorstub::OperatorServices services(std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
    services.install(server);
    // Uploads go under the test's own home rather than the demo folder.
    server.setUploadDirectory(home.path() / "uploads");
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    for (auto [ownerId, code] : { std::pair { "1001", "IOD00000" }, std::pair { "1100", "IODB0002" } }) {
        auto reply = client.Post("/opendoormidface/owner/opendoor.do?",
            "ownerId=" + std::string(ownerId) + "&version=1.0&rst=Phone%2523%2540%2523",
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply);
        EXPECT_EQ(nlohmann::json::parse(reply->body)["code"], code) << ownerId;
    }
    server.stop();
}
