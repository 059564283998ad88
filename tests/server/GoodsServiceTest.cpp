/*
 * Covers the mall's goods and cart routes: detail, comments, recommended floors, slides,
 * favourites and each resident's cart. SetUp writes a catalogue, a favourites list, the sign-in's
 * resident list and a cart file into dataDir, then builds and installs the services. The helpers
 * prefix paths with the REST root, turn a failed call into text that parses to nothing, unwrap the
 * cart save's single answer, and flatten cart lines to project/goods/style/count strings for
 * comparison. The last two tests load the shipped demo data directly to check its catalogue.
 */
#include "app/XmlReader.h"
#include "server/CartService.h"
#include "server/DemoPictures.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using operatorstub::CartService;
using operatorstub::GoodsService;

// The goods and cart modules installed as the demo installs them, over a small catalogue of three goods in
// two floors, with 25 comments on G1 and a demo cart file of one line of a goods the catalogue lacks.
class MallServicesTest : public OperatorTest {
protected:
    void SetUp() override
    {
        std::string goods;
        // Every goods shares price, seller S1, remainCount and a packed deliveryType; only the id,
        // category, styles, shelf flag and name vary.
        auto one = [](const std::string& id, const std::string& category, const std::string& styles,
                       const std::string& shelf, const std::string& name) {
            return "<goods><goodsId>" + id + "</goodsId><goodsName>" + name + "</goodsName><goodsPrice>9.90</goodsPrice>"
                + "<goodsUrl>goods/" + id + ".jpg</goodsUrl><standardModel>" + styles + "</standardModel>"
                + "<remainCount>5,0</remainCount><sellerId>S1</sellerId><sellerPhone>0571-1</sellerPhone>"
                + "<deliveryType>1@tazu@送货上门@tazu@5.00</deliveryType><categoryId>" + category
                + "</categoryId><isPutGoods>" + shelf + "</isPutGoods></goods>\n";
        };
        goods += one("G1", "C1", "红,蓝", "1", "大米");
        // G2's name holds braces and quotes, so the floors test can check that it survives being
        // placed inside a JSON array.
        goods += one("G2", "C1", "", "1", "a},{\"b\":1}");
        // G3 is off the shelf and is the only goods in C2, so C2's floor ends up empty.
        goods += one("G3", "C2", "小", "0", "下架");
        std::string comments;
        // Comments d1 to d25 on G1 make pages of ten end at d10, d20 and d25.
        for (int i = 1; i <= 25; ++i)
            comments += "<evaluation><goodsId>G1</goodsId><userName>u" + std::to_string(i) + "</userName><desc>d"
                + std::to_string(i) + "</desc><goodsPic></goodsPic></evaluation>\n";
        writeFile(dataDir / "seed/goods.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><catalogue>"
            "<category><gcId>C1</gcId><gcName>生鲜</gcName><clientShow>0</clientShow><goodsUrl>c1.jpg</goodsUrl></category>"
            "<category><gcId>C2</gcId><gcName>百货</gcName><clientShow>0</clientShow><goodsUrl>c2.jpg</goodsUrl></category>"
            + goods + comments
            + "<slide><picPath>s.jpg</picPath><gmId>G1</gmId><relatetype>3</relatetype><url></url><title>t</title></slide>"
              "</catalogue>");
        writeFile(dataDir / "seed/favourites.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><favourites><owner><userId>1001</userId></owner></favourites>");
        // The residents the sign-in knows; a cart is kept for them only.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><list><userId>1001</userId><userAccount>13800138000"
            "</userAccount></list><list><userId>1002</userId><userAccount>13800138002</userAccount></list></root>");
        // The cart file holds one line for X9, a goods the catalogue lacks. Each known resident's
        // cart starts as a copy of it.
        writeFile(dataDir / "kvtapp/rest/goodsModuleInfo/getShoppingsDetail.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><goods><projectId>7</projectId><goodsId>X9</goodsId>"
            "<standardModel>s</standardModel><shopGoodsCount>2</shopGoodsCount><goodsName>旧</goodsName></goods></list>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
    }

