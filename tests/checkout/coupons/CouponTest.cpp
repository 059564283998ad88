/*
 * Checks Coupon's discount and bill arithmetic in cents for each coupon kind, the keys it falls
 * back on, the checkout reply parsers that turn XML into coupons and cart lines, and how
 * CouponTableViewCell presents a coupon. Coupons are built from Record field maps through
 * initWithDictionary, so each case is just the fields the server would send. Bill cases run with
 * the clock set in SetUp and put back in TearDown, so validity bounds are compared with a known
 * now.
 */
#include "checkout/coupons/Coupon.h"
#include "app/AppConfig.h"
#include "checkout/CheckoutReplies.h"
#include "checkout/coupons/CouponTableViewCell.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a coupon from fields alone.
Coupon coupon(const Record& fields)
{
    Coupon made;
    made.initWithDictionary(fields);
    return made;
}

// Thresholds and amounts are in yuan, prices in cents. Cash 20 off from 100: 9999 cents gives 0,
// 10000 gives 2000. A discount of 85 keeps 85%, so 9990 loses 1498.5, rounded to 1499. A discount
// of 150 takes nothing, and -20 takes the whole price. Kinds 4, 6, empty or absent take nothing.
TEST(Coupon, DiscountOfEachKindInCents)
{
    struct Case {
        Record fields;
        int64_t priceCents;
        int64_t discountCents;
    };
    std::vector<Case> cases {
        // Cash: from the threshold on, the amount, at most the price.
        { { { "ticketstype", "1" }, { "conditionsPrice", "100" }, { "preferentialPrice", "20" } }, 9999, 0 },
        { { { "ticketstype", "1" }, { "conditionsPrice", "100" }, { "preferentialPrice", "20" } }, 10000, 2000 },
        { { { "ticketstype", "1" }, { "conditionsPrice", "0" }, { "preferentialPrice", "20" } }, 1500, 1500 },
        { { { "ticketstype", "1" }, { "preferentialPrice", "20" } }, 500, 500 },
        { { { "ticketstype", "1" }, { "conditionsPrice", "0.1" }, { "preferentialPrice", "5" } }, 10, 10 },
        // Discount: the percentage still paid; a percentage between cents rounds half away from zero.
        { { { "ticketstype", "2" }, { "discount", "80" } }, 5000, 1000 },
        { { { "ticketstype", "2" }, { "discount", "85" } }, 9990, 1499 },
        { { { "ticketstype", "2" }, { "discount", "85" }, { "conditionsPrice", "100" } }, 9990, 0 },
        { { { "ticketstype", "2" }, { "discount", "" } }, 5000, 0 },
        { { { "ticketstype", "2" } }, 5000, 0 },
        { { { "ticketstype", "2" }, { "discount", "150" } }, 5000, 0 },
        { { { "ticketstype", "2" }, { "discount", "-20" } }, 5000, 5000 },
        // Spend and save: needs a threshold; never more than the price.
        { { { "ticketstype", "3" }, { "conditionsPrice", "100" }, { "preferentialPrice", "30" } }, 15000, 3000 },
        { { { "ticketstype", "3" }, { "conditionsPrice", "100" }, { "preferentialPrice", "30" } }, 9900, 0 },
        { { { "ticketstype", "3" }, { "conditionsPrice", "10" }, { "preferentialPrice", "30" } }, 2000, 2000 },
        { { { "ticketstype", "3" }, { "preferentialPrice", "30" } }, 20000, 0 },
        // Buy and get, and unknown kinds: nothing here.
        { { { "ticketstype", "4" }, { "buyNumber", "2" }, { "givenNumber", "1" } }, 5000, 0 },
        { { { "ticketstype", "" }, { "preferentialPrice", "20" } }, 5000, 0 },
        { { { "ticketstype", "6" }, { "preferentialPrice", "20" } }, 5000, 0 },
        { { { "preferentialPrice", "20" } }, 5000, 0 },
        // Welfare: the amount, at most the price, whatever the threshold says.
        { { { "ticketstype", "5" }, { "preferentialPrice", "20" }, { "conditionsPrice", "1000" } }, 1500, 1500 },
        { { { "ticketstype", "5" }, { "preferentialPrice", "20" } }, 5000, 2000 },
        { { { "ticketstype", "5" }, { "preferentialPrice", "-20" } }, 5000, 0 },
        { { { "ticketstype", "5" }, { "preferentialPrice", "20" } }, 0, 0 },
        { { { "ticketstype", "5" }, { "preferentialPrice", "20" } }, -100, 0 },
        // The kind from "cpType" when "ticketstype" is absent.
        { { { "cpType", "5" }, { "preferentialPrice", "8" } }, 5000, 800 },
        { { { "ticketstype", "4" }, { "cpType", "5" }, { "preferentialPrice", "8" } }, 5000, 0 },
    };
    // Each case is checked both in cents and through the yuan form, which must agree.
    for (auto& c : cases) {
        auto made = coupon(c.fields);
        std::string described;
        for (auto& [key, value] : c.fields)
            described += key + "=" + value + " ";
        // Each message lists the case's fields so a failing case can be found.
        EXPECT_EQ(made.getDiscountMoneyWithPriceCents(c.priceCents), c.discountCents) << described << "at " << c.priceCents;
        EXPECT_DOUBLE_EQ(made.getDiscountMoneyWithPrice(c.priceCents / 100.0), c.discountCents / 100.0) << described;
    }
}

