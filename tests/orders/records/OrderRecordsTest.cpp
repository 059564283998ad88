/*
 * Checks how order records read their fields from one flat dictionary, and how MaterialsText
 * splits a goods text into materialsModel lines. It has two layouts: a list layout cut at commas
 * and colons, and a detail layout that reads JSON when the text is an array of objects and
 * otherwise falls back to a loose cut. One test runs detailLayoutAsJson and detailLayoutAsAnyJson
 * on edge texts and requires that they agree. The last tests check that isDetailMaterials picks
 * the layout and that AfterSaleApplyModel::typeOf turns afterSalesType into a number or NoType.
 */
#include "orders/records/CommodityOrderDetailModel.h"
#include "orders/records/CommodityOrderListModel.h"
#include "orders/records/MaterialsText.h"
#include "orders/records/ServiceOrderModel.h"
#include "orders/aftersale/AfterSaleApplyModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Opt = std::optional<std::string>;

// name, price, num, special of every line.
std::vector<std::vector<Opt>> listFields(const std::vector<materialsModel>& lines)
{
    // Each line's four list-layout fields become one row of optionals, so a whole parse compares
    // in one EXPECT_EQ while absent (nullopt) and empty ("") stay apart.
    std::vector<std::vector<Opt>> fields;
    for (auto& line : lines)
        fields.push_back({ line.CommodityName, line.CommodityPrice, line.CommodityNum, line.CommoditySpecialPrice });
    return fields;
}

// id, name, price, num, picture, reviews, state of every line.
std::vector<std::vector<Opt>> detailFields(const std::vector<materialsModel>& lines)
{
    std::vector<std::vector<Opt>> fields;
    for (auto& line : lines) {
        // EXPECT rather than ASSERT, so a stray special price is reported for its line and the
        // rows are still compared.
        EXPECT_FALSE(line.CommoditySpecialPrice) << "the detail layout has no special price";
        fields.push_back({ line.CommodityId, line.CommodityName, line.CommodityPrice, line.CommodityNum,
            line.CommodityPic, line.CommodityReviews, line.CommodityState });
    }
    return fields;
}

// Items are cut at ',' and fields at ':'. Name, price and num become "" when missing, but the
// special price stays absent unless a fourth field exists. For example, "a:1" gives
// {"a","1","",none} and "a:1:2:" gives an empty special price.
TEST(GoodsLines, ListLayoutGivesOneLinePerItemWithMissingFieldsEmpty)
{
    struct Case {
        Opt text;
        std::vector<std::vector<Opt>> lines;
    };
    // none stands for nullopt, set apart from "" in every expected row.
    const Opt none;
    const Case cases[] = {
        { "苹果:10.00:2,香蕉:5.00:1:4.50", { { "苹果", "10.00", "2", none }, { "香蕉", "5.00", "1", "4.50" } } },
        { "a:1:2:3:4", { { "a", "1", "2", "3" } } }, // a fifth field is ignored
        { "a:1", { { "a", "1", "", none } } }, // short items keep their row
        { "a:1:2,,b:3:4", { { "a", "1", "2", none }, { "", "", "", none }, { "b", "3", "4", none } } },
        { "a:1:2:", { { "a", "1", "2", "" } } }, // an empty fourth field is present, empty
        { "", { { "", "", "", none } } },
        { none, { { "", "", "", none } } }, // an absent text still gives the order its row
        { " a : 1 :2", { { " a ", " 1 ", "2", none } } }, // nothing trimmed
    };
    for (auto& c : cases)
        EXPECT_EQ(listFields(MaterialsText::listLayout(c.text)), c.lines) << c.text.value_or("(absent)");
}

