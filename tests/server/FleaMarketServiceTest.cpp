/*
 * Tests the flea-market module through the test server's HTTP routes and by reading the module
 * directly. SetUp writes a sign-in reply, a region list and a market seed into dataDir, then
 * builds OperatorServices over that directory, installs it on the server and only then runs the
 * base SetUp. The helpers cover three kinds of call: GET queries parsed into XML record lists,
 * form POSTs unwrapped to their single answer, and an upload followed by a registration that ties
 * file ids to a record id used as an item's pictures. Each test compares the HTTP answers with
 * what items() and item() report.
 */
#include "app/RequestRoad.h"
#include "server/FleaMarketService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <map>
#include <string>
#include <vector>

namespace {

using operatorstub::FleaMarketService;
using Strings = std::vector<std::string>;

// The upload route names its file in a fileid header rather than in the body; the register route
// then binds uploaded file ids to a record id that a listing can cite.
const std::string kServlet = "/filemanager/FileUploadAndDownloadServlet";
const std::string kRegister = "/kvtapp/rest/crmServiceInfo/uploadCrmFiles";
// Every market operation is a name appended to this prefix, so the trailing slash is required.
const std::string kBase = "/kvtapp/rest/secondhandTradingInfo/";

// Resident 1001 of the demo sign-in; two categories under one top level; in project 7 an approved item of
// resident 1002 with a demo picture and one of 1001 still pending; in project 8 an approved item.
class FleaMarketServiceTest : public OperatorTest {
protected:
    // The seed files are written before OperatorServices is built over dataDir, and the modules
    // are installed on server before OperatorTest::SetUp runs.
    void SetUp() override
    {
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/login.xml",
            "<?xml version=\"1.0\"?><root><user><userId>1001</userId></user></root>");
        writeFile(dataDir / "seed/regions.xml",
            "<regions><province><cityId>330000</cityId><cityName>浙江省</cityName>"
            "<city><cityId>330100</cityId><cityName>杭州市</cityName></city></province></regions>");
        // Category 500 is top level, with clientShow 0 and an empty parentId, and 501 and 502 sit
        // under it. Item b has no createTime and no pictures, so records lacking those fields are
        // covered too.
        writeFile(dataDir / "seed/flea-market.xml", R"(<fleaMarket>
  <goodsCategory><gcId>500</gcId><gcName>数码</gcName><clientShow>0</clientShow><parentId></parentId></goodsCategory>
  <goodsCategory><gcId>501</gcId><gcName>手机</gcName><clientShow>1</clientShow><parentId>500</parentId></goodsCategory>
  <goodsCategory><gcId>502</gcId><gcName>电脑</gcName><clientShow>1</clientShow><parentId>500</parentId></goodsCategory>
  <project><projectId>7</projectId><projectName>阳光花园</projectName></project>
  <trading><stId>a</stId><title>旧手机</title><price>300.00</price><degree>七成新</degree><person>王芳</person>
    <phone>13700137000</phone><personId>1002</personId><projectId>7</projectId><gcId>501</gcId>
    <createTime>2026-12-01 10:00:00</createTime><pictures>flea/phone.jpg</pictures></trading>
  <trading><stId>b</stId><title>笔记本电脑</title><price>900.00</price><degree>八成新</degree><person>王芳</person>
    <phone>13700137000</phone><personId>1002</personId><projectId>8</projectId><gcId>502</gcId></trading>
</fleaMarket>)");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
    }

    // Gives tests direct access to the installed module, so they can read or approve items without
    // going through HTTP.
    FleaMarketService& flea() { return services->module<FleaMarketService>(); }

    // A transport error or a non-200 status fails the test without stopping it, and the helper
    // then returns an empty list so later size checks still run.
    RecordList get(const std::string& operation, const httplib::Params& params, const std::string& element)
    {
        auto result = client->Get(kBase + operation, params, httplib::Headers {});
        EXPECT_TRUE(result && result->status == 200);
        return result ? RequestRoad::getArrayFromXML(result->body, element) : RecordList {};
    }

    // Keeps only each trading record's stId, in the order the server sent them, so comparisons
    // check order as well as membership.
    Strings list(const httplib::Params& params)
    {
        Strings ids;
        for (auto& record : get("tradingList", params, "trading"))
            ids.push_back(record["stId"]);
        return ids;
    }

    // status is optional. On a transport failure it is set to 0 and the answer is the empty
    // string, which matches neither "0" nor "1".
    std::string post(const std::string& operation, const httplib::Params& params, int* status = nullptr)
    {
        auto result = client->Post(kBase + operation, params);
        if (status)
            *status = result ? result->status : 0;
        if (!result)
            return "";
        // "delTrading" answers JSON, the others XML.
        if (!result->body.starts_with("<"))
            return result->body;
        // An XML answer is unwrapped to its single string. If nothing can be unwrapped, the raw
        // body is returned so a failing assertion shows what actually came back.
        auto text = RequestRoad::getStringFromXML(result->body);
        return text ? *text : result->body;
    }

