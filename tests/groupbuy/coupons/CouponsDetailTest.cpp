/*
 * Checks that building a CouponsDetail from a reply record fills each optional string field from
 * the key of the same name. An empty value stays an empty string, and a key that never arrives
 * leaves its field absent. An extra key, cpNo, sits in the record alongside the known ones.
 */
#include "groupbuy/coupons/CouponsDetail.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(CouponsDetail, EachFieldFromTheKeyOfItsOwnNameAbsentWhenTheReplyLacksIt)
{
    auto detail = BaseModel::fromDictionary<CouponsDetail>(
        Record { { "batchNumber", "B7" }, { "buyNumber", "2" }, { "conditionsPrice", "100" }, { "couponsCode", "C9" },
            { "cpTitle", "周末券" }, { "cpType", "1" }, { "createDate", "2026-12-01 09:00:00" }, { "creator", "物业" },
            { "generateNumber", "500" }, { "preferentialPrice", "" }, { "sellerId", "S3" }, { "cpNo", "ignored" } });
    // Each case holds a reference to the field rather than a copy, so it reads the parsed object
    // directly; detail has to outlive the cases vector.
    struct Case {
        const char* key;
        const std::optional<std::string>& field;
        std::optional<std::string> expected;
    };
    std::vector<Case> cases {
        { "batchNumber", detail->batchNumber, "B7" },
        { "buyNumber", detail->buyNumber, "2" },
        { "conditionsPrice", detail->conditionsPrice, "100" },
        { "couponsCode", detail->couponsCode, "C9" },
        { "cpTitle", detail->cpTitle, "周末券" },
        { "cpType", detail->cpType, "1" },
        { "createDate", detail->createDate, "2026-12-01 09:00:00" },
        { "creator", detail->creator, "物业" },
        { "generateNumber", detail->generateNumber, "500" },
        // Sent empty stays empty; not sent stays absent.
        { "preferentialPrice", detail->preferentialPrice, "" },
        { "sellerId", detail->sellerId, "S3" },
        { "useDirections", detail->useDirections, std::nullopt },
    };
    // The key is streamed into the failure message so that a mismatch names the field that failed.
    for (auto& c : cases)
        EXPECT_EQ(c.field, c.expected) << c.key;
}

}
