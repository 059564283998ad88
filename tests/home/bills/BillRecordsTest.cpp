/*
 * Checks the bill records' reading rules with no server involved: how BillAmount turns text into
 * whole cents and judges the payment minimum, how a bill line splits its date text into month and
 * year, and how records built from a dictionary keep empty texts apart from absent ones.
 */
#include "home/bills/BillAmount.h"
#include "home/bills/BillListModel.h"
#include "home/bills/BuildingListModel.h"
#include "home/bills/PaymentHistoryModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

TEST(BillAmountTest, ReadsTheLeadingDecimalNumberExactly)
{
    struct Case {
        std::string text;
        std::optional<int64_t> cents; // none: no amount
        bool minimum;
        std::string twoDecimals;
    };
    // The number is read from the leading characters after any spaces, and a half cent rounds up:
    // "7.255" gives 726 and "0001.005" gives 101. Reading stops at the first character outside a
    // plain decimal, so "1e3" is 1.00 and "12.5.3" is 12.50. At most thirteen whole digits fit;
    // fourteen, or rounding that reaches fourteen, reads as no amount.
    for (auto& c : std::vector<Case> {
             { "12.5", 1250, true, "12.50" },
             { "0.1", 10, true, "0.10" },
             { "0.10000001", 10, true, "0.10" },
             { "0.09", 9, false, "0.09" },
             { "0.099999", 10, false, "0.10" }, // rounds to ten cents, yet lies below the minimum
             { "0", 0, false, "0.00" },
             { "", std::nullopt, false, "" },
             { ".", std::nullopt, false, "" },
             { "abc", std::nullopt, false, "" },
             { "inf", std::nullopt, false, "" },
             { "nan", std::nullopt, false, "" },
             { "-inf", std::nullopt, false, "" },
             { "12abc", 1200, true, "12.00" },
             { "12.5.3", 1250, true, "12.50" },
             { "1e3", 100, true, "1.00" },
             { "  7.255", 726, true, "7.26" },
             { "+3", 300, true, "3.00" },
             { "-5", -500, false, "-5.00" },
             { "-0.0", 0, false, "0.00" },
             { ".5", 50, true, "0.50" },
             { "5.", 500, true, "5.00" },
             { "0001.005", 101, true, "1.01" },
             { "16777217.01", 1677721701, true, "16777217.01" }, // beyond single precision's whole numbers
             { "9999999999999.99", 999999999999999, true, "9999999999999.99" },
             { "99999999999999", std::nullopt, false, "" },
             { "9999999999999.994", 999999999999999, true, "9999999999999.99" },
             { "9999999999999.995", std::nullopt, false, "" }, // rounds up to a fourteenth whole digit
             { "-9999999999999.999", std::nullopt, false, "" },
         }) {
        SCOPED_TRACE("\"" + c.text + "\"");
        auto amount = BillAmount::read(c.text);
        ASSERT_EQ(amount.has_value(), c.cents.has_value());
        // readOrZero agrees with read wherever read finds an amount, and gives zero cents wherever
        // it finds none.
        EXPECT_EQ(BillAmount::readOrZero(c.text).cents(), c.cents.value_or(0));
        if (!amount)
            continue;
        EXPECT_EQ(amount->cents(), *c.cents);
        // The minimum is judged on the text's exact value, not on the rounded cents, which is why
        // a text rounding to ten cents can still fall short.
        EXPECT_EQ(amount->reachesMinimumPayment(), c.minimum);
        EXPECT_EQ(amount->twoDecimals(), c.twoDecimals);
    }
    // Of the texts that hold no amount, only those with a number too large for the cents say so.
    for (auto& [text, tooLarge] : std::vector<std::pair<std::string, bool>> { { "99999999999999", true },
             { "9999999999999.995", true }, { "-9999999999999.999", true }, { "00000000000001.5", false },
             { "9999999999999.99", false }, { "abc", false }, { "", false }, { ".", false } }) {
        SCOPED_TRACE("\"" + text + "\"");
        EXPECT_EQ(BillAmount::tooLarge(text), tooLarge);
    }
    EXPECT_DOUBLE_EQ(BillAmount::read("12.5")->yuan(), 12.5);
    EXPECT_EQ(BillAmount::fromCents(12075).twoDecimals(), "120.75");
}

TEST(BillRecordsTest, BillDateMonthAndYearTakeWhatTheTextHas)
{
    struct Case {
        std::optional<std::string> billDate;
        std::string month, year;
    };
    // The month is the first two characters and the year the next five at most, counted in
    // characters rather than bytes. A separator therefore lands at the start of the year, or at
    // the end of the month when the month has one digit. Short, empty or absent text gives what is
    // there, down to empty.
    for (auto& c : std::vector<Case> {
             { "11/2026", "11", "/2026" },
             { "11/2026 extra", "11", "/2026" },
             { "12月2026年", "12", "月2026" },
             { "1月2026", "1月", "2026" },
             { "1", "1", "" },
             { "", "", "" },
             { std::nullopt, "", "" },
             { "十一月二〇二六年", "十一", "月二〇二六" },
         }) {
        SCOPED_TRACE(c.billDate.value_or("(absent)"));
        BillListModel line;
        line.billDate = c.billDate;
        EXPECT_EQ(line.billMonth(), c.month);
        EXPECT_EQ(line.billYear(), c.year);
    }
}

TEST(BillRecordsTest, RecordsKeepTheirElementsTextsAndTellAbsentFromEmpty)
{
    // An element sent empty stays an empty text, while one never sent stays absent.
    auto line = BaseModel::fromDictionary<BillListModel>(
        { { "receivableId", "R1" }, { "fiName", "物业费" }, { "receivable", "" }, { "billType", "1" } });
    EXPECT_EQ(line->fiName, "物业费");
    EXPECT_EQ(line->receivable, "");
    EXPECT_FALSE(line->billDate);
    // A billType of "1" reads as paid, and settlement is not assumed when its element is missing.
    EXPECT_TRUE(line->isPaid());
    EXPECT_FALSE(line->isSettled());

    auto house = BaseModel::fromDictionary<BuildingListModel>({ { "buildingId", "B1" }, { "buildAddress", "一栋101室" } });
    EXPECT_EQ(house->buildingId, "B1");
    EXPECT_EQ(house->buildAddress, "一栋101室");
    EXPECT_FALSE(house->address);

    auto record = BaseModel::fromDictionary<PaymentHistoryModel>({ { "paymentType", "线上缴费" }, { "state", "2" } });
    EXPECT_EQ(record->paymentTypeName, "线上缴费") << "the record's field takes the element paymentType";
    EXPECT_FALSE(record->payMentAmount);
}

}