    // Starts from a complete, valid listing by resident 1001 in project 7 under category 501, then
    // overwrites the given fields. For example, item({{"price", "-5"}}) sends every default except
    // a price of -5. Empty picture fields mean the listing has no pictures.
    static httplib::Params item(std::map<std::string, std::string> changes = {})
    {
        std::map<std::string, std::string> fields { { "title", "台灯" }, { "price", "20" }, { "degree", "九成新" },
            { "phone", "13800138000" }, { "person", "李雷" }, { "personId", "1001" }, { "description", "好用" },
            { "picture", "" }, { "pictures", "" }, { "gcId", "501" }, { "projectId", "7" } };
        for (auto& [key, value] : changes)
            fields[key] = value;
        httplib::Params params;
        for (auto& [key, value] : fields)
            params.emplace(key, value);
        return params;
    }

    // The body is a short fixed byte run; only the header decides which file id it is stored
    // under.
    void upload(const std::string& fileId)
    {
        httplib::Headers headers { { "fileid", fileId } };
        auto result = client->Post(kServlet, headers, "\xFF\xD8 photo \xFF\xD9", "text/html");
        ASSERT_TRUE(result && result->status == 200);
    }

    // Several files may be registered under one record id. The pictures test relies on this to
    // give one listing several pictures.
    void registerFile(const std::string& fileId, const std::string& recordId)
    {
        auto result = client->Post(kRegister, httplib::Params { { "fileId", fileId }, { "orderId", recordId } });
        ASSERT_TRUE(result && result->body.find("<string>1</string>") != std::string::npos);
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

// moduleType 5 returns all three seeded categories in seed order, top level first, while
// moduleType 1 returns none.
TEST_F(FleaMarketServiceTest, CategoriesAreListedForTheFleaMarketsModuleTypeOnly)
{
    auto categories = get("getCategoryArrayList", { { "moduleType", "5" } }, "goodsCategory");
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0]["gcId"], "500");
    EXPECT_EQ(categories[0]["clientShow"], "0");
    EXPECT_EQ(categories[1]["gcName"], "手机");
    EXPECT_EQ(categories[1]["parentId"], "500");
    EXPECT_TRUE(get("getCategoryArrayList", { { "moduleType", "1" } }, "goodsCategory").empty());
}

TEST_F(FleaMarketServiceTest, ListsApprovedItemsOrAllOfOneResidentsAndPagesThem)
{
    // A new listing starts pending, with state 0, and is appended to the end of items(). With no
    // cityId, its positionName is the project's name.
    ASSERT_EQ(post("uploadTrading", item({ { "title", "我的台灯" } })), "1");
    auto mine = flea().items().back().stId;
    EXPECT_EQ(flea().items().back().state, "0");
    EXPECT_EQ(flea().items().back().positionName, "阳光花园") << "without a city, the project's name";

    struct Case {
        const char* name;
        httplib::Params params;
        Strings ids;
    };
    // Without userId, only approved items of the given project are listed, so the new pending item
    // is hidden. With userId 1001, that resident's own items are listed whatever their state, and
    // resident 1002's item a is not. A title filter matches any part of the title. Leaving out
    // projectId gives nothing.
    const Case cases[] {
        { "approved items of the project", { { "projectId", "7" } }, { "a" } },
        { "another project", { { "projectId", "8" } }, { "b" } },
        { "no project", {}, {} },
        { "a resident's own, pending too", { { "projectId", "7" }, { "userId", "1001" } }, { mine } },
        { "by a part of the title", { { "projectId", "7" }, { "title", "手机" } }, { "a" } },
        { "by a title nothing has", { { "projectId", "7" }, { "title", "冰箱" } }, {} },
        { "by category", { { "projectId", "7" }, { "gcId", "502" } }, {} },
    };
    for (auto& c : cases)
        EXPECT_EQ(list(c.params), c.ids) << c.name;

    // Once approved, the new item is listed together with a. With perSize 1, page 1 holds the new
    // item, page 2 holds a, and page 3 is empty rather than an error.
    ASSERT_TRUE(flea().approve(mine));
    EXPECT_EQ(list({ { "projectId", "7" } }), (Strings { mine, "a" })) << "newest first";
    EXPECT_EQ(list({ { "projectId", "7" }, { "pageNum", "1" }, { "perSize", "1" } }), (Strings { mine }));
    EXPECT_EQ(list({ { "projectId", "7" }, { "pageNum", "2" }, { "perSize", "1" } }), (Strings { "a" }));
    EXPECT_EQ(list({ { "projectId", "7" }, { "pageNum", "3" }, { "perSize", "1" } }), Strings {});
}