    std::string get(const std::string& path)
    {
        auto result = client->Get(("/kvtapp/rest/" + path).c_str());
        // A failed call gives text that is not XML, so the parsers return nothing and assertions
        // fail on content rather than crash.
        return result && result->status == 200 ? result->body : std::string("(failed)");
    }

    RecordList records(const std::string& path, const std::string& element)
    {
        return XmlReader::getArrayFromXML(get(path), element);
    }

    std::string save(const std::string& query)
    {
        // "?" stands for an answer with no string in it, so it differs from both "0" and "1".
        return XmlReader::getStringFromXML(get("goodsModuleInfo/saveShoppingCartOrder?" + query)).value_or("?");
    }

    std::vector<std::string> cartLines(const std::string& userId)
    {
        std::vector<std::string> lines;
        for (auto& line : records("goodsModuleInfo/getShoppingsDetail?userId=" + userId, "goods"))
            lines.push_back(line["projectId"] + "/" + line["goodsId"] + "/" + line["standardModel"] + "/"
                + line["shopGoodsCount"]);
        return lines;
    }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

// shopGoodsCount counts every goods of the same seller, here all three including the off-shelf G3.
// categoryId is kept out of the reply, and an unknown id gives no record.
TEST_F(MallServicesTest, DetailCarriesThePackedFieldsAndTheStoreCount)
{
    auto found = records("goodsModuleInfo/getGoodsDetail?goodsId=G1&projectId=7&userId=1001", "goods");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["standardModel"], "红,蓝");
    EXPECT_EQ(found[0]["deliveryType"], "1@tazu@送货上门@tazu@5.00");
    EXPECT_EQ(found[0]["shopGoodsCount"], "3") << "the goods of store S1";
    EXPECT_EQ(found[0].count("categoryId"), 0u);
    EXPECT_TRUE(records("goodsModuleInfo/getGoodsDetail?goodsId=NOPE", "goods").empty());
}

// A pageNum below 1 or one that is not a number gives nothing, while leaving both paging fields
// out returns all 25. G2 has no comments.
TEST_F(MallServicesTest, CommentsPageByTen)
{
    struct Case {
        const char* query;
        std::vector<std::string> firstAndLast;
        size_t count;
    } cases[] {
        { "goodsId=G1&pageNum=1&perSize=10", { "d1", "d10" }, 10 },
        { "goodsId=G1&pageNum=3&perSize=10", { "d21", "d25" }, 5 },
        { "goodsId=G1&pageNum=4&perSize=10", {}, 0 },
        { "goodsId=G1&pageNum=0&perSize=10", {}, 0 },
        { "goodsId=G1&pageNum=x&perSize=10", {}, 0 },
        { "goodsId=G1", { "d1", "d25" }, 25 },
        { "goodsId=G2&pageNum=1&perSize=10", {}, 0 },
    };
    for (auto& c : cases) {
        auto found = records(std::string("goodsModuleInfo/getEvaluations?") + c.query, "result");
        ASSERT_EQ(found.size(), c.count) << c.query;
        if (c.count) {
            EXPECT_EQ((std::vector<std::string> { found.front()["desc"], found.back()["desc"] }), c.firstAndLast);
        }
    }
}

// recType 1 yields no floors. recType 4 yields one floor per top-level category, each with
// GoodsList holding a JSON array, as text, of that category's shelved goods.
TEST_F(MallServicesTest, FloorsHoldTheirShelvedGoodsAsJsonArrays)
{
    EXPECT_TRUE(records("goodsModuleInfo/getGoodsByCategoryRec?projectId=7&recType=1", "result").empty());
    auto floors = records("goodsModuleInfo/getGoodsByCategoryRec?projectId=7&recType=4", "result");
    ASSERT_EQ(floors.size(), 2u);
    EXPECT_EQ(floors[0]["gcName"], "生鲜");
    auto goods = nlohmann::json::parse(floors[0]["GoodsList"]);
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(goods[1]["goodsName"], "a},{\"b\":1}");
    EXPECT_EQ(nlohmann::json::parse(floors[1]["GoodsList"]).size(), 0u) << "a goods off the shelf is not offered";
    EXPECT_EQ(records("goodsSlideInfo/getSlideListByType?projectId=7", "slide").size(), 1u);
}

