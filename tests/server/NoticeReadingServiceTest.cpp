/*
 * Checks the notice and web-page routes of the operator stub over HTTP against a seeded home.xml
 * holding project 7 with three unread notices and two pictures. SetUp writes the seed, builds
 * HomeService from it and installs both services once the base setup has run. Each test then sends
 * requests through get, reads results from the reply body and counts unread marks per resident
 * with unread. Payment pages take their resident from the User-Agent, which residentOf parses.
 */
#include "server/ChargeRecordService.h"
#include "server/HomeService.h"
#include "server/OperatorWebPagesService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The notice pages, the read marks and the hub's pictures of the home module, and the framed web pages.
class NoticeReadingServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // Builds notices M1 to M3, each marked 未读, with a title holding escaped markup so the
        // page's title escaping can be checked.
        std::string notices;
        for (int n = 1; n <= 3; ++n) {
            notices += "<notice><msgId>M" + std::to_string(n) + "</msgId><newsRead>未读</newsRead><titlel>【通知】第"
                + std::to_string(n) + "条 &lt;b&gt;</titlel><content>内容" + std::to_string(n) + "</content></notice>";
        }
        // The seed must exist before HomeService is constructed from dataDir on the next line.
        writeFile(dataDir / "seed" / "home.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><home><project><projectId>7</projectId>" + notices
                + "<setting><picPath>s/2.jpg</picPath></setting><setting><picPath>s/1.jpg</picPath></setting>"
                  "</project></home>");
        home = std::make_unique<operatorstub::HomeService>(dataDir);
        OperatorTest::SetUp();
        // Installing needs the server, so it follows the base SetUp.
        home->install(server);
        pages.install(server);
    }

    httplib::Result get(const std::string& pathAndQuery, const std::string& agent = "")
    {
        httplib::Headers headers;
        if (!agent.empty())
            headers.emplace("User-Agent", agent);
        return client->Get(pathAndQuery, headers);
    }

    // Counts the 未读 marks in the resident's notice list, so with the seed a resident who has read
    // nothing gets 3.
    size_t unread(const std::string& userId)
    {
        auto reply = get("/kvtapp/rest/goodsModuleInfo/getMsgPushDetail?projectId=7&userId=" + userId);
        size_t n { 0 };
        // Searching again from at + 1 finds each mark once and cannot loop on the same match.
        for (auto at = reply->body.find("未读"); at != std::string::npos; at = reply->body.find("未读", at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<operatorstub::HomeService> home;
    // Declared before pages, so charges is built first; pages keeps it.
    operatorstub::ChargeRecordService charges { dataDir };
    operatorstub::OperatorWebPagesService pages { dataDir, charges };
};

TEST_F(NoticeReadingServiceTest, OpeningANoticeReadsItForThatResidentOnly)
{
    auto reply = get("/kvtapp/property_GbSlideInfo_showDetailsClientPage.do?userId=u1&newsId=M2");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("<title>【通知】第2条 &lt;b&gt;</title>"), std::string::npos) << reply->body;
    EXPECT_NE(reply->body.find("内容2"), std::string::npos);
    // Reading M2 as u1 leaves u1 with 2 unread and u2 with all 3, so read marks are kept per
    // resident.
    EXPECT_EQ(unread("u1"), 2u);
    EXPECT_EQ(unread("u2"), 3u);
    EXPECT_TRUE(home->hasRead("u1", "M2"));

    // The encoded id decodes to M2&userId=u2, a single newsId that matches no notice; u2's
    // unchanged count shows it was not split into a second userId.
    auto missing = get("/kvtapp/property_GbSlideInfo_showDetailsClientPage.do?userId=u1&newsId=M2%26userId%3Du2");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 200) << "a page of its own";
    EXPECT_NE(missing->body.find("这条通知不存在或已撤回"), std::string::npos) << "an escaped id names no notice";
    EXPECT_EQ(unread("u2"), 3u);
}

TEST_F(NoticeReadingServiceTest, MarkAllReadCoversTheProjectForTheResident)
{
    // With onekeyRead=yes and a projectId, every notice of project 7 is marked read for u1 alone.
    auto reply = get("/kvtapp/property_GbSlideInfo_showDetailsClientPage.do?userId=u1&projectId=7&onekeyRead=yes");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->body.find("<result>1</result>"), std::string::npos);
    EXPECT_EQ(unread("u1"), 0u);
    EXPECT_EQ(unread("u2"), 3u);
}

TEST_F(NoticeReadingServiceTest, TheHubsPicturesComeInTheirOrder)
{
    auto reply = get("/kvtapp/rest/projectSettingInfo/projectSettingList?projectId=7");
    ASSERT_TRUE(reply);
    auto first = reply->body.find("<tbgProjectSetting>");
    // Pictures keep their file order, so s/2.jpg comes before s/1.jpg.
    EXPECT_LT(reply->body.find("s/2.jpg"), reply->body.find("s/1.jpg"));
    EXPECT_NE(first, std::string::npos);
    // Project 9 has no settings, so no tbgProjectSetting element appears.
    auto none = get("/kvtapp/rest/projectSettingInfo/projectSettingList?projectId=9");
    EXPECT_EQ(none->body.find("tbgProjectSetting"), std::string::npos);
}

TEST_F(NoticeReadingServiceTest, PaymentPagesServeTheAppsResidentAtTheAddressesTheAppBuilds)
{
    // residentOf reads this as user 1001 in project 7.
    const std::string agent = "Mozilla/5.0;kvtios(1001,7)";
    // The doubled slash matches the path the app builds, and the page still answers.
    auto index = get("/kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do", agent);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_NE(index->body.find("您还没有可缴费的房屋"), std::string::npos) << "no house in the charge system";
    EXPECT_NE(index->body.find("/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp"), std::string::npos);

    auto orders = get("/kvtapp/page/tazu/propertyPayment_Payment_orderListClientPage.do", agent);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->status, 200);

    auto browser = get("/kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do", "Mozilla/5.0");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->status, 403) << "without the app's agent the page knows nobody";

    struct Case {
        std::string agent;
        std::optional<std::pair<std::string, std::string>> resident;
    };
    // Text inside kvtios( ) splits at the comma into user and project, and an empty user is kept.
    // A missing ) or reversed parentheses give no resident.
    const Case cases[] {
        { "A;kvtios(u,p)", std::make_pair("u", "p") },
        { "A;kvtios(,p)", std::make_pair("", "p") },
        { "A;kvtios(u", std::nullopt },
        { "A;kvtios)u,(", std::nullopt },
        { "A", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(operatorstub::OperatorWebPagesService::residentOf(c.agent), c.resident) << c.agent;
}

}
