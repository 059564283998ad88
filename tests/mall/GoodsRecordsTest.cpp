/*
 * Tests how server records become goods values. GoodsPacking splits packed texts into pictures,
 * styles, stock, tags, coupon, payment and delivery kinds, and reads integers and picture
 * addresses. WaresDetail, WaresList and GoodsComment tell an absent field from an empty one. A
 * list entry turns into a cart record, and a special-offer total is computed in cents.
 * GoodWaresList reads a floor's goods from JSON text. Most tests are tables of cases that report
 * the failing case's name or input.
 */
#include "app/AppConfig.h"
#include "mall/GoodWaresList.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresDetail.h"
#include "mall/WaresList.h"
#include "mall/detail/GoodsComment.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using std::nullopt;

// The packed formats, one table: the reader, the packed text, what it reads.
struct PackedCase {
    // Used as the parameterised test's name, so it must stay unique and a valid test-name text.
    const char* name;
    // Every reader is adapted to take an optional text and return the pieces as texts, so one
    // table can hold them all.
    std::function<Texts(const std::optional<std::string>&)> read;
    // nullopt stands for a field the server left out, which is distinct from "".
    std::optional<std::string> text;
    Texts expected;
};

// Splits at the first ';' into the style list and the stock list. It expects a present text that
// contains ';', as every table case does.
Texts stylesWithStock(const std::optional<std::string>& packed)
{
    // "styles;stock": each style as name=stock, "!" marking an unavailable one.
    auto cut = packed->find(';');
    Texts shown;
    for (auto& each : GoodsPacking::styleStocks(packed->substr(0, cut), packed->substr(cut + 1)))
        shown.push_back(each.name + "=" + each.stock + (each.available ? "" : "!"));
    return shown;
}

// Shows each delivery method as id/name/price so a whole method compares as one text.
Texts deliveryMethods(const std::optional<std::string>& text)
{
    Texts shown;
    for (auto& each : GoodsPacking::deliveryMethods(text))
        shown.push_back(each.id + "/" + each.name + "/" + each.price);
    return shown;
}

class PackedFormats : public ::testing::TestWithParam<PackedCase> { };

// Applies each case's reader to its text and compares all the pieces in order.
TEST_P(PackedFormats, ReadAsTheServerPacksThem)
{
    auto& c = GetParam();
    EXPECT_EQ(c.read(c.text), c.expected);
}

// Highlights from the table follow. Stock is judged as text: "0", "-1", "05", "null" and a missing
// stock are unavailable, while "5", "10" and "abc" are available. A style without a stock gets
// "0". Only one trailing empty style piece is dropped. Coupon kinds come out in code order, and
// codes 9 and 0 are ignored. Payment kinds keep a fixed order, and "12" matches neither 1 nor 2.
// Delivery entries are cut at "@tazu@": names need at least three parts, and methods need exactly
// three.
INSTANTIATE_TEST_SUITE_P(Goods, PackedFormats,
    ::testing::Values(
        PackedCase { "PicturesSkipEmptyEntries", GoodsPacking::pictures, "a.jpg,,b.jpg", { "a.jpg", "b.jpg" } },
        PackedCase { "NoPictures", GoodsPacking::pictures, nullopt, {} },
        PackedCase { "TrailingCommaIsNoStyle", GoodsPacking::styles, "红,蓝,", { "红", "蓝" } },
        PackedCase { "OnlyTheLastEmptyPieceIsDropped", GoodsPacking::styles, ",红", { "", "红" } },
        PackedCase { "EmptyStyleText", GoodsPacking::styles, "", {} },
        PackedCase { "StockJudgedAsText", stylesWithStock, "a,b,c,d,e,f,g;0,5,-1,05,10,abc,", 
            { "a=0!", "b=5", "c=-1!", "d=05!", "e=10", "f=abc", "g=!" } },
        PackedCase { "NullStockIsZero", stylesWithStock, "a,b;null,3", { "a=null!", "b=3" } },
        PackedCase { "ShortStockListLeavesStylesUnavailable", stylesWithStock, "a,b,;5", { "a=5", "b=0!" } },
        PackedCase { "ServiceTags", GoodsPacking::serviceTags, "正品|包邮", { "正品", "包邮" } },
        PackedCase { "NoServiceTags", GoodsPacking::serviceTags, "", {} },
        PackedCase { "CouponKindsInCodeOrder", GoodsPacking::couponKindNames, "3,1,9", { "满减券", "代金券" } },
        PackedCase { "AllCouponKinds", GoodsPacking::couponKindNames, "1,2,3,4,5,0",
            { "代金券", "折扣券", "满减券", "买赠券", "福利券" } },
        PackedCase { "PaymentKindsInFixedOrder", GoodsPacking::paymentKindNames, "2,1", { "在线支付", "货到付款" } },
        PackedCase { "PaymentCodesAreWholePieces", GoodsPacking::paymentKindNames, "12,3", {} },
        PackedCase { "DeliveryNamesOfLongEntries", GoodsPacking::deliveryNames,
            "1@tazu@送货上门@tazu@5.00,2@tazu@自提", { "送货上门" } },
        PackedCase { "DeliveryMethodsOfExactlyThreeParts", deliveryMethods,
            "1@tazu@送货上门@tazu@5.00,2@tazu@自提,3@tazu@快递@tazu@8@tazu@x", { "1/送货上门/5.00" } }),
    [](const auto& info) { return std::string(info.param.name); });