TEST_F(FleaMarketServiceTest, PicturesAreAddressesOnTheServersOwnAddress)
{
    // f2 and f3 are registered under record and f1 under cover. The expected list puts the cover's
    // file first, then the record's files in the order they were registered: f1, f2, f3.
    upload("f1");
    upload("f2");
    upload("f3");
    registerFile("f2", "record");
    registerFile("f1", "cover");
    registerFile("f3", "record");
    ASSERT_EQ(post("uploadTrading", item({ { "picture", "cover" }, { "pictures", "record" }, { "cityId", "330100" } })),
        "1");
    auto stId = flea().items().back().stId;

    // Each uploaded picture becomes this base, the file id and ".jpg". A seeded relative path such
    // as flea/phone.jpg is appended to the same base as it stands.
    auto base = "http://127.0.0.1:" + std::to_string(server.port()) + "/files/";
    auto detail = get("tradingDetail", { { "stId", stId } }, "trading");
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail[0]["picture"], base + "f1.jpg," + base + "f2.jpg," + base + "f3.jpg") << "the cover first";
    // When cityId is given, positionName comes from the region list instead of the project.
    EXPECT_EQ(detail[0]["positionName"], "杭州市");
    EXPECT_EQ(detail[0]["classifyName"], "手机");
    EXPECT_EQ(detail[0]["description"], "好用");
    EXPECT_EQ(detail[0]["state"], "0");
    auto served = client->Get("/files/f2.jpg");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200) << "the address serves the upload";

    auto demo = get("tradingList", { { "projectId", "7" } }, "trading");
    ASSERT_EQ(demo.size(), 1u);
    EXPECT_EQ(demo[0]["picture"], base + "flea/phone.jpg");
    EXPECT_TRUE(get("tradingDetail", { { "stId", "none" } }, "trading").empty());
}

TEST_F(FleaMarketServiceTest, UploadTradingRefusesWhatItCannotKeep)
{
    // This first listing uses up c1 as a cover id and r1 as a record id, so any later listing that
    // names either of them, in either role, is refused.
    ASSERT_EQ(post("uploadTrading", item({ { "picture", "c1" }, { "pictures", "r1" } })), "1");
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
    };
    // These cases encode the price rule: a non-negative number with at most two decimals, and at
    // least one digit after any point. degree must be text rather than a numeric index, and gcId
    // must name a known sub-category.
    const Case cases[] {
        { "unknown resident", { { "personId", "9999" } } },
        { "no resident", { { "personId", "" } } },
        { "no title", { { "title", "" } } },
        { "no price", { { "price", "" } } },
        { "a price of three decimals", { { "price", "12.345" } } },
        { "a price with a letter", { { "price", "12a.34" } } },
        { "a price of two points", { { "price", "1.2.3" } } },
        { "a negative price", { { "price", "-5" } } },
        { "a point without decimals", { { "price", "12." } } },
        { "no phone", { { "phone", "" } } },
        { "no project", { { "projectId", "" } } },
        { "condition as an index", { { "degree", "1" } } },
        { "a top-level category", { { "gcId", "500" } } },
        { "an unknown category", { { "gcId", "999" } } },
        { "a cover id in use", { { "picture", "c1" }, { "pictures", "r2" } } },
        { "a record id in use as cover", { { "picture", "r1" }, { "pictures", "r3" } } },
    };
    // No refused request may add an item, so the count is compared before and after.
    auto before = flea().items().size();
    for (auto& c : cases)
        EXPECT_EQ(post("uploadTrading", item(c.changes)), "0") << c.name;
    EXPECT_EQ(flea().items().size(), before);
    // Each of these prices is accepted and stored exactly as sent; "12.3" stays "12.3" and is not
    // padded to two decimals.
    for (auto* price : { "0", "12", "12.3", "12.34" }) {
        EXPECT_EQ(post("uploadTrading", item({ { "price", price } })), "1") << price;
        EXPECT_EQ(flea().items().back().price, price);
    }
}

TEST_F(FleaMarketServiceTest, DelTradingDeletesOnlyTheSendersOwnItem)
{
    ASSERT_EQ(post("uploadTrading", item()), "1");
    auto mine = flea().items().back().stId;
    struct Case {
        const char* name;
        httplib::Params params;
        int status;
    };
    // An absent userId and another resident's item both give 403, while an unknown item gives 404.
    // The last case shows that deleting is not repeatable: the item is already gone, so the same
    // request now gets 404.
    const Case cases[] {
        { "another resident's", { { "stId", "a" }, { "userId", "1001" } }, 403 },
        { "without a resident", { { "stId", mine } }, 403 },
        { "an unknown item", { { "stId", "nothing" }, { "userId", "1001" } }, 404 },
        { "the publisher's own", { { "stId", mine }, { "userId", "1001" } }, 200 },
        { "the same again", { { "stId", mine }, { "userId", "1001" } }, 404 },
    };
    for (auto& c : cases) {
        int status { 0 };
        post("delTrading", c.params, &status);
        EXPECT_EQ(status, c.status) << c.name;
    }
    // The refused delete left item a in place, and the publisher's own item is gone from the
    // module.
    EXPECT_TRUE(flea().item("a"));
    EXPECT_FALSE(flea().item(mine));
}

}
