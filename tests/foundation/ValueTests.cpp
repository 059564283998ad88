/*
 * Checks how foundation::Value reads a stored integer, double, bool or string loosely as text,
 * integer, double and bool, and that a double written as text parses back unchanged.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct Conversion {
    Value value;
    std::string text;
    int64_t integer;
    double number;
    bool boolean;
};

TEST(Value, ConversionsReadStoredValuesLoosely)
{
    // Doubles cut toward zero as integers (-3.75 gives -3) and 1e300 clamps to INT64_MAX; a string
    // reads its leading number after spaces and drops the rest, so "  -3.5 yuan" gives -3 and
    // -3.5, while ".25" gives 0.25 as a double yet 0 and false.
    const Conversion cases[] = {
        { int64_t(42), "42", 42, 42.0, true },
        { int64_t(-7), "-7", -7, -7.0, true },
        { int64_t(0), "0", 0, 0.0, false },
        { 2.0, "2", 2, 2.0, true },
        { 0.5, "0.5", 0, 0.5, true },
        { -3.75, "-3.75", -3, -3.75, true },
        { 0.1, "0.1", 0, 0.1, true },
        { 1e300, "1e+300", INT64_MAX, 1e300, true },
        { true, "1", 1, 1.0, true },
        { false, "0", 0, 0.0, false },
        { std::string("12abc"), "12abc", 12, 12.0, true },
        { std::string("  -3.5 yuan"), "  -3.5 yuan", -3, -3.5, true },
        { std::string("abc"), "abc", 0, 0.0, false },
        { std::string(""), "", 0, 0.0, false },
        { std::string("YES"), "YES", 0, 0.0, true },
        { std::string("true"), "true", 0, 0.0, true },
        { std::string("no"), "no", 0, 0.0, false },
        { std::string("007"), "007", 7, 7.0, true },
        { std::string("0"), "0", 0, 0.0, false },
        { std::string(".25"), ".25", 0, 0.25, false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueAsString(c.value), c.text);
        EXPECT_EQ(valueAsInteger(c.value), c.integer);
        EXPECT_EQ(valueAsDouble(c.value), c.number);
        EXPECT_EQ(valueAsBool(c.value), c.boolean);
    }
}

TEST(Value, NumberTextReadsBackExactly)
{
    // 0.1 + 0.2 needs 17 significant digits and 5e-324 is the smallest subnormal double, so text
    // with fewer digits would not read back equal.
    for (double d : { 0.1 + 0.2, 1.0 / 3.0, 123456789.123, 5e-324 })
        EXPECT_EQ(valueAsDouble(Value { valueAsString(Value { d }) }), d);
}

}
