/*
 * Checks the group-buy deal endpoints: the paged project listing with a sale state computed
 * against a fixed clock, one deal's detail and shops, deal favourites, and a sale window that
 * moves with the clock. The fixture builds twelve deals for project 7 whose start and end times
 * straddle the fixed now, plus one bare deal of project 8. It also writes a favourites seed
 * holding resident 1001 and sets the service's clock before installing the modules. Replies are
 * read as XML records, and a failed request reads as the text "(failed)".
 */
#include "app/XmlReader.h"
#include "server/FavouritesService.h"
#include "server/GroupBuyService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <ctime>
#include <string>
#include <vector>

namespace {

using operatorstub::GroupBuyService;

// Builds a time point from local calendar fields through mktime. A tm_isdst of -1 lets mktime
// decide on daylight saving, so the point matches the local times written in the seed.
GroupBuyService::Clock::time_point localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return GroupBuyService::Clock::from_time_t(std::mktime(&parts));
}

// Every module as the demo installs them, over twelve deals of project 7 (D1 to D12) and one of project 8,
// seen on 2026-12-13 10:00:00 local time.
class GroupBuyServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        std::string deals;
        for (int i = 1; i <= 12; ++i) {
            // D2 starts one second after the fixed now, D3 ended one second before it, and D4 ends
            // exactly at it. Each price is 9 followed by the index, so D1 costs 91 and D12 costs
            // 912. None of the rows checked reports the seeded groupBuyState of 9.
            auto start = i == 2 ? "2026-12-13 10:00:01" : "2026-12-01 00:00:00";
            auto end = i == 3 ? "2026-12-13 09:59:59" : i == 4 ? "2026-12-13 10:00:00" : "2027-01-20 22:00:00";
            deals += "<goods><goodsId>D" + std::to_string(i) + "</goodsId><goodsName>团购" + std::to_string(i)
                + "</goodsName><goodsUrl>a.jpg,b.jpg</goodsUrl><goodsActualPrice>9" + std::to_string(i)
                + "</goodsActualPrice><groupBuyStartTime>" + start + "</groupBuyStartTime><groupBuyEndTime>" + end
                + "</groupBuyEndTime><groupBuyState>9</groupBuyState><shopName>店,路,1</shopName>"
                + "<details>page/groupbuy/D" + std::to_string(i) + "</details><sellerId>S1</sellerId>"
                + (i == 1 ? "<shop><shopId>P1</shopId><shopName>一店</shopName><shopTelNo>1</shopTelNo>"
                            "<address>一路</address></shop><shop><shopId>P2</shopId><shopName>二店</shopName>"
                            "<shopTelNo>2</shopTelNo><address>二路</address></shop>"
                          : "")
                + "</goods>";
        }
        writeFile(dataDir / "seed/groupbuys.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><groupbuys><project><projectId>7</projectId>" + deals
                + "</project><project><projectId>8</projectId><goods><goodsId>E1</goodsId><goodsName>西湖</goodsName>"
                  "</goods></project></groupbuys>");
        writeFile(dataDir / "seed/favourites.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><favourites><owner><userId>1001</userId></owner></favourites>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        // The clock is set before install, so every request in these tests sees 2026-12-13
        // 10:00:00 unless a test resets it.
        services->module<GroupBuyService>().setNow([] { return localTime(2026, 12, 13, 10, 0, 0); });
        services->install(server);
        OperatorTest::SetUp();
    }

    std::string get(const std::string& path)
    {
        auto result = client->Get(("/kvtapp/rest/goodsModuleInfo/" + path).c_str());
        // A failed or non-200 request yields "(failed)" instead of a body.
        return result && result->status == 200 ? result->body : std::string("(failed)");
    }

    RecordList records(const std::string& path, const std::string& element)
    {
        return XmlReader::getArrayFromXML(get(path), element);
    }

    // at() throws on a record that lacks key, failing the test instead of collecting an empty id.
    std::vector<std::string> ids(const RecordList& list, const std::string& key = "goodsId")
    {
        std::vector<std::string> found;
        for (auto& each : list)
            found.push_back(each.at(key));
        return found;
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(GroupBuyServiceTest, ListPagesAProjectsDealsWithTheirSaleState)
{
    // Twelve deals at ten per page make two pages, so the first row reports totalPage 2 and
    // hasNext 1.
    auto first = records("getGoodsModuleListForGroupBuy?projectId=7&goodsName=&pageNum=1&perSize=10", "goods");
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[0].at("goodsName"), "团购1");
    EXPECT_EQ(first[0].at("totalPage"), "2");
    EXPECT_EQ(first[0].at("hasNext"), "1");
    EXPECT_EQ(first[0].size(), 18u) << "the list's eighteen fields";
    struct Case {
        size_t row;
        const char* state;
        const char* why;
    } cases[] {
        { 0, "1", "on sale" },
        { 1, "3", "starts one second from now" },
        { 2, "2", "ended one second ago" },
        { 3, "1", "ends this very second" },
    };
    // D4, which ends this very second, is still reported on sale, so the end instant itself counts
    // as part of the sale.
    for (auto& c : cases)
        EXPECT_EQ(first[c.row].at("groupBuyState"), c.state) << c.why;

    auto second = records("getGoodsModuleListForGroupBuy?projectId=7&goodsName=&pageNum=2&perSize=10", "goods");
    EXPECT_EQ(ids(second), (std::vector<std::string> { "D11", "D12" }));
    EXPECT_EQ(second[0].at("hasNext"), "0");
    EXPECT_TRUE(records("getGoodsModuleListForGroupBuy?projectId=7&pageNum=3&perSize=10", "goods").empty());
    EXPECT_EQ(ids(records("getGoodsModuleListForGroupBuy?projectId=8&pageNum=1&perSize=10", "goods")),
        (std::vector<std::string> { "E1" }));
    // An unknown project gives no rows, and a name query narrows project 7 to D12 alone.
    EXPECT_TRUE(records("getGoodsModuleListForGroupBuy?projectId=99&pageNum=1&perSize=10", "goods").empty());
    EXPECT_EQ(ids(records("getGoodsModuleListForGroupBuy?projectId=7&goodsName=%E5%9B%A2%E8%B4%AD12&pageNum=1&perSize=10",
                  "goods")),
        (std::vector<std::string> { "D12" }))
        << "a name narrows the list";
    EXPECT_EQ(records("getGoodsModuleListForGroupBuy?projectId=7&pageNum=x&perSize=-1", "goods").size(), 10u)
        << "unreadable paging falls back to the first page of ten";
}