// Skips leading spaces and takes an optional sign and the digits up to the first other character,
// so "12abc" gives 12. A text without digits gives 0. Values past the int64 range clamp to its
// maximum or minimum, and the exact maximum is kept.
TEST(GoodsPacking, IntegerTextsSaturate)
{
    struct Case {
        const char* text;
        int64_t value;
    } cases[] {
        { "12abc", 12 },
        { "", 0 },
        { "abc", 0 },
        { "  -7", -7 },
        { "+3", 3 },
        { "99999999999999999999999", std::numeric_limits<int64_t>::max() },
        { "-99999999999999999999999", std::numeric_limits<int64_t>::min() },
        { "9223372036854775807", std::numeric_limits<int64_t>::max() },
    };
    for (auto& c : cases)
        EXPECT_EQ(GoodsPacking::leadingInteger(c.text), c.value) << c.text;
}

// A relative path is put after the file-server base. An address that already starts with the base
// is left alone, and an empty path stays empty. The platform is reset on both ends so the operator
// setting does not reach other tests.
TEST(GoodsPacking, PictureAddresses)
{
    apptest::resetPlatform();
    AppConfig::useOperatorAt("http://127.0.0.1:9/");
    auto base = AppConfig::fileServerBase();
    EXPECT_EQ(GoodsPacking::pictureURL("goods/a.jpg"), base + "goods/a.jpg");
    EXPECT_EQ(GoodsPacking::pictureURL(base + "goods/a.jpg"), base + "goods/a.jpg");
    EXPECT_EQ(GoodsPacking::pictureURL(""), "");
    apptest::resetPlatform();
}

// A missing goodsId or selectedStyle stays absent. Missing goodsPrice and isPutGoods come out as
// "", and an empty paymentType stays "". The text "null" is kept as it is, and shopGoodsCount
// "12件" is read as its leading integer, 12.
TEST(WaresRecords, AbsentAndEmptyAreToldApart)
{
    WaresDetail detail;
    detail.initWithDictionary({ { "goodsName", "米" }, { "shopGoodsCount", "12件" }, { "paymentType", "" },
        { "sgBrand", "null" } });
    EXPECT_EQ(detail.goodsId, nullopt);
    EXPECT_EQ(detail.goodsName, "米");
    EXPECT_EQ(detail.goodsPrice, "");
    EXPECT_EQ(detail.paymentType, "");
    EXPECT_EQ(detail.isPutGoods, "");
    EXPECT_EQ(detail.sgBrand, "null") << "placeholder texts are kept";
    EXPECT_EQ(detail.shopGoodsCount, 12);
    EXPECT_EQ(detail.selectedStyle, nullopt);

    // The server's newGoods key fills isNewGoods. The special-offer fields default to "" when
    // missing.
    WaresList entry;
    entry.initWithDictionary({ { "goodsId", "G1" }, { "newGoods", "1" } });
    EXPECT_EQ(entry.goodsName, nullopt);
    EXPECT_EQ(entry.isNewGoods, "1");
    EXPECT_EQ(entry.specialOfferStatus, "") << "the special-offer fields are empty, not absent";
    EXPECT_EQ(entry.specialOfferPrice, "");

    GoodsComment comment;
    comment.initWithDictionary({ { "desc", "好" } });
    EXPECT_EQ(comment.desc, "好");
    EXPECT_EQ(comment.goodsPic, nullopt);
}

// The selected style is the first piece of standardModel. "红,蓝," gives "红", while ",红", "" and a
// missing field all give "". The record copies salesGoods and the goods id, leaves moduleType and
// label absent, and sets service to "".
TEST(WaresRecords, ListEntryBecomesCartRecordWithItsFirstStyle)
{
    struct Case {
        std::optional<std::string> styles;
        std::string selected;
    } cases[] { { "红,蓝,", "红" }, { ",红", "" }, { "", "" }, { nullopt, "" }, { "单一", "单一" } };
    for (auto& c : cases) {
        WaresList entry;
        Record record { { "goodsId", "G7" }, { "goodsPrice", "3.50" }, { "salesGoods", "1" } };
        if (c.styles)
            record["standardModel"] = *c.styles;
        entry.initWithDictionary(record);
        WaresDetail detail;
        detail.initWithWaresList(entry);
        EXPECT_EQ(detail.selectedStyle, c.selected) << c.styles.value_or("(none)");
        EXPECT_EQ(detail.salesGoods, "1");
        EXPECT_EQ(detail.moduleType, nullopt) << "a list entry carries no module type";
        EXPECT_EQ(detail.label, nullopt);
        EXPECT_EQ(detail.service, "");
        EXPECT_EQ(detail.cartWares().goodsId, "G7");
    }
}