// The bill of a count at a unit price at 2026-12-13 10:00 on the test clock, put back afterwards.
class CouponBill : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every bill case runs at this one fixed time.
        foundation::Clock::setNow(*foundation::DateFormat::parse("2026-12-13 10:00", "yyyy-MM-dd HH:mm"));
    }
    // The system clock is put back so other tests are not held at the fixed time.
    void TearDown() override { foundation::Clock::useSystemClock(); }
};

TEST_F(CouponBill, TakesOffWhatTheDiscountRuleDoesWhileTheCouponIsValid)
{
    const Record cash { { "ticketstype", "1" }, { "state", "1" }, { "conditionsPrice", "100" },
        { "preferentialPrice", "20" } };
    // The fields are taken by value, so cash itself never changes; each pair overrides or adds one
    // key.
    auto with = [&](Record fields, std::initializer_list<std::pair<const char*, const char*>> changes) {
        for (auto& [key, value] : changes)
            fields[key] = value;
        return fields;
    };
    struct Case {
        Record fields;
        int64_t count, unitCents, billCents;
    };
    // 3 × 3990 = 11970 reaches the 10000 threshold and pays 9970; 2 × 3990 = 7980 does not and
    // pays all. A state other than "1", or none, pays all. The bounds are inclusive, and an end
    // one second before now pays all. Discount 80 of 2 × 2500 pays 4000; spend and save on 5 × 500
    // pays 0, on 3 × 10000 pays 27000; welfare 20 off 1500 pays 0. 4 × (max / 2) stays at the
    // largest int64 instead of wrapping.
    std::vector<Case> cases {
        // 3 × 39.90 = 119.70 reaches the threshold: 20 off, once.
        { cash, 3, 3990, 9970 },
        { cash, 2, 3990, 7980 },
        { cash, 0, 3990, 0 },
        // Not usable: the whole total.
        { with(cash, { { "state", "0" } }), 3, 3990, 11970 },
        { with(cash, { { "state", "" } }), 3, 3990, 11970 },
        { { { "ticketstype", "1" }, { "conditionsPrice", "100" }, { "preferentialPrice", "20" } }, 3, 3990, 11970 },
        // The validity, in minutes or with seconds; the bounds themselves are inside.
        { with(cash, { { "startDate", "2026-12-13 10:01" } }), 3, 3990, 11970 },
        { with(cash, { { "startDate", "2026-12-13 10:00" }, { "endDate", "2026-12-13 10:00" } }), 3, 3990, 9970 },
        { with(cash, { { "endDate", "2026-12-13 09:59:59" } }), 3, 3990, 11970 },
        { with(cash, { { "endDate", "2026-12-31 23:59:59" } }), 3, 3990, 9970 },
        // A bound that is no date leaves that side open.
        { with(cash, { { "startDate", "soon" }, { "endDate", "" } }), 3, 3990, 9970 },
        // Discount: the percentage still paid, of the total.
        { { { "ticketstype", "2" }, { "state", "1" }, { "discount", "80" } }, 2, 2500, 4000 },
        // Spend and save takes its amount once, never more than the total.
        { { { "ticketstype", "3" }, { "state", "1" }, { "conditionsPrice", "10" }, { "preferentialPrice", "30" } }, 5,
            500, 0 },
        { { { "ticketstype", "3" }, { "state", "1" }, { "conditionsPrice", "100" }, { "preferentialPrice", "30" } }, 3,
            10000, 27000 },
        // Buy and get is priced by the order pages: the whole total here.
        { { { "ticketstype", "4" }, { "state", "1" }, { "buyNumber", "2" }, { "givenNumber", "1" } }, 3, 1000, 3000 },
        { { { "ticketstype", "5" }, { "state", "1" }, { "preferentialPrice", "20" } }, 1, 1500, 0 },
        // A total past what cents can hold stays at the largest bill rather than wrapping round.
        { with(cash, { { "state", "0" } }), 4, std::numeric_limits<int64_t>::max() / 2,
            std::numeric_limits<int64_t>::max() },
    };
    for (auto& c : cases) {
        std::string described;
        for (auto& [key, value] : c.fields)
            described += key + "=" + value + " ";
        EXPECT_EQ(coupon(c.fields).billByCouponWithNumCents(c.count, c.unitCents), c.billCents)
            << described << c.count << " x " << c.unitCents;
    }
}

