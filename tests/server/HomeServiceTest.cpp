/*
 * Tests the home module's HTTP answers over a seed written into the test's data directory: the
 * slides, work slides and sellers of one project, and the paged notices. The fixture writes
 * home.xml first, builds the HomeService over that directory, runs the base set-up and then
 * installs the module's routes on the shared server. A second, separate test builds the module
 * over the demo data beside this source file and fetches every picture a demo notice names under
 * /kvtapp/.
 */
#include "server/HomeService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds one notice whose msgId is "M" followed by n, so notice(3) carries M3; the title element
// is named "titlel" exactly as written here.
std::string notice(int n)
{
    return "<notice><msgId>M" + std::to_string(n) + "</msgId><titlel>【通知】第" + std::to_string(n)
        + "条</titlel></notice>";
}

// The home module over a seed of two projects, asked as the home page asks.
class HomeServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // Twenty-five notices give the paging cases a full first page of 20, a short second page
        // of 5 and an empty third page.
        std::string notices;
        for (int n = 1; n <= 25; ++n)
            notices += notice(n);
        // Project 7 gets two slides, one work slide, one seller and all the notices; project 8
        // gets one seller and no notices. The & in the url and in the seller name is written as
        // &amp; so the seed stays well-formed XML.
        writeFile(dataDir / "seed" / "home.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><home>"
            "<project><projectId>7</projectId>"
            "<slide><picPath>slides/a.jpg</picPath><relatetype>7</relatetype><gmId>G1</gmId></slide>"
            "<slide><picPath>slides/b.jpg</picPath><relatetype>9</relatetype><url>http://x/?a=1&amp;b=2</url></slide>"
            "<workSlide><picPath>slides/limit.jpg</picPath><relatetype>3</relatetype></workSlide>"
            "<seller><businessId>S1</businessId><businessName>邻家&amp;生鲜</businessName><label>a|b</label></seller>"
            + notices + "</project>"
            "<project><projectId>8</projectId><seller><businessId>S8</businessId></seller></project>"
            "</home>");
        // Built over dataDir only once home.xml is in place.
        home = std::make_unique<operatorstub::HomeService>(dataDir);
        OperatorTest::SetUp();
        home->install(server);
    }

    // Records a failure when there is no reply or its status is not 200. With no reply it returns
    // an empty body, so each later find() check in the caller fails rather than crashing.
    std::string get(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/kvtapp/rest/" + pathAndQuery);
        EXPECT_TRUE(reply);
        if (!reply)
            return "";
        EXPECT_EQ(reply->status, 200);
        return reply->body;
    }

    // Counts occurrences even when they overlap, because each search restarts one character past
    // the last hit: count("aaa", "aa") is 2. The tests only count opening tags, which cannot
    // overlap.
    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n { 0 };
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    std::unique_ptr<operatorstub::HomeService> home;
};

TEST_F(HomeServiceTest, AnswersEachListOfTheAskedProjectOnly)
{
    auto slides = get("goodsSlideInfo/slideList?projectId=7");
    EXPECT_EQ(count(slides, "<slide>"), 2u) << slides;
    EXPECT_LT(slides.find("slides/a.jpg"), slides.find("slides/b.jpg")) << "in the seed's order";
    // The &amp; of the seed must still be escaped in the reply, not decoded to a bare &.
    EXPECT_NE(slides.find("http://x/?a=1&amp;b=2"), std::string::npos) << "texts stay escaped";

    auto work = get("goodsSlideInfo/getSlideListByWork?projectId=7");
    EXPECT_EQ(count(work, "<slide>"), 1u);
    EXPECT_NE(work.find("<relatetype>3</relatetype>"), std::string::npos);

    auto sellers = get("crmManageSellerInfo/manageSellerList?projectId=7");
    EXPECT_EQ(count(sellers, "<crmManageSeller>"), 1u);
    EXPECT_NE(sellers.find("邻家&amp;生鲜"), std::string::npos);
    EXPECT_NE(get("crmManageSellerInfo/manageSellerList?projectId=8").find("S8"), std::string::npos);

    // An unknown project, a missing projectId and a projectId followed by an encoded quote (%27)
    // each still get an empty <list> and no rows.
    for (auto query : { "goodsSlideInfo/slideList?projectId=99", "goodsSlideInfo/slideList",
             "crmManageSellerInfo/manageSellerList?projectId=7%27" }) {
        auto body = get(query);
        EXPECT_NE(body.find("<list>"), std::string::npos) << query;
        EXPECT_EQ(body.find("<slide>"), std::string::npos) << query;
        EXPECT_EQ(body.find("<crmManageSeller>"), std::string::npos) << query;
    }
}

