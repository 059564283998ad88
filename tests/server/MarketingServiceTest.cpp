/*
 * Tests the marketing module's two form endpoints over HTTP: validateOwner.do says whether an
 * owner is due the first-login cash coupon, and assignAppFirstLoginCashCoupon.do hands it out. The
 * fixture writes demo login and register replies naming residents 1001 and 1002, builds the
 * services from that data directory and installs them on the test server. Each helper posts a form
 * and reduces the JSON reply to its code and subCode. The tests then read the module's counters,
 * its handed-out state and its scripted replies directly.
 */
#include "server/MarketingService.h"
#include "app/XmlReader.h"
#include "server/CouponService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using operatorstub::MarketingService;

namespace {

class MarketingServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The replies are written before the services are built from dataDir, so 1001 (login) and
        // 1002 (register) are known owners, while any other id such as 9999 is refused.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/login.xml", "<root><list><userId>1001</userId></list></root>");
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/register.xml", "<root><userId>1002</userId></root>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        OperatorTest::SetUp();
        services->install(server);
    }

    MarketingService& service() { return services->module<MarketingService>(); }

    // The defaults appType 40 and version 1.0 are the accepted values: 41 or 2.0 get code 2,
    // subCode 1 in the refusal test.
    static std::string form(const std::string& ownerId, const std::string& appType = "40",
        const std::string& version = "1.0")
    {
        return "ownerId=" + ownerId + "&projectId=7&appType=" + appType + "&version=" + version
            + "&rst=Phone%2523%2540%25231.0";
    }

    std::pair<std::string, std::string> post(const std::string& path, const std::string& body)
    {
        // The body is sent as given, so callers pass already-encoded text such as the rst field.
        auto reply = client->Post(path, body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        // With no reply the pair is empty, which fails every Answer comparison. A body that is not
        // JSON makes parse throw.
        if (!reply)
            return {};
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json;charset=UTF-8");
        auto json = nlohmann::json::parse(reply->body);
        return { json.at("code").get<std::string>(), json.at("subCode").get<std::string>() };
    }

    std::pair<std::string, std::string> check(const std::string& body)
    {
        return post("/appmarketactive/appcashcoupon/validateOwner.do?", body);
    }

    std::pair<std::string, std::string> handOut(const std::string& body)
    {
        return post("/appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do", body);
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

using Answer = std::pair<std::string, std::string>;

}

TEST_F(MarketingServiceTest, EachDemoResidentIsDueOneCouponAndGetsItOnce)
{
    // 0/10 means due, 0/0 handed out now, 0/20 handed out before. Checking twice changes nothing.
    // The counters come to 4 checks (three for 1001, one for 1002) and 2 hand-outs.
    EXPECT_EQ(check(form("1001")), Answer("0", "10"));
    EXPECT_EQ(check(form("1001")), Answer("0", "10"));
    EXPECT_EQ(handOut(form("1001")), Answer("0", "0"));
    EXPECT_TRUE(service().handedOut("1001"));
    EXPECT_EQ(check(form("1001")), Answer("0", "20"));
    EXPECT_EQ(handOut(form("1001")), Answer("0", "20"));
    // Another resident of the demo replies is not touched.
    EXPECT_FALSE(service().handedOut("1002"));
    EXPECT_EQ(check(form("1002")), Answer("0", "10"));
    EXPECT_EQ(service().checks(), 4u);
    EXPECT_EQ(service().handOuts(), 2u);
}

TEST_F(MarketingServiceTest, UnknownOwnersAndWrongParametersAreRefused)
{
    struct Case {
        std::string body;
        Answer expected;
    };
    // An empty, unknown or missing owner gives 1/1 even with good parameters. A known owner with a
    // wrong or missing appType or version gives 2/1, and both endpoints answer alike.
    const Case cases[] {
        { form(""), { "1", "1" } },
        { form("9999"), { "1", "1" } },
        { "projectId=7&appType=40&version=1.0", { "1", "1" } },
        { form("1001", "41"), { "2", "1" } },
        { form("1001", "40", "2.0"), { "2", "1" } },
        { "ownerId=1001&projectId=7", { "2", "1" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(check(c.body), c.expected);
        EXPECT_EQ(handOut(c.body), c.expected);
    }
    // None of the refused hand-outs marked 1001 or the empty owner as served.
    EXPECT_FALSE(service().handedOut("1001"));
    EXPECT_FALSE(service().handedOut(""));
}

TEST_F(MarketingServiceTest, ConcurrentHandOutsGiveTheCouponOnce)
{
    constexpr int kClients { 8 };
    std::vector<Answer> answers(kClients);
    std::vector<std::thread> threads;
    for (int i { 0 }; i < kClients; ++i) {
        // Each thread has its own client so the eight posts really overlap. Each writes only its
        // own slot, so answers needs no lock.
        threads.emplace_back([&, i] {
            auto own = makeClient();
            auto reply = own->Post("/appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do", form("1001"),
                "application/x-www-form-urlencoded");
            if (reply) {
                auto json = nlohmann::json::parse(reply->body);
                answers[static_cast<size_t>(i)] = { json["code"], json["subCode"] };
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Exactly one winner. A thread with no reply leaves an empty pair and breaks the second count.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), Answer("0", "0")), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), Answer("0", "20")), kClients - 1);
}

TEST_F(MarketingServiceTest, AScriptedBodyReplacesOneOperationUntilCleared)
{
    service().scriptReply(MarketingService::kCheckPath, R"({"code":0,"subCode":10})");
    // The raw body is read because the scripted reply carries numbers, not strings, and the check
    // helper would fail to read them.
    auto reply = client->Post("/appmarketactive/appcashcoupon/validateOwner.do?", form("1001"),
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, R"({"code":0,"subCode":10})");
    // The script replaces only the check operation; the hand-out still runs, so once the script is
    // cleared the check reports 0/20.
    EXPECT_EQ(handOut(form("1001")), Answer("0", "0"));
    service().scriptReply(MarketingService::kCheckPath, std::nullopt);
    EXPECT_EQ(check(form("1001")), Answer("0", "20"));
}

// A hand-out that answers "发放成功" gives the resident the cash coupon: "我的优惠券" lists it among the usable
// ones, and an order's pricing takes its 10 yuan off. Asked again, or for another resident, it gives no more.
TEST_F(MarketingServiceTest, AHandOutGivesTheCashCouponThatMyCouponsLists)
{
    auto usable = [&](const std::string& userId) {
        auto reply = client->Get("/kvtapp/rest/goodsModuleInfo/checkCouponsListForUser?type=1&userId=" + userId
            + "&pageNum=1&perSize=20");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? XmlReader::getArrayFromXML(reply->body, "result") : RecordList {};
    };
    ASSERT_TRUE(usable("1001").empty());

    auto reply = client->Post(
        "/appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do", form("1001"), "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->body).at("msg"), "发放成功");
    auto listed = usable("1001");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["ticketstype"], "1") << "a cash coupon";
    EXPECT_EQ(listed[0]["preferentialPrice"], "10");
    EXPECT_EQ(listed[0]["state"], "1");
    EXPECT_FALSE(listed[0]["endDate"].empty());
    auto& coupons = services->module<operatorstub::CouponService>();
    // An order of 3000 cents from seller S1, one line of G1 at 3000 × 1. The 10-yuan coupon's
    // share is 1000 cents.
    auto shares = coupons.goodsOrderShares("1001", { listed[0]["cpId"] }, { "S1", { { "G1", 3000, 1 } }, 3000, 0 });
    ASSERT_TRUE(shares);
    EXPECT_EQ(*shares, std::vector<int64_t> { 1000 }) << "it takes 10.00 off an order of any seller";

    EXPECT_EQ(handOut(form("1001")), Answer("0", "20"));
    EXPECT_EQ(usable("1001").size(), 1u) << "one coupon however often it is asked";
    EXPECT_EQ(handOut(form("9999")), Answer("1", "1"));
    EXPECT_TRUE(usable("9999").empty());
    EXPECT_TRUE(usable("1002").empty());
}
