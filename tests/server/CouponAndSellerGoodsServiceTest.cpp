/*
 * Drives the goods, cart and coupon modules over HTTP on the fixture's server, with a catalogue
 * and a coupon list written as seed files before the modules are built. The fixture builds the
 * modules in dependency order: favourites feed goods, and goods feeds cart and coupons. It
 * installs them on the shared server. The get helper fetches a goodsModuleInfo path and parses the
 * named repeated element. A second test runs the demo data through OperatorServices on a server of
 * its own, and also calls the coupon module's dealShares directly.
 */
#include "app/XmlReader.h"
#include "server/CartService.h"
#include "server/CouponService.h"
#include "server/FavouritesService.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using operatorstub::CartService;
using operatorstub::CouponService;
using operatorstub::FavouritesService;
using operatorstub::GoodsService;

// The goods, cart and coupon modules over a catalogue of three goods of two sellers (G2 off the shelf) and
// the coupons of every kind, the second welfare coupon named by "cpType".
class CouponAndSellerGoodsTest : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        // Builds one goods element, each with price 1.50 and a two-picture goodsUrl whose first
        // picture is named after the id; shelf "1" is on, "0" off, so one("G2", "S1", "0") is
        // seller S1's goods off the shelf.
        auto one = [](const std::string& id, const std::string& seller, const std::string& shelf) {
            return "<goods><goodsId>" + id + "</goodsId><goodsName>n" + id + "</goodsName><goodsPrice>1.50</goodsPrice>"
                + "<goodsUrl>goods/" + id + ".jpg,goods/b.jpg</goodsUrl><sellerId>" + seller + "</sellerId><isPutGoods>"
                + shelf + "</isPutGoods></goods>";
        };
        writeFile(dataDir / "seed" / "goods.xml",
            "<catalogue>" + one("G1", "S1", "1") + one("G2", "S1", "0") + one("G3", "S2", "1") + "</catalogue>");
        // Coupons C1 to C5 carry ticketstype 1 to 5, and C6 carries only cpType 5, giving six
        // coupons in all, the count the known-goods cases expect.
        std::string seed = "<coupons-seed>";
        for (auto kind : { "1", "2", "3", "4", "5" })
            seed += std::string("<coupons><cpId>C") + kind + "</cpId><ticketstype>" + kind + "</ticketstype></coupons>";
        seed += "<coupons><cpId>C6</cpId><cpType>5</cpType></coupons></coupons-seed>";
        writeFile(dataDir / "seed" / "coupons.xml", seed);
        // Goods and cart hold references to the module built before them, so favourites is built
        // first and the members are declared in the same order, destroying coupons first and
        // favourites last.
        favourites = std::make_unique<FavouritesService>(dataDir);
        goods = std::make_unique<GoodsService>(dataDir, *favourites);
        cart = std::make_unique<CartService>(dataDir, *goods);
        coupons = std::make_unique<CouponService>(dataDir, *goods);
        goods->install(server);
        cart->install(server);
        coupons->install(server);
    }

    // A missing reply or a non-200 status fails the test without stopping it, and a missing reply
    // yields an empty list so the caller's count check reports it.
    RecordList get(const std::string& path, const std::string& element)
    {
        auto reply = client->Get("/kvtapp/rest/goodsModuleInfo/" + path);
        EXPECT_TRUE(reply);
        if (!reply)
            return {};
        EXPECT_EQ(reply->status, 200);
        return XmlReader::getArrayFromXML(reply->body, element);
    }

    std::unique_ptr<FavouritesService> favourites;
    std::unique_ptr<GoodsService> goods;
    std::unique_ptr<CartService> cart;
    std::unique_ptr<CouponService> coupons;
};