TEST_F(HomeServiceTest, PagesTheNoticesByNumberAndSize)
{
    struct Case {
        std::string query;
        size_t rows;
        std::string first;
    };
    // Page 2 of 20 starts at M21 and holds notices 21 to 25; no paging parameters act as page 1 of
    // 20. A page of zero, a negative, non-numeric or oversized page number, and a size of zero or
    // with trailing letters each give no rows. A size of 100000 returns all 25.
    const Case cases[] {
        { "pageNum=1&perSize=20", 20, "M1<" },
        { "pageNum=2&perSize=20", 5, "M21<" },
        { "pageNum=3&perSize=20", 0, "" },
        { "pageNum=2&perSize=10", 10, "M11<" },
        { "", 20, "M1<" },
        { "pageNum=0&perSize=20", 0, "" },
        { "pageNum=-1&perSize=20", 0, "" },
        { "pageNum=abc&perSize=20", 0, "" },
        { "pageNum=1&perSize=0", 0, "" },
        { "pageNum=1&perSize=1x", 0, "" },
        { "pageNum=99999999999&perSize=20", 0, "" },
        { "pageNum=1&perSize=100000", 25, "M1<" },
    };
    for (auto& c : cases) {
        auto body = get("goodsModuleInfo/getMsgPushDetail?projectId=7&userId=1001&toModule=1&" + c.query);
        // The first match of the bare prefix must be the exact opening tag, so no element with
        // attributes or a longer name comes before it.
        EXPECT_EQ(body.find("<msgPushBeans>"), body.find("<msgPushBeans")) << c.query;
        EXPECT_NE(body.find("<msgPushBeans>"), std::string::npos) << c.query;
        EXPECT_EQ(count(body, "<msgPush>"), c.rows) << c.query;
        if (!c.first.empty()) {
            auto firstRow = body.find("<msgPush>");
            // The expected id ends in "<", so "M1<" does not match M10 to M19; it must lie before
            // the end of the first row.
            EXPECT_LT(body.find(c.first), body.find("</msgPush>", firstRow)) << c.query;
        }
    }
    // Project 8 has no notices, so even its first page is empty.
    EXPECT_EQ(count(get("goodsModuleInfo/getMsgPushDetail?projectId=8&pageNum=1&perSize=20"), "<msgPush>"), 0u);
}

}

namespace {

// The notices of the demo data name their pictures relative to the web-app base; each is served there,
// so no card shows the broken-picture placeholder.
TEST(HomeDemoNotices, EveryPictureANoticeNamesIsServed)
{
    // Found relative to this source file, so the test does not depend on the working directory.
    const auto demo = std::filesystem::path(__FILE__).parent_path() / "../../server/demo";
    operatorstub::HomeService home(demo);
    operatorstub::StandInServer server;
    // The server is pointed at the same demo directory the module reads.
    server.setDataDirectory(demo);
    home.install(server);
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    size_t pictures = 0;
    for (auto& projectId : { "7", "8" }) {
        for (auto& notice : home.project(projectId).notices) {
            // Notices without a picture key, or with an empty one, are skipped.
            auto path = notice.count("picture") ? notice.at("picture") : "";
            if (path.empty())
                continue;
            ++pictures;
            auto reply = client.Get("/kvtapp/" + path);
            ASSERT_TRUE(reply) << path;
            EXPECT_EQ(reply->status, 200) << path;
            EXPECT_EQ(reply->get_header_value("Content-Type"), "image/jpeg") << path;
        }
    }
    // At least one picture must have been fetched, so the loop cannot pass by checking nothing.
    EXPECT_GE(pictures, 1u);
    server.stop();
}

}