// With the offer active and not yet bought, one unit costs the offer price and the rest cost the
// regular price. For example, 3 units give 990 + 2 × 2000 = 4990 cents, and 0 units are still
// charged as one, 990. An offer price of 0, empty or negative falls back to the regular price for
// all units. An offer already bought or not active charges all units regularly: 3 × 1990 = 5970.
// An overflowing total clamps to the int64 maximum.
TEST(WaresRecords, SpecialOfferTotalInExactCents)
{
    struct Case {
        const char* status;
        const char* bought;
        const char* special;
        const char* price;
        int64_t units;
        int64_t cents;
    } cases[] {
        { "1", "0", "9.9", "20", 3, 4990 },
        { "1", "0", "9.9", "20", 1, 990 },
        { "1", "0", "9.9", "20", 0, 990 },
        { "1", "0", "0", "20", 3, 4000 },
        { "1", "0", "", "20", 3, 4000 },
        { "1", "0", "-5", "20", 2, 2000 },
        { "1", "1", "9.9", "19.9", 3, 5970 },
        { "0", "0", "9.9", "19.9", 3, 5970 },
        { "0", "0", "9.9", "19.9", 0, 0 },
        { "0", "0", "", "99999999999", std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() },
    };
    for (auto& c : cases) {
        WaresDetail detail;
        detail.initWithDictionary({ { "specialOfferStatus", c.status }, { "specialOfferBuy", c.bought },
            { "specialOfferPrice", c.special }, { "goodsPrice", c.price } });
        // Set after init, because initWithDictionary fills shopGoodsCount from the record, which
        // here has no count.
        detail.shopGoodsCount = c.units;
        EXPECT_EQ(detail.calculationTotlePriceCents(), c.cents) << c.status << c.bought << " " << c.units;
    }
}

// The text is read as a JSON array, and only non-empty objects become entries, in order. Commas
// and braces inside strings or nested objects do not split entries. Empty text and a top-level
// object give nothing. Text that is not valid JSON falls back to a cut that keeps the complete
// leading objects and drops the broken one.
TEST(GoodsListText, ParsedAsJsonArray)
{
    struct Case {
        const char* name;
        std::string text;
        Texts ids;
    } cases[] {
        { "Empty", "", {} },
        { "EmptyArray", "[]", {} },
        { "One", R"([{"goodsId":"A"}])", { "A" } },
        { "TwoInOrder", R"([{"goodsId":"A"},{"goodsId":"B"}])", { "A", "B" } },
        { "BraceCommaInsideText", R"([{"goodsId":"A","goodsName":"x},y"},{"goodsId":"B"}])", { "A", "B" } },
        { "NestedObject", R"([{"goodsId":"A","extra":{"k":1},"goodsName":"n"},{"goodsId":"B"}])", { "A", "B" } },
        { "NonObjectsAndEmptyObjectsSkipped", R"([1,"s",{},null,{"goodsId":"C"}])", { "C" } },
        { "NotAnArray", R"({"goodsId":"A"})", {} },
        { "NotJsonFallsBackToTheCut", R"([{"goodsId":"A"},{"goodsId":"B"},{broken])", { "A", "B" } },
    };
    for (auto& c : cases) {
        Texts ids;
        // "?" marks an entry without an id, so no expected list should contain it.
        for (auto& entry : GoodWaresList::parseGoodsList(c.text))
            ids.push_back(entry.goodsId.value_or("?"));
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// JSON numbers and booleans become their text, so 17, 9.5 and true give "17", "9.5" and "true". A
// JSON null leaves the field absent. The goods come from the "GoodsList" key, and an empty record
// gives an empty list with gcId absent.
TEST(GoodsListText, JsonValuesBecomeText)
{
    GoodWaresList floor;
    floor.initWithDictionary({ { "gcName", "生鲜" }, { "GoodsList",
        R"([{"goodsId":17,"goodsPrice":9.5,"specialOfferStatus":true,"goodsName":null,"goodsUrl":"a.jpg"}])" } });
    ASSERT_EQ(floor.goodsList.size(), 1u);
    auto& entry = floor.goodsList[0];
    EXPECT_EQ(entry.goodsId, "17");
    EXPECT_EQ(entry.goodsPrice, "9.5");
    EXPECT_EQ(entry.specialOfferStatus, "true");
    EXPECT_EQ(entry.goodsName, nullopt);
    EXPECT_EQ(floor.gcName, "生鲜");
    EXPECT_EQ(floor.gcId, nullopt);

    GoodWaresList bare;
    bare.initWithDictionary({});
    EXPECT_TRUE(bare.goodsList.empty());
}

}