// type 1 adds a favourite and type 2 removes it. Any other type, an unknown resident or an unknown
// goods answers 0, and adding twice still answers 1.
TEST_F(MallServicesTest, FavouritesOfKnownResidentsOnly)
{
    auto state = [&] {
        return XmlReader::getStringFromXML(get("goodsModuleInfo/getFavoritesByGoodsId?goodsId=G1&userId=1001"));
    };
    auto toggle = [&](const std::string& query) {
        return XmlReader::getStringFromXML(get("goodsModuleInfo/saveOrDelFavorites?" + query));
    };
    EXPECT_EQ(state(), "0");
    EXPECT_EQ(toggle("userId=1001&goodsId=G1&type=1"), "1");
    EXPECT_EQ(state(), "1");
    EXPECT_EQ(toggle("userId=1001&goodsId=G1&type=1"), "1") << "adding twice keeps one favourite";
    EXPECT_EQ(toggle("userId=1001&goodsId=G1&type=2"), "1");
    EXPECT_EQ(state(), "0");
    EXPECT_EQ(toggle("userId=9999&goodsId=G1&type=1"), "0") << "an unknown resident";
    EXPECT_EQ(toggle("userId=1001&goodsId=NOPE&type=1"), "0") << "an unknown goods";
    EXPECT_EQ(toggle("userId=1001&goodsId=G1&type=3"), "0");
}

// A save with the same goods and style replaces the count, so the second save leaves 2 rather than
// 3. A count of 0 removes the line, here the demo X9 line. Lines keep the order in which they were
// added and carry catalogue fields such as the name and delivery type. Resident 1002's cart is
// unaffected.
TEST_F(MallServicesTest, CartKeepsWhatTheSavesLeave)
{
    EXPECT_EQ(cartLines("1001"), (std::vector<std::string> { "7/X9/s/2" })) << "the cart starts as the demo file";
    EXPECT_EQ(save("userId=1001&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红"), "1");
    EXPECT_EQ(save("userId=1001&projectId=7&goodsId=G1&goodsNum=2&goodsModel=红"), "1");
    EXPECT_EQ(save("userId=1001&projectId=7&goodsId=G2&goodsNum=1&goodsModel="), "1");
    EXPECT_EQ(save("userId=1001&projectId=7&goodsId=X9&goodsNum=0&goodsModel=s"), "1");
    EXPECT_EQ(cartLines("1001"), (std::vector<std::string> { "7/G1/红/2", "7/G2//1" }));
    auto line = records("goodsModuleInfo/getShoppingsDetail?userId=1001", "goods").at(0);
    EXPECT_EQ(line["goodsName"], "大米");
    EXPECT_EQ(line["deliveryType"], "1@tazu@送货上门@tazu@5.00");
    EXPECT_EQ(cartLines("1002"), (std::vector<std::string> { "7/X9/s/2" })) << "each resident has a cart of their own";
}