// In the JSON reading, a value is kept whatever its type. Numbers and booleans keep their source
// text ("10.00" stays "10.00"), null becomes absent, nested objects and arrays are skipped, and a
// repeated key keeps its last value.
TEST(GoodsLines, DetailLayoutReadsValidJsonWhateverTheValuesHold)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::vector<Opt>> lines;
    };
    const Opt none;
    const Case cases[] = {
        { "two objects in order",
            R"([{"goodsId":"7","goodsName":"苹果","unitPrice":"10.00","numbers":"2","goodsUrl":"p/7.jpg","reviews":"1","asState":"0"},{"goodsId":"8"}])",
            { { "7", "苹果", "10.00", "2", "p/7.jpg", "1", "0" }, { "8", none, none, none, none, none, none } } },
        { "a full address keeps its colon", R"([{"goodsId":"7","goodsUrl":"http://files.example/p/7.jpg"}])",
            { { "7", none, none, none, "http://files.example/p/7.jpg", none, none } } },
        { "commas and braces inside values", R"([{"goodsId":"7","goodsName":"盒装{大},小}"},{"goodsId":"8"}])",
            { { "7", "盒装{大},小}", none, none, none, none, none }, { "8", none, none, none, none, none, none } } },
        { "blanks around the parts", "[ { \"goodsId\" : \"7\" , \"numbers\": \"2\" } ,\n {\"goodsId\":\"8\"} ]",
            { { "7", none, none, "2", none, none, none }, { "8", none, none, none, none, none, none } } },
        { "numbers by their source text", R"([{"goodsId":7,"unitPrice":10.00,"numbers":2,"reviews":true}])",
            { { "7", none, "10.00", "2", none, "true", none } } },
        { "null is absent and nested values are skipped",
            R"([{"goodsId":null,"goodsName":{"zh":"苹果"},"goodsUrl":["a","b"],"numbers":"3"}])",
            { { none, none, none, "3", none, none, none } } },
        { "later keys win", R"([{"goodsId":"7","goodsId":"9"}])", { { "9", none, none, none, none, none, none } } },
        { "an empty array", "[]", {} },
    };
    for (auto& c : cases)
        EXPECT_EQ(detailFields(MaterialsText::detailLayout(c.text)), c.lines) << c.name;
}

// Each text must give equal results from both readers, whichever of them handles it. The texts
// include escapes, raw non-ASCII bytes, trailing text, a trailing comma, a leading byte-order mark
// and embedded NUL bytes.
TEST(GoodsLines, TheQuickReadingOfTheUsualShapeAgreesWithTheGeneralReader)
{
    // Texts at the edges of what the quick reading takes on itself; whichever reads them, the lines are the same.
    const std::string texts[] = {
        R"([{"goodsId":"7","goodsName":"苹果","asState":"0"},{"goodsId":"8","reviews":null}])",
        R"([{"goodsId":"7","goodsId":null}])",
        R"([{"goodsName":"a\"b","goodsId":"7"}])",
        R"([{"goodsName":"\u82f9\u679c"}])",
        "[{\"goodsName\":\"tab\there\"}]",
        "[{\"goodsName\":\"\xe8\x8b\"}]",
        "[{\"goodsName\":\"\xed\xa0\x80\"}]",
        "[{\"goodsName\":\"\xc0\xaf\"}]",
        "[{\"goodsName\":\"\xf4\x90\x80\x80\"}]",
        "[{\"goodsName\":\"\xf0\x9f\x8d\x8e\"}]",
        R"([{"reviews":true,"asState":false}])",
        R"([{"reviews":truex}])",
        R"([{"goodsId":"7"}] x)",
        R"([{"goodsId":"7"},])",
        R"([{"goodsId":"7",}])",
        R"([{"goodsId":"7"}{"goodsId":"8"}])",
        R"({"goodsId":"7"})",
        R"(["7"])",
        "\t[ {\r\n\"goodsId\" :\"7\" } ]\n",
        "[",
        "",
        // Texts the quick reading turns away by itself, and their neighbours that only the general reader takes.
        R"([{"goodsId":"7"},{"goodsId":"8"}})",
        R"([{"goodsId":"7"} "x"])",
        R"([{goodsId:"7"}])",
        R"([{"goodsId" "7"}])",
        R"([{"goodsId":"7" "numbers":"2"}])",
        R"([{"goodsId":"7"},"8"])",
        R"([{"goodsId":"7"},[]])",
        R"([{"goodsId":"7"},8])",
        R"([{"goodsId":"7"}]])",
        std::string("[{\"goodsId\":\"7\"}]\0\0", 19),
        std::string("[{\"goodsId\":\"7\"}\0]", 18),
        "\xef\xbb\xbf[{\"goodsId\":\"7\"}]",
        R"([{"goodsId":"7"}] [)",
    };
    // Whole results are compared, so the two readers must agree on every field and on the number
    // of lines.
    for (auto& text : texts)
        EXPECT_EQ(MaterialsText::detailLayoutAsJson(text), MaterialsText::detailLayoutAsAnyJson(text)) << text;
}

