#include "server/HouseService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t count(const std::string& text, const std::string& part)
{
    size_t n { 0 };
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The house module over the demo seed.
class HouseServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        houses = std::make_unique<operatorstub::HouseService>(std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
        OperatorTest::SetUp();
        houses->install(server);
    }

    void TearDown() override { server.stop(); }

    std::string get(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/kvtapp/rest/" + pathAndQuery);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    std::unique_ptr<operatorstub::HouseService> houses;
};

TEST_F(HouseServiceTest, SelectorAnswersEveryGroup)
{
    auto body = get("houseInfo/houseSelector");
    for (auto group : { "<roomType>", "<orientation>", "<houseType>", "<property>", "<propertyInhande>" })
        EXPECT_GE(count(body, group), 2u) << group;
    auto projects = get("projectInfo/projectSelector");
    EXPECT_EQ(count(projects, "<salesStatus>"), 3u);
    EXPECT_EQ(count(projects, "<projectCategory>"), 2u);
}

TEST_F(HouseServiceTest, HouseListMatchesEveryFilter)
{
    struct Case {
        std::string query;
        size_t rows;
    };
    for (auto& [query, rows] : std::vector<Case> { { "recordType=1&projectId=7", 3 }, { "recordType=2&projectId=7", 1 },
             { "recordType=1&projectId=8", 1 }, { "recordType=1&projectId=7&minPrice=1000&maxPrice=2000", 1 },
             { "recordType=1&projectId=7&minPrice=0&maxPrice=9223372036854775807", 3 },
             { "recordType=1&projectId=7&roomTypeId=RT3", 1 }, { "recordType=1&projectId=7&minPrice=x", 0 },
             { "recordType=1&projectId=7&pageSize=2&pageNum=2", 1 }, { "recordType=1&projectId=7&pageNum=0", 0 },
             { "recordType=7&projectId=7", 0 } }) {
        EXPECT_EQ(count(get("houseInfo/houseList?" + query), "<house>"), rows) << query;
    }
    auto row = get("houseInfo/houseList?recordType=2&projectId=7");
    EXPECT_NE(row.find("<picPath>houses/h1-2.jpg,</picPath>"), std::string::npos) << "rows end their picture with ,";
}

TEST_F(HouseServiceTest, DetailGivesCompletePictureAddresses)
{
    auto body = get("houseInfo/houseDetail?recordId=H001");
    EXPECT_EQ(count(body, "<house>"), 1u);
    EXPECT_NE(body.find("<picPath>http://127.0.0.1:" + std::to_string(server.port()) + "/files/houses/h1.jpg|客厅,"),
        std::string::npos);
    EXPECT_NE(body.find("<linkMan>李先生</linkMan>"), std::string::npos);
    EXPECT_EQ(count(get("houseInfo/houseDetail?recordId=NOPE"), "<house>"), 0u);
    EXPECT_EQ(count(get("houseInfo/houseDetail"), "<house>"), 0u);
}

TEST_F(HouseServiceTest, ProjectsFilterByStatusCategoryAndPrice)
{
    struct Case {
        std::string query;
        size_t rows;
    };
    for (auto& [query, rows] : std::vector<Case> { { "pageNum=1&pageSize=10", 3 }, { "salesStatus=SS1", 1 },
             { "projectCategory=PC1", 2 }, { "minPrice=15000&maxPrice=20000", 1 },
             { "minPrice=0&maxPrice=9223372036854775807", 2 }, { "pageSize=2&pageNum=2", 1 } }) {
        EXPECT_EQ(count(get("projectInfo/projectShowList?" + query), "<project>"), rows) << query;
    }
    auto detail = get("projectInfo/projectShowDetail?projectId=P01");
    EXPECT_EQ(count(detail, "<project>"), 1u);
    EXPECT_NE(detail.find("/files/projects/p1.jpg,http://"), std::string::npos);
    EXPECT_EQ(count(get("projectInfo/projectShowDetail?projectId=NOPE"), "<project>"), 0u);
}

}