// A goods with styles needs one of its listed styles. The count must be a non-negative number, and
// 1000 is too large. A style with a control character is refused even when the rest of it is a
// valid style.
TEST_F(MallServicesTest, CartRefusals)
{
    struct Case {
        const char* why;
        const char* query;
    } cases[] {
        { "no resident", "userId=&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红" },
        { "a user the sign-in does not know", "userId=9999&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红" },
        { "a style holding a control character",
            "userId=1001&projectId=7&goodsId=G1&goodsNum=1&goodsModel=%E7%BA%A2%01" },
        { "unknown goods", "userId=1001&projectId=7&goodsId=NOPE&goodsNum=1&goodsModel=" },
        { "off the shelf", "userId=1001&projectId=7&goodsId=G3&goodsNum=1&goodsModel=小" },
        { "style the goods lacks", "userId=1001&projectId=7&goodsId=G1&goodsNum=1&goodsModel=绿" },
        { "no style for a styled goods", "userId=1001&projectId=7&goodsId=G1&goodsNum=1&goodsModel=" },
        { "count not a number", "userId=1001&projectId=7&goodsId=G1&goodsNum=abc&goodsModel=红" },
        { "negative count", "userId=1001&projectId=7&goodsId=G1&goodsNum=-1&goodsModel=红" },
        { "count too large", "userId=1001&projectId=7&goodsId=G1&goodsNum=1000&goodsModel=红" },
    };
    for (auto& c : cases)
        EXPECT_EQ(save(c.query), "0") << c.why;
    // While refuseSaves is on, a save that would otherwise be accepted answers 0 and leaves the
    // cart unchanged; turning it off restores normal saves.
    services->module<CartService>().refuseSaves(true);
    EXPECT_EQ(save("userId=1001&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红"), "0") << "a scripted refusal";
    EXPECT_EQ(cartLines("1001"), (std::vector<std::string> { "7/X9/s/2" }));
    services->module<CartService>().refuseSaves(false);
    EXPECT_EQ(save("userId=1001&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红"), "1");
}

// An unregistered user id gets no cart at all, not the demo lines. Signing in with a new phone
// through registerOwnerByOpenid adds a resident, whose cart then starts from the demo file.
TEST_F(MallServicesTest, CartsAreKeptForTheResidentsTheSignInKnowsOnly)
{
    EXPECT_TRUE(cartLines("9999").empty()) << "no demo cart is handed to a user nobody registered";
    EXPECT_EQ(save("userId=9999&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红"), "0");

    // A phone the stand-in does not know registers a resident, whose cart is kept from then on.
    auto signedIn
        = XmlReader::getArrayFromXML(get("crmServiceInfo/registerOwnerByOpenid?openid=13900000001&type=2"), "list");
    ASSERT_EQ(signedIn.size(), 1u);
    auto userId = signedIn[0]["userId"];
    EXPECT_EQ(save("userId=" + userId + "&projectId=7&goodsId=G1&goodsNum=1&goodsModel=红"), "1");
    EXPECT_EQ(cartLines(userId), (std::vector<std::string> { "7/X9/s/2", "7/G1/红/1" }));
}

// Each goodsUrl is a comma list of picture paths, and every path must be one that DemoPictures can
// draw. Because the loop runs while start <= size, an empty list checks one empty path, and a
// trailing comma checks an empty last piece.
TEST(MallDemoCatalogue, EveryGoodsPictureIsDrawn)
{
    operatorstub::OperatorServices services(std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
    auto catalogue = services.module<GoodsService>().catalogue();
    EXPECT_GE(catalogue.size(), 30u);
    size_t withSeveral { 0 };
    for (auto& goods : catalogue) {
        auto pictures = goods.field("goodsUrl");
        withSeveral += pictures.find(',') != std::string::npos;
        size_t start { 0 };
        while (start <= pictures.size()) {
            auto end = std::min(pictures.find(',', start), pictures.size());
            auto path = pictures.substr(start, end - start);
            EXPECT_TRUE(operatorstub::DemoPictures::picture(path)) << goods.field("goodsId") << " " << path;
            start = end + 1;
        }
    }
    EXPECT_GE(withSeveral, 1u);
}

TEST(MallDemoCatalogue, HoldsTheGoodsTheHomeSpecialTileOpens)
{
    // The home page's "今日特惠" tile opens goods "213"; without it the demo shows an empty detail page.
    operatorstub::OperatorServices services(std::filesystem::path(__FILE__).parent_path() / "../../server/demo");
    auto catalogue = services.module<GoodsService>().catalogue();
    auto found = std::find_if(
        catalogue.begin(), catalogue.end(), [](auto& goods) { return goods.field("goodsId") == "213"; });
    ASSERT_NE(found, catalogue.end());
    EXPECT_FALSE(found->field("goodsPrice").empty());
    // Besides existing, the goods must have a price and be on the shelf, or the tile would still
    // open an unusable page.
    EXPECT_EQ(found->field("isPutGoods"), "1");
}

}
