/*
 * Tests the goods service's category list, search, sorting, paging and flash-sale time windows.
 * SetUp builds a catalogue file with a small lambda that writes one goods record per call, and
 * pins the service clock with setNow before installing the module. The list and ids helpers post a
 * form to the sort route and return the parsed goods records, or only their ids, in server order.
 * The last test instead loads the shipped demo directory and calls the module's handlers directly
 * with a RecordedRequest, without HTTP.
 */
#include "app/XmlReader.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

using operatorstub::GoodsService;

// Builds a time point from local calendar fields, shifting year and month to tm's 1900-based and
// zero-based fields. tm_isdst of -1 lets mktime decide whether daylight saving applies, so the
// given wall-clock time is kept in any local zone.
std::chrono::system_clock::time_point localInstant(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// A catalogue of six mall goods in two top-level categories and three sub-categories, a service, a goods off
// the shelf and two flash-sale goods.
class GoodsListsService : public OperatorTest {
protected:
    void SetUp() override
    {
        std::string goods;
        // Only G7 is written as off the shelf and only G4 as new. Limit times are always written
        // empty, so the flash-sale times seen by clients come from the saleWindow name passed in
        // extra.
        auto one = [](const std::string& id, const std::string& name, const std::string& price, const std::string& module,
                       const std::string& category, const std::string& seller, const std::string& extra = "") {
            return "<goods><goodsId>" + id + "</goodsId><goodsName>" + name + "</goodsName><goodsPrice>" + price
                + "</goodsPrice><moduleType>" + module + "</moduleType><categoryId>" + category
                + "</categoryId><sellerName>" + seller + "</sellerName><isPutGoods>" + (id == "G7" ? "0" : "1")
                + "</isPutGoods><newGoods>" + (id == "G4" ? "1" : "0") + "</newGoods>"
                + "<limitStartTime></limitStartTime><limitEndTime></limitEndTime>" + extra + "</goods>\n";
        };
        goods += one("G1", "有机大米", "39.90", "1", "C1", "邻家生鲜");
        goods += one("G2", "小米", "8.50", "1", "C1", "百货小铺");
        goods += one("G3", "苹果", "29.80", "1", "C1", "邻家生鲜");
        goods += one("G4", "米粉", "12.00", "1", "C2", "宝贝屋");
        goods += one("G5", "纸巾", "100.00", "1", "C2", "百货小铺");
        goods += one("G6", "毛巾", "9.00", "1", "C2", "百货小铺");
        goods += one("G7", "下架米", "1.00", "1", "C1", "邻家生鲜");
        goods += one("S1", "米缸清洗", "50.00", "2", "C1", "安心家政");
        // F1 and F2 belong to module 3 and have no category; their window names are resolved
        // against the pinned clock.
        goods += one("F1", "限时米", "5.00", "3", "", "邻家生鲜", "<saleWindow>running</saleWindow>");
        goods += one("F2", "限时油", "6.00", "3", "", "邻家生鲜", "<saleWindow>ended</saleWindow>");
        // Membership in a sub-category comes from the comma list of goods ids in its goods field.
        // That is why G4, in top level C2, belongs to no sub-category.
        writeFile(dataDir / "seed/goods.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><catalogue>"
            "<category><gcId>C1</gcId><gcName>粮油</gcName><clientShow>0</clientShow><goodsUrl>c1.jpg</goodsUrl></category>"
            "<category><gcId>C2</gcId><gcName>百货</gcName><clientShow>0</clientShow><goodsUrl>c2.jpg</goodsUrl></category>"
            "<subCategory><gcId>C11</gcId><gcName>米面</gcName><parentId>C1</parentId><goods>G1,G2</goods></subCategory>"
            "<subCategory><gcId>C12</gcId><gcName>水果</gcName><parentId>C1</parentId><goods>G3</goods></subCategory>"
            "<subCategory><gcId>C21</gcId><gcName>纸品</gcName><parentId>C2</parentId><goods>G5,G6</goods></subCategory>"
            + goods + "</catalogue>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        // The clock is pinned before install so every route computes flash-sale times from the
        // same moment.
        services->module<GoodsService>().setNow([] { return localInstant(2026, 6, 13, 10, 0, 0); });
        services->install(server);
        OperatorTest::SetUp();
    }

    // A transport failure or a non-200 status is parsed as an empty body, which gives an empty
    // list rather than an error.
    RecordList list(httplib::Params form)
    {
        auto result = client->Post("/kvtapp/rest/goodsModuleInfo/getGoodsByCategoryAndSort", form);
        return XmlReader::getArrayFromXML(result && result->status == 200 ? result->body : "", "goods");
    }
    std::vector<std::string> ids(httplib::Params form)
    {
        std::vector<std::string> found;
        for (auto& record : list(std::move(form)))
            found.push_back(record["goodsId"]);
        return found;
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

// searchType 0 matches goods names, 1 matches seller names and 2 matches category names.
// moduleType 7, like no moduleType at all, yields only shelved goods of module 1, so G7 and S1
// never appear. C1 is a top-level id, so asking for it with categoryFlag 2 finds nothing.
TEST_F(GoodsListsService, FiltersByTextKindModuleAndCategory)
{
    struct Case {
        const char* why;
        httplib::Params form;
        std::vector<std::string> ids;
    } cases[] {
        { "goods name holds the text, shelved mall goods only", { { "searchField", "米" }, { "searchType", "0" }, { "moduleType", "7" } },
            { "G1", "G2", "G4" } },
        { "seller", { { "searchField", "百货小铺" }, { "searchType", "1" }, { "moduleType", "7" } }, { "G2", "G5", "G6" } },
        { "category name, top level or sub-category", { { "searchField", "纸品" }, { "searchType", "2" } }, { "G5", "G6" } },
        { "top-level category", { { "categoryId", "C2" }, { "categoryFlag", "1" }, { "moduleType", "7" } }, { "G4", "G5", "G6" } },
        { "sub-category", { { "categoryId", "C11" }, { "categoryFlag", "2" }, { "moduleType", "7" } }, { "G1", "G2" } },
        { "sub-category and text", { { "categoryId", "C11" }, { "categoryFlag", "2" }, { "searchField", "有机" } }, { "G1" } },
        { "unknown sub-category", { { "categoryId", "C1" }, { "categoryFlag", "2" } }, {} },
        { "flash sale", { { "moduleType", "3" }, { "categoryId", "" }, { "categoryFlag", "0" } }, { "F1", "F2" } },
        { "a module by its code", { { "moduleType", "2" } }, { "S1" } },
        { "nothing asked: every shelved mall goods", {}, { "G1", "G2", "G3", "G4", "G5", "G6" } },
    };
    for (auto& c : cases)
        EXPECT_EQ(ids(c.form), c.ids) << c.why;
    // The records sent to clients leave out the catalogue's own categoryId and saleWindow fields.
    auto sent = list({ { "searchField", "有机" } });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].count("categoryId"), 0u) << "the operator's own fields stay inside";
    EXPECT_EQ(sent[0].count("saleWindow"), 0u);
}

TEST_F(GoodsListsService, SortsAndPages)
{
    struct Case {
        const char* why;
        httplib::Params form;
        std::vector<std::string> ids;
    } cases[] {
        { "price from high to low", { { "type", "4" } }, { "G5", "G1", "G3", "G4", "G6", "G2" } },
        { "price from low to high", { { "type", "5" } }, { "G2", "G6", "G4", "G3", "G1", "G5" } },
        { "new goods first", { { "type", "1" } }, { "G4", "G1", "G2", "G3", "G5", "G6" } },
        { "page 2 of 4", { { "type", "5" }, { "perSize", "4" }, { "pageNum", "2" } }, { "G1", "G5" } },
        { "past the last page", { { "perSize", "4" }, { "pageNum", "3" } }, {} },
        { "one page holding everything", { { "perSize", "2147483647" }, { "pageNum", "1" } },
            { "G1", "G2", "G3", "G4", "G5", "G6" } },
        { "a huge page of a huge size", { { "perSize", "2147483647" }, { "pageNum", "9223372036854775807" } }, {} },
        { "unreadable paging: the first ten", { { "perSize", "x" }, { "pageNum", "-1" } }, { "G1", "G2", "G3", "G4", "G5", "G6" } },
    };
    for (auto& c : cases)
        EXPECT_EQ(ids(c.form), c.ids) << c.why;
}

// Through the route, F1's window contains the pinned time and F2's ended exactly one day before
// it.
TEST_F(GoodsListsService, SaleWindowsFollowTheServiceClock)
{
    auto flash = list({ { "moduleType", "3" } });
    ASSERT_EQ(flash.size(), 2u);
    EXPECT_EQ(flash[0]["limitStartTime"], "2026-06-13 09:00:00");
    EXPECT_EQ(flash[0]["limitEndTime"], "2026-06-15 13:04:05");
    EXPECT_EQ(flash[1]["limitEndTime"], "2026-06-12 10:00:00");

    // Each case calls the static saleWindow directly with its own clock, and the start and end
    // come back as local times in year-month-day hour:minute:second form. nextMonth from a
    // December clock rolls over into the next year. laterThisMonth at the month's last hour has
    // its start clamped to the month's final second and still spans three hours.
    struct Case {
        const char* window;
        std::chrono::system_clock::time_point now;
        std::string start, end;
    } cases[] {
        { "nextYear", localInstant(2026, 6, 13, 10, 0, 0), "2027-03-05 10:00:00", "2027-03-20 22:00:00" },
        { "nextMonth", localInstant(2026, 6, 13, 10, 0, 0), "2026-07-05 10:00:00", "2026-07-25 22:00:00" },
        { "nextMonth", localInstant(2026, 12, 13, 10, 0, 0), "2027-01-05 10:00:00", "2027-01-25 22:00:00" },
        { "laterThisMonth", localInstant(2026, 6, 13, 10, 0, 0), "2026-06-14 12:03:04", "2026-06-14 15:03:04" },
        // Near the month's end the start stays inside the month.
        { "laterThisMonth", localInstant(2026, 6, 30, 23, 0, 0), "2026-06-30 23:59:59", "2026-07-01 02:59:59" },
        { "running", localInstant(2026, 6, 29, 10, 0, 0), "2026-06-29 09:00:00", "2026-06-30 23:59:59" },
        { "ended", localInstant(2026, 6, 13, 10, 0, 0), "2026-06-10 10:00:00", "2026-06-12 10:00:00" },
        // The same end all day, close enough to count down live.
        { "twoDaysLeft", localInstant(2026, 6, 13, 0, 0, 0), "2026-06-12 00:00:00", "2026-06-15 22:00:00" },
        { "twoDaysLeft", localInstant(2026, 6, 13, 23, 59, 59), "2026-06-12 00:00:00", "2026-06-15 22:00:00" },
        { "twoDaysLeft", localInstant(2026, 6, 29, 10, 0, 0), "2026-06-28 00:00:00", "2026-06-30 23:59:59" },
        { "twoDaysLeft", localInstant(2026, 6, 30, 23, 59, 59), "2026-06-29 00:00:00", "2026-07-01 00:00:00" },
    };
    for (auto& c : cases) {
        auto window = GoodsService::saleWindow(c.window, c.now);
        ASSERT_TRUE(window) << c.window;
        EXPECT_EQ(window->first, c.start) << c.window;
        EXPECT_EQ(window->second, c.end) << c.window;
    }
    // An empty window name gives no window at all.
    EXPECT_FALSE(GoodsService::saleWindow("", localInstant(2026, 6, 13, 10, 0, 0)));
}

// Top levels come first with clientShow 0 and an empty parent, then each sub-category with
// clientShow 1 and its parent's id, in seed order.
TEST_F(GoodsListsService, CategoryListGivesTopLevelsThenTheirSubCategories)
{
    auto result = client->Get("/kvtapp/rest/goodsModuleInfo/getGoodsCategoryArrayList?moduleType=-1&projectId=7");
    ASSERT_TRUE(result);
    std::vector<std::string> rows;
    for (auto& record : XmlReader::getArrayFromXML(result->body, "goodsCategory"))
        rows.push_back(record["gcId"] + "/" + record["clientShow"] + "/" + record["parentId"] + "/" + record["gcName"]);
    EXPECT_EQ(rows,
        (std::vector<std::string> { "C1/0//粮油", "C2/0//百货", "C11/1/C1/米面", "C12/1/C1/水果", "C21/1/C2/纸品" }));
}

// Loads the demo data directory, found relative to this source file, and checks that it has five
// top-level categories, at least five sub-categories, and five flash-sale goods.
TEST(MallDemoCategories, EverySubCategoryBelongsToATopLevelAndListsShelvedGoods)
{
    operatorstub::OperatorServices services(std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
    auto& goods = services.module<GoodsService>();
    operatorstub::RecordedRequest request;
    auto reply = goods.getGoodsCategoryArrayList(request);
    auto records = XmlReader::getArrayFromXML(reply.body, "goodsCategory");
    std::set<std::string> tops;
    for (auto& record : records) {
        if (record["clientShow"] == "0")
            tops.insert(record["gcId"]);
    }
    EXPECT_EQ(tops.size(), 5u);
    size_t subs { 0 };
    for (auto& record : records) {
        if (record["clientShow"] == "0")
            continue;
        ++subs;
        EXPECT_TRUE(tops.count(record["parentId"])) << record["gcId"];
        // perSize 100 lets one page hold every goods of a sub-category, and each listed goods must
        // carry the sub-category's parent as its categoryId.
        request.params = { { "categoryId", record["gcId"] }, { "categoryFlag", "2" }, { "perSize", "100" } };
        auto listed = XmlReader::getArrayFromXML(goods.getGoodsByCategoryAndSort(request).body, "goods");
        EXPECT_FALSE(listed.empty()) << record["gcId"];
        for (auto& each : listed)
            EXPECT_EQ(goods.goods(each["goodsId"])->field("categoryId"), record["parentId"]) << each["goodsId"];
    }
    EXPECT_GE(subs, 5u);
    request.params = { { "moduleType", "3" } };
    EXPECT_EQ(XmlReader::getArrayFromXML(goods.getGoodsByCategoryAndSort(request).body, "goods").size(), 5u)
        << "the demo's flash sale";
}

}
