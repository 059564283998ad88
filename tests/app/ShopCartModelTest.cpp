/*
 * Exercises the cart line model's pricing and parsing. makeLines turns compact specs into lines,
 * and resetSpecialOfferUseRight must run first: it decides, per goods id, which ticked line holds
 * the special-offer right before the line, total, saving and offer-count functions read those
 * lines. Prices are parsed from text into whole cents, summed as integers and printed back with
 * two decimals. Other tests check the yes/no states derived from the offer status and bought
 * texts, and how a server record and a table row fill a line's fields.
 */
#include "app/ShopCartModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Text = std::optional<std::string>;

// The defaults describe offer goods (status "1") not yet bought ("0") and ticked, so most cases
// name only the id, the count and the two prices.
struct LineSpec {
    std::string goodsId;
    int64_t count;
    Text currentPrice;
    Text specialPrice;
    Text status { "1" };
    Text bought { "0" };
    bool ticked { true };
};

// Each spec becomes a fresh shared line, and goodsId is stored as the line's ws id, which is what
// the offer right groups by.
ShopCartModel::List makeLines(const std::vector<LineSpec>& entries)
{
    ShopCartModel::List lines;
    for (auto& entry : entries) {
        auto line = std::make_shared<ShopCartModel>();
        line->setWsId(entry.goodsId);
        line->setCount(entry.count);
        line->setCurrentPrice(entry.currentPrice);
        line->setSpecialOfferPrice(entry.specialPrice);
        line->setSpecialOfferStatus(entry.status);
        line->setSpecialOfferBuy(entry.bought);
        line->setIsSelected(entry.ticked);
        lines.push_back(line);
    }
    return lines;
}

// One table row: the expected price of each line after the right is assigned, the list total, the
// saving from offers and how many goods used one.
struct OfferCase {
    const char* name;
    std::vector<LineSpec> lines;
    std::vector<std::string> linePrices; // after resetSpecialOfferUseRight
    std::string total;
    std::string saving;
    int32_t offers;
};

class ShopCartSpecialOfferTest : public ::testing::TestWithParam<OfferCase> { };

TEST_P(ShopCartSpecialOfferTest, PricesTheFirstUnitOfEachGoodsOnceAtItsSpecialPrice)
{
    auto& c = GetParam();
    auto lines = makeLines(c.lines);
    // This must come before the price reads, because it decides which line of each goods gets the
    // special price.
    ShopCartModel::resetSpecialOfferUseRight(lines);

    std::vector<std::string> linePrices;
    for (auto& line : lines)
        linePrices.push_back(ShopCartModel::priceText(line->calculationTotlePriceCents()));
    EXPECT_EQ(linePrices, c.linePrices);
    EXPECT_EQ(ShopCartModel::priceText(ShopCartModel::calculationPriceCents(lines)), c.total);
    EXPECT_EQ(ShopCartModel::priceText(ShopCartModel::calculationSpecialOfferPriceCents(lines)), c.saving);
    EXPECT_EQ(ShopCartModel::specialOffeCount(lines), c.offers);
    // The double results are the same cents.
    EXPECT_EQ(ShopCartModel::calculationPrice(lines), ShopCartModel::calculationPriceCents(lines) / 100.0);
}

