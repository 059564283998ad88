/*
 * Tests the seller HTTP module end to end. SetUp writes seed XML for the home data, the owners and
 * the seller reviews into dataDir, then builds a HomeService and a BusinessService over that
 * directory. The base fixture's SetUp runs next, and then both modules install their routes on its
 * server. Each test reaches the server through the fixture's client under the /kvtapp prefix and
 * checks XML bodies by counting substrings. Stored evaluations are read back directly through
 * reviewsOf.
 */
#include "server/BusinessService.h"
#include "server/HomeService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the matches of part in text, restarting the search one character past each match so that
// overlapping matches count too; for example "aaa" holds "aa" twice.
size_t count(const std::string& text, const std::string& part)
{
    size_t n { 0 };
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The seller module over two projects' sellers, one resident and three evaluations of S1.
class BusinessServiceTest : public OperatorTest {
protected:
    // The seed files must be on disk before the services are built over dataDir. install takes the
    // base fixture's server, so it runs after OperatorTest::SetUp. The three seeded evaluations
    // get scores n+2, that is 3, 4 and 5, and descriptions d1 to d3. Seller S1 belongs to project
    // 7 and carries a seeded score of 2.0 and a review count of 99.
    void SetUp() override
    {
        writeFile(dataDir / "seed" / "home.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><home>"
            "<project><projectId>7</projectId><seller><businessId>S1</businessId><businessName>邻家&amp;生鲜</businessName>"
            "<description>seller/S1.html</description><score>2.0</score><reviewNumber>99</reviewNumber></seller></project>"
            "<project><projectId>8</projectId><seller><businessId>S8</businessId></seller></project></home>");
        writeFile(dataDir / "seed" / "owners.xml",
            "<owners><ownerInfo><userId>1001</userId><ownerName>李雷</ownerName></ownerInfo></owners>");
        std::string reviews;
        for (int n = 1; n <= 3; ++n)
            reviews += "<crmReview><submitName>R" + std::to_string(n) + "</submitName><score>" + std::to_string(n + 2)
                + "</score><desc>d" + std::to_string(n) + "</desc></crmReview>";
        writeFile(dataDir / "seed" / "seller-reviews.xml",
            "<sellerReviews><seller><businessId>S1</businessId>" + reviews + "</seller></sellerReviews>");
        homeModule = std::make_unique<operatorstub::HomeService>(dataDir);
        business = std::make_unique<operatorstub::BusinessService>(dataDir, *homeModule);
        OperatorTest::SetUp();
        homeModule->install(server);
        business->install(server);
    }

    // A missing reply fails the expectation and yields an empty body, so the caller's substring
    // counts see zero instead of dereferencing a null reply.
    std::string get(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/kvtapp/" + pathAndQuery);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    // The form is posted url-encoded as given, so non-ASCII values must already be
    // percent-encoded, as the desc of the accepted upload is.
    std::string upload(const std::string& form)
    {
        auto reply = client->Post(
            "/kvtapp/rest/crmManageSellerInfo/uploadSellerReview", form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    std::unique_ptr<operatorstub::HomeService> homeModule;
    std::unique_ptr<operatorstub::BusinessService> business;
};

// The reviewNumber and score come from the three stored evaluations rather than the seeded 99 and
// 2.0: there are 3 of them, and the mean of 3, 4 and 5 is 4.0. The name stays entity-escaped in
// the body. A seller asked under the other project, or an empty or missing sellerId, yields no
// seller element at all.
TEST_F(BusinessServiceTest, DetailAnswersTheProjectsSellerWithItsEvaluationsCounted)
{
    auto body = get("rest/crmManageSellerInfo/getSellerDetail?sellerId=S1&projectId=7");
    EXPECT_EQ(count(body, "<crmManageSeller>"), 1u);
    EXPECT_NE(body.find("<reviewNumber>3</reviewNumber>"), std::string::npos);
    EXPECT_NE(body.find("<score>4.0</score>"), std::string::npos);
    EXPECT_NE(body.find("邻家&amp;生鲜"), std::string::npos);
    for (auto query : { "sellerId=S1&projectId=8", "sellerId=S8&projectId=7", "sellerId=&projectId=7", "projectId=7" })
        EXPECT_EQ(count(get(std::string("rest/crmManageSellerInfo/getSellerDetail?") + query), "<crmManageSeller>"), 0u)
            << query;
}

// With three evaluations and perSize 2, page 1 holds 2, page 2 holds 1 and page 3 none. Without
// perSize, page 1 holds all three. A page of 0, a non-numeric page, a perSize of 101 or a missing
// pageNum each give no rows. With perSize 1, page 1 holds d1, the first evaluation in the seed
// file.
TEST_F(BusinessServiceTest, ReviewsArePagedNewestFirst)
{
    struct Case {
        std::string query;
        size_t rows;
    };
    for (auto& [query, rows] : std::vector<Case> { { "pageNum=1&perSize=2", 2 }, { "pageNum=2&perSize=2", 1 },
             { "pageNum=3&perSize=2", 0 }, { "pageNum=1", 3 }, { "pageNum=0&perSize=2", 0 },
             { "pageNum=x&perSize=2", 0 }, { "pageNum=1&perSize=101", 0 }, { "perSize=2", 0 } }) {
        EXPECT_EQ(count(get("rest/crmManageSellerInfo/getSellerReviews?sellerId=S1&" + query), "<crmReview>"), rows)
            << query;
    }
    auto first = get("rest/crmManageSellerInfo/getSellerReviews?sellerId=S1&pageNum=1&perSize=1");
    EXPECT_NE(first.find("<desc>d1</desc>"), std::string::npos);
}

// Every refused form answers result 0. The refusals cover an empty or unknown user, an unknown
// seller, an empty desc, a score outside 0 to 5, and a perConsumption that is malformed, empty or
// absent. An accepted upload stores the owner's name from owners.xml as submitName and the decoded
// desc.
TEST_F(BusinessServiceTest, UploadKeepsAKnownResidentsEvaluationAndRefusesTheRest)
{
    struct Case {
        std::string form;
        std::string result;
    };
    for (auto& [form, result] : std::vector<Case> { { "userId=&sellerId=S1&desc=x&score=3&perConsumption=10", "0" },
             { "userId=9999&sellerId=S1&desc=x&score=3&perConsumption=10", "0" },
             { "userId=1001&sellerId=NOPE&desc=x&score=3&perConsumption=10", "0" },
             { "userId=1001&sellerId=S1&desc=&score=3&perConsumption=10", "0" },
             { "userId=1001&sellerId=S1&desc=x&score=6&perConsumption=10", "0" },
             { "userId=1001&sellerId=S1&desc=x&score=-1&perConsumption=10", "0" },
             // The spend per person is an amount: digits, one point, at most two decimals.
             { "userId=1001&sellerId=S1&desc=x&score=3&perConsumption=abc-5", "0" },
             { "userId=1001&sellerId=S1&desc=x&score=3&perConsumption=12.345", "0" },
             { "userId=1001&sellerId=S1&desc=x&score=3&perConsumption=1.2.3", "0" },
             { "userId=1001&sellerId=S1&desc=x&score=3&perConsumption=", "0" },
             { "userId=1001&sellerId=S1&desc=x&score=3", "0" } }) {
        EXPECT_NE(upload(form).find("<result>" + result + "</result>"), std::string::npos) << form;
    }
    EXPECT_EQ(business->reviewsOf("S1").size(), 3u) << "refusals store nothing";
    EXPECT_NE(upload("userId=1001&sellerId=S8&desc=%E5%A5%BD&score=0&perConsumption=12").find("<result>1</result>"),
        std::string::npos) << "any project's seller, a score of 0";
    auto stored = business->reviewsOf("S8");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].submitName, "李雷");
    EXPECT_EQ(stored[0].desc, "好");
    EXPECT_EQ(stored[0].perConsumption, "12");
    EXPECT_NE(upload("userId=1001&sellerId=S8&desc=x&score=4&perConsumption=35.50").find("<result>1</result>"),
        std::string::npos);
    // front() holds the second upload, so each new evaluation is put ahead of the earlier ones.
    EXPECT_EQ(business->reviewsOf("S8").front().perConsumption, "35.50");
}

// S1's description in home.xml points to seller/S1.html. The page is fetched under the /kvtapp
// base and carries the seller's escaped name.
TEST_F(BusinessServiceTest, SellersPagesAreServedUnderTheWebAppBase)
{
    auto reply = client->Get("/kvtapp/seller/S1.html");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("邻家&amp;生鲜"), std::string::npos);
}

}