TEST_F(CouponAndSellerGoodsTest, CouponsOfEveryKindForKnownGoodsOfAResident)
{
    struct Case {
        std::string query;
        size_t count;
    };
    // %7C is a URL-encoded "|": one known goods among unknown ones still gets all six coupons,
    // while only unknown goods, no userId, an empty goodsId or bare separators get none.
    std::vector<Case> cases {
        { "getCouponsInfoForGoods?projectId=7&goodsId=G1&userId=1001", 6 },
        { "getCouponsInfoForGoods?projectId=7&goodsId=NOPE%7CG3&userId=1001", 6 },
        { "getCouponsInfoForGoods?projectId=7&goodsId=NOPE&userId=1001", 0 },
        { "getCouponsInfoForGoods?projectId=7&goodsId=G1", 0 },
        { "getCouponsInfoForGoods?projectId=7&goodsId=&userId=1001", 0 },
        { "getCouponsInfoForGoods?projectId=7&goodsId=%7C%7C&userId=1001", 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ(get(c.query, "coupons").size(), c.count) << c.query;

    std::vector<std::string> kinds;
    for (auto& record : get("getCouponsInfoForGoods?goodsId=G1&userId=1001", "coupons"))
        kinds.push_back(record.count("ticketstype") ? record.at("ticketstype") : "cpType:" + record.at("cpType"));
    EXPECT_EQ(kinds, (std::vector<std::string> { "1", "2", "3", "4", "5", "cpType:5" }));
}

TEST_F(CouponAndSellerGoodsTest, SellerGoodsAreTheSellersGoodsOnTheShelf)
{
    // S1 has G1 and G2, but G2 is off the shelf, so only G1 is listed.
    auto s1 = get("getGoodsBySeller?sellerId=S1", "result");
    ASSERT_EQ(s1.size(), 1u) << "G2 is off the shelf";
    // The record has exactly these four fields; goodsPic is the whole goodsUrl with both pictures,
    // and sellerId and the shelf flag are not returned.
    EXPECT_EQ(s1[0], (Record { { "goodsId", "G1" }, { "goodsName", "nG1" }, { "goodsPrice", "1.50" },
                         { "goodsPic", "goods/G1.jpg,goods/b.jpg" } }));
    EXPECT_EQ(get("getGoodsBySeller?sellerId=S2", "result").size(), 1u);
    EXPECT_TRUE(get("getGoodsBySeller?sellerId=NOPE", "result").empty());
    EXPECT_TRUE(get("getGoodsBySeller?sellerId=", "result").empty());
    EXPECT_TRUE(get("getGoodsBySeller", "result").empty());
}

}

namespace {

// A seller's coupon serves that seller's goods and deals only; the property's welfare coupons (no seller)
// serve everything, the housekeeping deal included.
TEST(DemoCoupons, ASellersCouponIsOfferedAndTakenOffOnlyForItsOwnGoods)
{
    // The demo folder is found relative to this source file, so the test relies on the source tree
    // layout.
    const auto demo = std::filesystem::path(__FILE__).parent_path() / "../../server/demo";
    operatorstub::OperatorServices services(demo);
    operatorstub::StandInServer server;
    server.setDataDirectory(demo);
    services.install(server);
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    struct Case {
        const char* goods;
        std::vector<std::string> offered;
    } cases[] {
        { "G1001", { "CP101", "CP102", "CP103", "CP104", "CP105", "CP106" } },
        { "G1001|G1002", { "CP101", "CP102", "CP103", "CP104", "CP105", "CP106" } },
        { "T2001", { "CP105", "CP106" } }, // the housekeeping deal of another seller
        { "G2001", { "CP105", "CP106" } },
        { "70", { "CP105", "CP106" } }, // a home service of the property
        { "G1001|G1003", { "CP105", "CP106" } }, // two sellers at once: no seller's coupon serves both
    };
    for (auto& c : cases) {
        auto reply = client.Get("/kvtapp/rest/goodsModuleInfo/getCouponsInfoForGoods?userId=1001&goodsId=" + std::string(c.goods));
        ASSERT_TRUE(reply) << c.goods;
        std::vector<std::string> offered;
        for (auto& record : XmlReader::getArrayFromXML(reply->body, "coupons"))
            offered.push_back(record["cpId"]);
        EXPECT_EQ(offered, c.offered) << c.goods;
    }
    auto& coupons = services.module<operatorstub::CouponService>();
    // A seller's coupon on another seller's deal gives an empty or false result, while CP105 with
    // the same arguments gives a single share of 500.
    EXPECT_FALSE(coupons.dealShares("1001", { "CP101" }, "T2001", 9900, 1)) << "a grocer's coupon on the deal";
    EXPECT_EQ(coupons.dealShares("1001", { "CP105" }, "T2001", 9900, 1), std::vector<int64_t> { 500 });
    server.stop();
}

}