// one_line_of_three: 1.00 + 2 × 10.00 = 21.00, saving 10.00 − 1.00 = 9.00. two_styles_both_ticked:
// only the first ticked line of A gets the offer (1.00); the other stays at 20.00.
// only_second_style_ticked: the unticked line keeps 10.00 and the ticked one costs 1.00 + 10.00,
// while the total still sums both lines. no_special_price: an absent price parses as 0, so the
// first unit is free. two_goods: A saves 9.00 and B saves 4.00, 13.00 in all. cents_sum: 0.30 +
// 0.20 + 59.97 = 60.47 exactly.
INSTANTIATE_TEST_SUITE_P(Cases, ShopCartSpecialOfferTest,
    ::testing::Values(OfferCase { "one_line_of_three", { { "A", 3, "10", "1" } }, { "21.00" }, "21.00", "9.00", 1 },
        OfferCase { "two_styles_both_ticked", { { "A", 1, "10", "1" }, { "A", 2, "10", "1" } }, { "1.00", "20.00" },
            "21.00", "9.00", 1 },
        OfferCase { "only_second_style_ticked",
            { { "A", 1, "10", "1", "1", "0", false }, { "A", 2, "10", "1", "1", "0", true } }, { "10.00", "11.00" },
            "21.00", "9.00", 1 },
        OfferCase { "already_bought", { { "A", 2, "10", "1", "1", "1" } }, { "20.00" }, "20.00", "0.00", 0 },
        OfferCase { "not_an_offer", { { "A", 2, "10", "1", "0", "0" } }, { "20.00" }, "20.00", "0.00", 0 },
        OfferCase {
            "no_special_price_first_unit_free", { { "A", 2, "10", std::nullopt } }, { "10.00" }, "10.00", "10.00", 1 },
        OfferCase { "two_goods_each_save_once", { { "A", 2, "10", "1" }, { "B", 1, "4.50", "0.50" } },
            { "11.00", "0.50" }, "11.50", "13.00", 2 },
        OfferCase { "line_of_no_units_costs_nothing", { { "A", 0, "10", "1" } }, { "0.00" }, "0.00", "0.00", 0 },
        OfferCase { "cents_sum_without_drift",
            { { "A", 3, "0.10", "", "0" }, { "B", 1, "0.20", "", "0" }, { "C", 3, "19.99", "", "0" } },
            { "0.30", "0.20", "59.97" }, "60.47", "0.00", 0 }),
    [](auto& info) { return std::string(info.param.name); });

TEST(ShopCartModelTest, DerivedStatesCompareExactText)
{
    // An offer needs status exactly "1". The right needs bought exactly "0", and the no-right
    // state needs exactly "1", so "2", empty and absent texts give neither. Using the right also
    // needs it not to be abandoned.
    struct Case {
        Text status, bought;
        bool abandoned, offer, right, noRight, uses;
    };
    const Case cases[] = {
        { "1", "0", false, true, true, false, true },
        { "1", "0", true, true, true, false, false },
        { "1", "1", false, true, false, true, false },
        { "1", "2", false, true, false, false, false },
        { "2", "0", false, false, false, false, false },
        { "", "0", false, false, false, false, false },
        { std::nullopt, std::nullopt, false, false, false, false, false },
    };
    for (auto& c : cases) {
        ShopCartModel line;
        line.setSpecialOfferStatus(c.status);
        line.setSpecialOfferBuy(c.bought);
        line.setIsAbandonSpecialOfferUseRight(c.abandoned);
        SCOPED_TRACE(c.status.value_or("<absent>") + "/" + c.bought.value_or("<absent>"));
        EXPECT_EQ(line.isSpecialOfferGoods(), c.offer);
        EXPECT_EQ(line.isHasSpecialOfferRight(), c.right);
        EXPECT_EQ(line.isSpecialOfferNoRight(), c.noRight);
        EXPECT_EQ(line.isUseSpecialOfferRight(), c.uses);
    }

    // Bought line A makes the list one with a spent right and with offer goods, yet no line uses
    // an offer, since B's status is "0".
    auto lines = makeLines({ { "A", 1, "10", "1", "1", "1" }, { "B", 1, "10", "1", "0", "0" } });
    EXPECT_TRUE(ShopCartModel::isSpecialOfferNoRight(lines));
    EXPECT_TRUE(ShopCartModel::isHasSpecialOffer(lines));
    EXPECT_FALSE(ShopCartModel::isUseSpecialOffer(lines));
}

