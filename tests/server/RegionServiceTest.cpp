/*
 * Checks the region module's city-list route against a seed of two provinces with ids and one
 * without. Each query uses the app's level and parentId parameters. Level 0 answers the provinces,
 * and level 1 with a known parentId answers that province's cities. Every other query answers an
 * empty list. The last test also builds modules over a missing seed and a broken seed and reads
 * their provinces directly.
 */
#include "server/RegionService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The region module over a small seed, asked as the app asks.
class RegionServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The third province has no cityId and must be dropped. The escaped ampersand is expected
        // to reach the reply still escaped.
        writeFile(dataDir / "seed" / "regions.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><regions>"
            "<province><cityId>330000</cityId><cityName>浙江省</cityName>"
            "<city><cityId>330100</cityId><cityName>杭州市</cityName></city>"
            "<city><cityId>330200</cityId><cityName>宁波市</cityName></city></province>"
            "<province><cityId>440000</cityId><cityName>广东&amp;省</cityName>"
            "<city><cityId>440300</cityId><cityName>深圳市</cityName></city></province>"
            "<province><cityName>no id, left out</cityName></province>"
            "</regions>");
        regions = std::make_unique<operatorstub::RegionService>(dataDir);
        OperatorTest::SetUp();
        regions->install(server);
    }

    // The module goes before the server: no handler may run on it after that.
    std::string get(const std::string& query)
    {
        auto reply = client->Get("/kvtapp/rest/cityInfo/cityList" + query);
        EXPECT_TRUE(reply);
        if (!reply)
            return "";
        EXPECT_EQ(reply->status, 200);
        return reply->body;
    }

    // Builds the exact element sequence a reply must contain, so a change in field order or level
    // value fails the search.
    static std::string city(const std::string& id, const std::string& name, const std::string& level)
    {
        return "<city><cityId>" + id + "</cityId><cityName>" + name + "</cityName><level>" + level + "</level></city>";
    }

    std::unique_ptr<operatorstub::RegionService> regions;
};

TEST_F(RegionServiceTest, AnswersProvincesAndTheCitiesOfOne)
{
    auto provinces = get("?level=0");
    EXPECT_NE(provinces.find(city("330000", "浙江省", "0")), std::string::npos) << provinces;
    EXPECT_NE(provinces.find(city("440000", "广东&amp;省", "0")), std::string::npos) << "texts stay escaped";
    EXPECT_EQ(provinces.find("no id"), std::string::npos);
    EXPECT_LT(provinces.find("330000"), provinces.find("440000")) << "in the seed's order";

    auto cities = get("?level=1&parentId=330000");
    EXPECT_NE(cities.find(city("330100", "杭州市", "1")), std::string::npos) << cities;
    EXPECT_NE(cities.find(city("330200", "宁波市", "1")), std::string::npos);
    EXPECT_EQ(cities.find("440300"), std::string::npos);
}

TEST_F(RegionServiceTest, AnythingElseIsAnEmptyList)
{
    // The queries are: an unknown parent, a missing parentId, an empty parentId, no query at all,
    // an unsupported level, and a parentId with no level.
    for (auto* query : { "?level=1&parentId=999999", "?level=1", "?level=1&parentId=", "", "?level=2&parentId=330000",
             "?parentId=330000" }) {
        SCOPED_TRACE(query);
        auto body = get(query);
        EXPECT_NE(body.find("<list>"), std::string::npos);
        EXPECT_EQ(body.find("<city>"), std::string::npos) << body;
    }
}

TEST_F(RegionServiceTest, AMissingOrBrokenSeedGivesNoRegions)
{
    // A missing seed and a truncated seed both give zero provinces rather than an error.
    EXPECT_EQ(operatorstub::RegionService(home.path() / "nowhere").provinces().size(), 0u);
    writeFile(home.path() / "broken" / "seed" / "regions.xml", "<regions><province>");
    EXPECT_EQ(operatorstub::RegionService(home.path() / "broken").provinces().size(), 0u);
    // The fixture's module keeps two provinces because the province without an id is dropped.
    ASSERT_EQ(regions->provinces().size(), 2u);
    EXPECT_EQ(regions->provinces()[0].cities.size(), 2u);
}

}