// sellerName falls back to couponsCode, then cpId; cpNo falls back to couponsCode and is otherwise
// absent. A key that is present but empty is kept, never replaced by a fallback. Coupons start
// unticked.
TEST(Coupon, ReadsFallBackKeysOnlyWhenTheFirstIsAbsent)
{
    struct Case {
        Record fields;
        std::optional<std::string> sellerName, cpNo;
    };
    std::vector<Case> cases {
        { { { "sellerName", "店" }, { "couponsCode", "C9" }, { "cpId", "7" } }, "店", "C9" },
        { { { "couponsCode", "C9" }, { "cpId", "7" } }, "C9", "C9" },
        { { { "cpId", "7" } }, "7", std::nullopt },
        { { { "sellerName", "" }, { "cpId", "7" }, { "cpNo", "N1" }, { "couponsCode", "C9" } }, "", "N1" },
    };
    for (auto& c : cases) {
        auto made = coupon(c.fields);
        EXPECT_EQ(made.sellerName(), c.sellerName);
        EXPECT_EQ(made.cpNo(), c.cpNo);
        EXPECT_FALSE(made.isSelected());
    }
}

TEST(CheckoutReplies, TellNotXmlFromAnEmptyList)
{
    // No body, or a body that is not XML, gives no list at all; "<list/>" gives an empty one.
    EXPECT_FALSE(CheckoutReplies::coupons(std::nullopt));
    EXPECT_FALSE(CheckoutReplies::coupons(std::string("not xml <")));
    EXPECT_EQ(CheckoutReplies::coupons(std::string("<list/>"))->size(), 0u);
    auto two = CheckoutReplies::coupons(
        std::string("<list><coupons><cpId>1</cpId><cpType>5</cpType></coupons><coupons><cpId>2</cpId></coupons></list>"));
    ASSERT_EQ(two->size(), 2u);
    // Without ticketstype the kind is read from cpType.
    EXPECT_EQ(two->front()->ticketstype(), "5");

    // JSON is refused like any other non-XML body.
    EXPECT_FALSE(CheckoutReplies::cartLines(std::string("{\"goods\":[]}")));
    auto lines = CheckoutReplies::cartLines(std::string("<list><goods><goodsId>G1</goodsId><shopGoodsCount>null"
                                                        "</shopGoodsCount></goods><goods><goodsId></goodsId></goods>"
                                                        "<goods><goodsName>x</goodsName></goods></list>"));
    // Of three goods, only the one with a goods id is kept; one has an empty id and one none.
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(lines->front()->count(), 0) << "a count that is no number reads as 0 and the line is kept";
}

class CouponCellTest : public ::testing::Test {
protected:
    testsupport::TestHome home;
    // One cell shared by the picker test, so its reuse between coupons can be checked.
    std::shared_ptr<CouponTableViewCell> cell { std::make_shared<CouponTableViewCell>() };
};