TEST(ShopCartModelTest, PassingTheRightLeavesUntickedGoodsAlone)
{
    // Both of A's lines are unticked; both of B's are ticked.
    auto lines = makeLines({ { "A", 1, "10", "1", "1", "0", false }, { "A", 1, "10", "1", "1", "0", false },
        { "B", 1, "10", "1", "1", "0", true }, { "B", 1, "10", "1", "1", "0", true } });
    // Set beforehand to show that the reset clears a stale abandon flag instead of keeping it.
    lines[0]->setIsAbandonSpecialOfferUseRight(true);
    ShopCartModel::resetSpecialOfferUseRight(lines);
    EXPECT_FALSE(lines[0]->isAbandonSpecialOfferUseRight()); // no ticked line of A: every line keeps it
    EXPECT_FALSE(lines[1]->isAbandonSpecialOfferUseRight());
    EXPECT_FALSE(lines[2]->isAbandonSpecialOfferUseRight()); // the first ticked line of B holds it
    EXPECT_TRUE(lines[3]->isAbandonSpecialOfferUseRight());
}

TEST(ShopCartModelTest, PriceTextsReadAsWholeCents)
{
    // Half a cent rounds up (12.345 to 1235, 12.344 to 1234). Leading spaces and trailing
    // non-digits are skipped and an exponent counts. Text with no number gives 0, and a value too
    // large for int64 saturates at INT64_MAX.
    const std::pair<Text, int64_t> cases[] = {
        { "10", 1000 },
        { "0.1", 10 },
        { "19.99", 1999 },
        { "12.345", 1235 },
        { "12.344", 1234 },
        { " 7.5元", 750 },
        { ".5", 50 },
        { "-1.5", -150 },
        { "1e2", 10000 },
        { "abc", 0 },
        { "", 0 },
        { std::nullopt, 0 },
        { "99999999999999999999999", INT64_MAX },
    };
    for (auto& [text, cents] : cases)
        EXPECT_EQ(ShopCartModel::priceCents(text), cents) << text.value_or("<absent>");

    // Printing always shows two decimals and keeps the sign below one unit: -5 cents prints as
    // "-0.05".
    EXPECT_EQ(ShopCartModel::priceText(2100), "21.00");
    EXPECT_EQ(ShopCartModel::priceText(5), "0.05");
    EXPECT_EQ(ShopCartModel::priceText(-5), "-0.05");
    EXPECT_EQ(ShopCartModel::priceText(0), "0.00");
}

TEST(ShopCartModelTest, ServerCartElementFillsTheLine)
{
    // Server field names differ from the line's: standardModel fills waresStyle, goodsPrice the
    // current price, goodsActualPrice the original price and shopGoodsCount the count.
    Record goods {
        { "projectId", "7" },
        { "goodsId", "G1" },
        { "standardModel", "500g" },
        { "goodsName", "Rice" },
        { "goodsUrl", "upload/rice.png" },
        { "goodsPrice", "8.00" },
        { "goodsActualPrice", "10.00" },
        { "sellerId", "S2" },
        { "sellerName", "Mill" },
        { "supportCoupons", "1" },
        { "deliveryType", "2" },
        { "moduleType", "5" },
        { "sgBrand", "B" },
        { "specialOfferStatus", "1" },
        { "specialOfferBuy", "0" },
        { "specialOfferPrice", "6.00" },
        { "paymentType", "" },
        { "shopGoodsCount", "3" },
    };
    auto line = BaseModel::fromDictionary<ShopCartModel>(goods);
    EXPECT_EQ(line->projectId(), "7");
    EXPECT_EQ(line->wsId(), "G1");
    EXPECT_EQ(line->waresStyle(), "500g");
    EXPECT_EQ(line->wsName(), "Rice");
    EXPECT_EQ(line->picUrl(), "upload/rice.png");
    EXPECT_EQ(line->currentPrice(), "8.00");
    EXPECT_EQ(line->originalPrice(), "10.00");
    EXPECT_EQ(line->sellerId(), "S2");
    EXPECT_EQ(line->sellerName(), "Mill");
    EXPECT_EQ(line->supportCoupons(), "1");
    EXPECT_EQ(line->deliveryType(), "2");
    EXPECT_EQ(line->moduleType(), "5");
    EXPECT_EQ(line->sgBrand(), "B");
    EXPECT_EQ(line->specialOfferPrice(), "6.00");
    EXPECT_EQ(line->paymentType(), "");
    // Fields the server record does not carry stay absent, and cartId falls back to 0.
    EXPECT_FALSE(line->isPutGoods());
    EXPECT_FALSE(line->storeRemainCount());
    EXPECT_EQ(line->count(), 3);
    EXPECT_EQ(line->cartId(), 0);
    EXPECT_FALSE(line->supportService());
    EXPECT_FALSE(line->intoCartTime());

    // An empty record gives present-but-empty texts for the id and bought fields, leaves
    // paymentType absent, and gives a count of 1 instead of the plain default of 0.
    auto bare = BaseModel::fromDictionary<ShopCartModel>({});
    EXPECT_EQ(bare->wsId(), "");
    EXPECT_EQ(bare->specialOfferBuy(), "");
    EXPECT_FALSE(bare->paymentType());
    EXPECT_EQ(bare->count(), 1);

    // Count text yields its leading integer after any spaces: empty means 1, text without digits
    // means 0, and a minus sign is kept.
    const std::pair<const char*, int64_t> counts[]
        = { { "", 1 }, { "3", 3 }, { " 4 pcs", 4 }, { "abc", 0 }, { "-2", -2 } };
    for (auto& [text, count] : counts)
        EXPECT_EQ(BaseModel::fromDictionary<ShopCartModel>({ { "shopGoodsCount", text } })->count(), count) << text;
}