TEST_F(GroupBuyServiceTest, DetailAndShopsOfOneDeal)
{
    auto detail = records("getGbDetail?goodsId=D1", "goods");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0].size(), 16u) << "the detail's sixteen fields";
    EXPECT_EQ(detail[0].at("goodsUrl"), "a.jpg,b.jpg");
    EXPECT_EQ(detail[0].at("details"), "page/groupbuy/D1");
    EXPECT_EQ(detail[0].count("goodsId"), 0u) << "the detail has no id of its own";
    EXPECT_TRUE(records("getGbDetail?goodsId=NOPE", "goods").empty());
    EXPECT_TRUE(records("getGbDetail?goodsId=", "goods").empty());

    // Only D1 was seeded with shops, and they come back in seed order.
    auto shops = records("getGbShops?goodsId=D1", "shop");
    EXPECT_EQ(ids(shops, "shopName"), (std::vector<std::string> { "一店", "二店" }));
    EXPECT_EQ(shops[1].at("shopTelNo"), "2");
    EXPECT_TRUE(records("getGbShops?goodsId=D2", "shop").empty());
    EXPECT_TRUE(records("getGbShops?goodsId=NOPE", "shop").empty());
}

TEST_F(GroupBuyServiceTest, DealsAreFavouritesOfTheirOwnKind)
{
    auto state = [&](const std::string& goodsId) {
        return XmlReader::getStringFromXML(get("getFavoritesByGoodsId?goodsId=" + goodsId + "&userId=1001"));
    };
    auto toggle = [&](const std::string& query) {
        return XmlReader::getStringFromXML(get("saveOrDelFavorites?" + query));
    };
    auto& favourites = services->module<operatorstub::FavouritesService>();
    // Type 1 saves and type 2 deletes; both answer 1 on success and 0 for an unknown resident or
    // deal. The saved deal appears under kind 4, with picUrl taken as the first entry of
    // goodsUrl's list and salePrice as D1's 91.
    EXPECT_EQ(state("D1"), "0");
    EXPECT_EQ(toggle("userId=1001&goodsId=D1&type=1"), "1");
    EXPECT_EQ(state("D1"), "1");
    auto groupBuys = favourites.favouritesOf("1001", "4");
    ASSERT_EQ(groupBuys.size(), 1u);
    EXPECT_EQ(groupBuys[0].goodsName, "团购1");
    EXPECT_EQ(groupBuys[0].picUrl, "a.jpg") << "the first picture";
    EXPECT_EQ(groupBuys[0].salePrice, "91");
    EXPECT_TRUE(favourites.favouritesOf("1001", "7").empty()) << "not a goods favourite";
    EXPECT_EQ(toggle("userId=1001&goodsId=D1&type=2"), "1");
    EXPECT_EQ(state("D1"), "0");
    EXPECT_EQ(toggle("userId=9999&goodsId=D1&type=1"), "0") << "an unknown resident";
    EXPECT_EQ(toggle("userId=1001&goodsId=NOPE&type=1"), "0") << "an unknown deal";
}

}

namespace {

TEST_F(GroupBuyServiceTest, ADealWithASaleWindowFollowsTheClock)
{
    // With this window the start is midnight of the day before now and the end is 22:00 two days
    // after now. On 12-13 that gives 12-12 to 12-15, and on 12-20 it gives 12-19 to 12-22; both
    // times the deal stays on sale.
    services->module<GroupBuyService>().setDealField("D5", "saleWindow", "twoDaysLeft");
    auto times = [this] {
        auto detail = records("getGbDetail?goodsId=D5", "goods");
        // goodsName=5 matches only 团购5, since no other deal name contains a 5.
        auto row = records("getGoodsModuleListForGroupBuy?projectId=7&goodsName=5&pageNum=1&perSize=10", "goods");
        if (detail.size() != 1 || row.size() != 1)
            return std::string("(missing)");
        EXPECT_EQ(row[0].at("groupBuyEndTime"), detail[0].at("groupBuyEndTime")) << "the list and the detail agree";
        EXPECT_EQ(detail[0].count("saleWindow"), 0u) << "the window's name is the operator's own";
        return detail[0].at("groupBuyStartTime") + " - " + detail[0].at("groupBuyEndTime") + " "
            + row[0].at("groupBuyState");
    };
    EXPECT_EQ(times(), "2026-12-12 00:00:00 - 2026-12-15 22:00:00 1");
    services->module<GroupBuyService>().setNow([] { return localTime(2026, 12, 20, 8, 0, 0); });
    EXPECT_EQ(times(), "2026-12-19 00:00:00 - 2026-12-22 22:00:00 1");
}

}