// Cash shows its amount and threshold on two lines; every other kind shows one line. The discount
// 85 reads "8.5折", and a threshold of 99.9 shows as 99.
TEST_F(CouponCellTest, ShowsTheAmountOfEachKind)
{
    struct Case {
        Record fields;
        std::string kindName, single, preferential, conditions;
        bool twoLines;
    };
    std::vector<Case> cases {
        { { { "ticketstype", "1" }, { "preferentialPrice", "20" }, { "conditionsPrice", "50" } }, "代金券", "", "￥20", "满50可用", true },
        { { { "ticketstype", "2" }, { "discount", "85" } }, "折扣券", "8.5折", "", "", false },
        { { { "ticketstype", "3" }, { "preferentialPrice", "20" }, { "conditionsPrice", "99.9" } }, "满减券", "满99减20", "", "", false },
        { { { "ticketstype", "4" }, { "buyNumber", "2" }, { "givenNumber", "1" } }, "买赠券", "买2赠1", "", "", false },
        { { { "ticketstype", "5" }, { "preferentialPrice", "8" } }, "福利券", "￥8", "", "", false },
    };
    for (auto& c : cases) {
        // A fresh cell per case, so no text from an earlier kind is left over.
        auto fresh = std::make_shared<CouponTableViewCell>();
        fresh->loadCellData(coupon(c.fields), false);
        EXPECT_EQ(fresh->ticketsTypeLabel()->text(), c.kindName);
        EXPECT_EQ(fresh->singleLineLabel()->text(), c.single) << c.kindName;
        EXPECT_EQ(fresh->preferentialPriceLabel()->text(), c.preferential) << c.kindName;
        EXPECT_EQ(fresh->conditionsPriceLabel()->text(), c.conditions) << c.kindName;
        EXPECT_EQ(fresh->doubleLineView()->isHidden(), !c.twoLines) << c.kindName;
        EXPECT_EQ(fresh->singleLineView()->isHidden(), c.twoLines) << c.kindName;
    }
}

TEST_F(CouponCellTest, ValidityLogoAndTheBoxOfThePicker)
{
    struct Case {
        std::optional<std::string> start, end;
        std::string text;
    };
    // A range needs both bounds, and an end alone gives "until" text; a start alone, even one that
    // is no full date, or no bounds at all, shows that there is no validity.
    std::vector<Case> cases {
        { "2016-01-01 00:00:00", "2016-03-31 23:59:59", "有效期自2016-01-01起至2016-03-31止" },
        { std::nullopt, "2016-03-31 23:59:59", "有效期至2016-03-31止" },
        { "2016-01", std::nullopt, "没有有效期" },
        { std::nullopt, std::nullopt, "没有有效期" },
    };
    for (auto& c : cases)
        EXPECT_EQ(CouponTableViewCell::validityText(c.start, c.end), c.text);

    // A relative logo path gets the file server's base in front, a path already carrying it is
    // left as it is, and an empty path stays empty.
    EXPECT_EQ(CouponTableViewCell::logoURL(std::string("upload/a.png")), AppConfig::fileServerBase() + "upload/a.png");
    auto absolute = AppConfig::fileServerBase() + "x/b.png";
    EXPECT_EQ(CouponTableViewCell::logoURL(absolute), absolute);
    EXPECT_EQ(CouponTableViewCell::logoURL(std::string()), "");

    auto ticked = coupon({ { "ticketstype", "5" }, { "preferentialPrice", "8" } });
    ticked.setIsSelected(true);
    // In the picker the box is shown, 25 wide, and follows the coupon's ticked state; outside it
    // the box is hidden and 0 wide.
    cell->loadCellData(ticked, true);
    EXPECT_FALSE(cell->checkBoxBtn()->isHidden());
    EXPECT_TRUE(cell->checkBoxBtn()->isSelected());
    EXPECT_EQ(cell->checkBoxWidth(), 25);
    // Reused for an unticked coupon, then in the resident's own list.
    cell->loadCellData(coupon({ { "ticketstype", "1" } }), true);
    EXPECT_FALSE(cell->checkBoxBtn()->isSelected());
    cell->loadCellData(ticked, false);
    EXPECT_TRUE(cell->checkBoxBtn()->isHidden());
    EXPECT_EQ(cell->checkBoxWidth(), 0);

    // No kind: the kind's texts stay as the row last showed them; the rest is filled.
    cell->loadCellData(coupon({ { "property", "商品" }, { "cpModule", "商城" }, { "sellerName", "店" } }), false);
    // The kind's label keeps the welfare text from the previous load, and property and module are
    // joined with "|".
    EXPECT_EQ(cell->ticketsTypeLabel()->text(), "福利券");
    EXPECT_EQ(cell->propertyLabel()->text(), "商品|商城");
    EXPECT_EQ(cell->sellerName()->text(), "店");
}

}