TEST(ShopCartModelTest, TableRowFillsTheLineByColumnNameInAnyCase)
{
    // Column names are matched ignoring case, so lower-case "wsid" fills wsId.
    DBRow row { {
        { "id", "12" },
        { "type", "0" },
        { "wsid", "G1" },
        { "wsname", std::nullopt },
        { "count", "2" },
        { "appointmentType", std::nullopt },
        { "currentprice", "8.00" },
        { "intocarttime", "20240102030405000001" },
        { "projectid", "7" },
        { "specialofferstatus", "1" }, // the table's own spelling
        { "specialofferbuy", "0" },
        { "specialofferprice", "6.00" },
        { "paymentType", std::nullopt },
        { "isPutGoods", "1" },
    } };
    auto line = BaseModel::fromResultRow<ShopCartModel>(row);
    EXPECT_EQ(line->cartId(), 12);
    EXPECT_EQ(line->count(), 2);
    // A NULL appointment type reads as 0.
    EXPECT_EQ(line->appointmentType(), 0);
    EXPECT_EQ(line->wsId(), "G1");
    EXPECT_EQ(line->wsName(), ""); // NULL text reads as empty
    EXPECT_EQ(line->sellerName(), ""); // so does a missing column
    EXPECT_EQ(line->intoCartTime(), "20240102030405000001");
    EXPECT_TRUE(line->isHasSpecialOfferRight());
    EXPECT_EQ(line->specialOfferPrice(), "6.00");
    EXPECT_FALSE(line->paymentType()); // these three stay absent
    EXPECT_FALSE(line->storeRemainCount());
    EXPECT_EQ(line->isPutGoods(), "1");
    EXPECT_FALSE(line->sgBrand());
    // The row holds the offer right with two units, so 6.00 for the first plus 8.00 for the second
    // gives 14.00.
    EXPECT_EQ(ShopCartModel::priceText(line->calculationTotlePriceCents()), "14.00");
}

TEST(ShopCartModelTest, PlainRecordIsEmpty)
{
    // Unlike a line built from an empty record, whose count is 1, a default-constructed line has
    // count 0 and prices at nothing.
    ShopCartModel line;
    EXPECT_FALSE(line.wsId());
    EXPECT_FALSE(line.projectId());
    EXPECT_EQ(line.count(), 0);
    EXPECT_FALSE(line.isSelected());
    EXPECT_EQ(line.calculationTotlePrice(), 0.0);
}

}