TEST(GoodsLines, DetailLayoutThatIsNotAnArrayOfObjectsIsCutAsTheOlderWritersExpect)
{
    struct Case {
        const char* name;
        Opt text;
        std::vector<std::vector<Opt>> lines;
    };
    const Opt none;
    const Case cases[] = {
        { "unquoted, one object", "[{goodsId:7,numbers:2}]", { { "7", none, none, "2", none, none, none } } },
        { "a value is cut at its colon", "[{goodsId:7,goodsUrl:http://x/p.jpg}]",
            { { "7", none, none, none, "http", none, none } } },
        { "two closing braces end the parse", R"([{"goodsId":"7"}}{"goodsId":"8"}])",
            { { "7", none, none, none, none, none, none } } },
        { "a blank after a colon stays in the value", "[{goodsId: 7}]", { { " 7", none, none, none, none, none, none } } },
        { "a blank after a comma makes another key", "[{goodsId:7, numbers:2}]",
            { { "7", none, none, none, none, none, none } } },
        { "a piece without a brace and a part without a colon are skipped", "[x}{goodsId:7,junk}]",
            { { "7", none, none, none, none, none, none } } },
        { "an array of texts", R"(["a","b"])", {} },
        { "absent", none, {} },
        { "empty", "", {} },
        { "one character", "[", {} },
        { "two characters", "[]", {} },
        { "broken JSON", R"([{"goodsId":"7"})", { { "7", none, none, none, none, none, none } } },
    };
    for (auto& c : cases)
        EXPECT_EQ(detailFields(MaterialsText::detailLayout(c.text)), c.lines) << c.name;
}

// An absent flag, "0" or "" gives the list layout, and any other text, even "yes", gives the
// detail layout. The test tells them apart by CommodityId, which only the detail layout fills.
TEST(OrderRecords, TheLayoutFollowsIsDetailMaterials)
{
    const std::string detail = R"([{"goodsId":"7"}])";
    const std::pair<Opt, bool> cases[] = {
        { std::nullopt, false }, { "0", false }, { "", false }, { "1", true }, { "yes", true },
    };
    for (auto& [flag, detailLayout] : cases) {
        Record record { { "materials", detail } };
        if (flag)
            record["isDetailMaterials"] = *flag;
        // A new order for each case, so no flag or line carries over from the one before.
        CommodityOrderBaseModel order;
        order.initWithDictionary(record);
        ASSERT_EQ(order.materialsArray.size(), 1u) << flag.value_or("(absent)");
        EXPECT_EQ(order.materialsArray[0].CommodityId.has_value(), detailLayout) << flag.value_or("(absent)");
        // The flag is kept on the order exactly as the record gave it, absent included.
        EXPECT_EQ(order.isDetailMaterials, flag);
    }
}

