/*
 * Reads a coupon's three optional category strings from one reply record and joins the non-empty
 * ones into a single text for display.
 */
#include "groupbuy/coupons/CouponSupportInfo.h"

void CouponSupportInfo::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    spSupport = valueFor(record, "spSupport");
    fwSupport = valueFor(record, "fwSupport");
    tgSupport = valueFor(record, "tgSupport");
}

std::string CouponSupportInfo::detailText() const
{
    std::string detail;
    for (auto* each : { &spSupport, &fwSupport, &tgSupport }) {
        if (each->value_or("").empty())
            continue;
        // Only present, non-empty values reach this line, so dereferencing the optional is valid;
        // with only fwSupport and tgSupport set, the text is those two joined by one newline.
        detail += (detail.empty() ? "" : "\n") + **each;
    }
    return detail.empty() ? "无" : detail;
}