// One flat record fills several nested parts: "money" reaches both orderBase and payInfo. Unknown
// keys are ignored, and keys the record lacks stay nullopt.
TEST(OrderRecords, AnOrderIsReadFromOneFlatDictionaryAndAbsentKeysStayAbsent)
{
    Record record { { "orderId", "O1" }, { "orderNum", "N1" }, { "state", "待付款" }, { "money", "12.30" },
        { "payment", "0" }, { "ifPay", "0" }, { "asState", "0" }, { "materials", "a:1:2,b:3:4" },
        { "moduleType", "1" }, { "address", "3幢801" }, { "sellerName", "阳光生鲜" }, { "unknown", "x" } };
    CommodityOrderListModel goods;
    goods.initWithDictionary(record);
    EXPECT_EQ(goods.orderBase.orderId, "O1");
    EXPECT_EQ(goods.orderBase.money, "12.30");
    EXPECT_EQ(goods.payInfo.money, "12.30");
    EXPECT_EQ(goods.payInfo.payment, "0");
    EXPECT_EQ(goods.userInfo.address, "3幢801");
    EXPECT_EQ(goods.orderBase.sellerName, "阳光生鲜");
    EXPECT_EQ(goods.moduleType, "1");
    EXPECT_EQ(goods.orderBase.materialsArray.size(), 2u);
    EXPECT_FALSE(goods.orderBase.createDate);
    EXPECT_FALSE(goods.payInfo.couponsId);

    // The same record is used again with the flag set and JSON goods, so only the layout changes
    // for the detail model.
    record["isDetailMaterials"] = "1";
    record["materials"] = R"([{"goodsId":"7"}])";
    CommodityOrderDetailModel detail;
    detail.initWithDictionary(record);
    ASSERT_EQ(detail.orderBase.materialsArray.size(), 1u);
    EXPECT_EQ(detail.orderBase.materialsArray[0].CommodityId, "7");

    ServiceOrderModel service;
    service.initWithDictionary({ { "orderId", "V1" }, { "materials", "a:1:2" }, { "appointmenTime", "2026-12-14 09:30:00" } });
    // The message says the service model never parses its text; here its materials stay the raw
    // "a:1:2".
    EXPECT_EQ(service.orderBase.materials, "a:1:2") << "a service's text is never parsed";
    EXPECT_EQ(service.orderBase.appointmenTime, "2026-12-14 09:30:00");
    // payInfo.money stays absent because this record has no "money" key.
    EXPECT_FALSE(service.payInfo.money);
}

// typeOf reads the number a text starts with, even past blanks or trailing text: " 1 " and "3元"
// are read. Numbers without a named type, such as 7, pass through unchanged. Zero, negatives, text
// that is no number, "" and an absent value give NoType.
TEST(AfterSaleApplyRecord, TheTypeIsTheNumberTheReplyGivesOrNone)
{
    struct Case {
        Opt text;
        unsigned type;
    };
    const Case cases[] = {
        { "2", AfterSaleApplyModel::RefundOnly },
        { "3", AfterSaleApplyModel::ReturnAndRefund },
        { " 1 ", AfterSaleApplyModel::OtherType },
        { "3元", AfterSaleApplyModel::ReturnAndRefund },
        { "7", 7u },
        { "0", AfterSaleApplyModel::NoType },
        { "-2", AfterSaleApplyModel::NoType },
        { "", AfterSaleApplyModel::NoType },
        { "退款", AfterSaleApplyModel::NoType },
        { std::nullopt, AfterSaleApplyModel::NoType },
        // Past the type's range a number used to wrap round into another type.
        { "4294967298", AfterSaleApplyModel::NoType },
        { "4294967296", AfterSaleApplyModel::NoType },
        { "99999999999999999999", AfterSaleApplyModel::NoType },
        { "4294967295", 4294967295u },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        EXPECT_EQ(AfterSaleApplyModel::typeOf(c.text), c.type);
        // The record path through BaseModel::fromDictionary must give the same type as typeOf. An
        // absent text leaves the key out of the record.
        Record record;
        if (c.text)
            record["afterSalesType"] = *c.text;
        EXPECT_EQ(BaseModel::fromDictionary<AfterSaleApplyModel>(record)->afterSalesType, c.type);
    }
}

}
