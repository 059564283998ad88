/*
 * Checks DateFormat's pattern formatting and strict parsing against a fixed local zone. The
 * fixture points TZ at Asia/Shanghai when its zone file exists, and at UTC otherwise. Expected
 * instants are built from wall-clock readings, so each case states its date as a person would read
 * it. Formatting cases cover each field letter, quoting and an unknown letter. Parse cases cover
 * defaults for omitted fields, wrong shapes and out-of-range values, and a last test feeds parse's
 * output back into format.
 */
#include "platform/foundation/DateFormat.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

using namespace foundation;
using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Dates are checked in China Standard Time (UTC+8, no daylight saving) where the zone database has it.
class DateFormatTest : public ::testing::Test {
protected:
    // TZ is process-wide, so its prior value is kept for TearDown. tzset then makes the C library
    // reread TZ before any conversion.
    void SetUp() override
    {
        if (char const* tz = std::getenv("TZ"))
            m_savedZone = tz;
        // Checking the zone file keeps m_offset in step with the zone actually set. Without the
        // file the tests run in UTC with no shift.
        bool haveShanghai = std::filesystem::exists("/usr/share/zoneinfo/Asia/Shanghai");
        ::setenv("TZ", haveShanghai ? "Asia/Shanghai" : "UTC", 1);
        ::tzset();
        m_offset = haveShanghai ? 8h : 0h;
    }

    void TearDown() override
    {
        // Restores TZ exactly, unsetting it when it was unset before, so later tests see the zone
        // they started with.
        if (m_savedZone)
            ::setenv("TZ", m_savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // An instant given by its local wall-clock reading.
    Clock::TimePoint local(year_month_day date, Clock::Duration time = 0s) const
    {
        // Subtracts the zone offset: 2016-03-05 14:07:09 read in Shanghai is 06:07:09 UTC.
        return sys_days { date } + time - m_offset;
    }

    std::optional<std::string> m_savedZone;
    hours m_offset { 0 };
};

TEST_F(DateFormatTest, FormatsEachField)
{
    auto instant = local(2016y / 3 / 5, 14h + 7min + 9s + 45ms);
    // Field letters are read by count: yyyy gives four digits, yy the last two, and M, d and H are
    // unpadded. SSS gives milliseconds. Quoted text is literal and a doubled quote is one quote.
    // EEE, which the expected output shows the formatter leaves alone, passes through as written.
    const std::pair<std::string, std::string> cases[] = {
        { "yyyy-MM-dd HH:mm:ss", "2016-03-05 14:07:09" },
        { "yyMMddHHmmss", "160305140709" },
        { "yyyy-MM-dd", "2016-03-05" },
        { "HH:mm", "14:07" },
        { "MM月dd日", "03月05日" },
        { "yyyy年M月d日 H时", "2016年3月5日 14时" },
        { "HH:mm:ss.SSS", "14:07:09.045" },
        { "yyyy'T'HH 'at' mm", "2016T14 at 07" },
        { "''yy''", "'16'" },
        { "EEE, yyyy", "EEE, 2016" },
    };
    for (auto& [pattern, expected] : cases)
        EXPECT_EQ(DateFormat::format(instant, pattern), expected) << pattern;

    // 999 ms must not round up into the next year.
    EXPECT_EQ(DateFormat::format(local(2016y / 12 / 31, 23h + 59min + 59s + 999ms), "yyyy-MM-dd HH:mm:ss.SSS"),
        "2016-12-31 23:59:59.999");
    // An instant half a second before the epoch must still show its fraction as .500.
    EXPECT_EQ(DateFormat::format(local(1969y / 12 / 31, 23h + 59min + 59s + 500ms), "yyyy-MM-dd HH:mm:ss.SSS"),
        "1969-12-31 23:59:59.500");
}

TEST_F(DateFormatTest, ParsesTextThatMatchesThePatternExactly)
{
    struct Case {
        std::string text;
        std::string pattern;
        std::optional<Clock::TimePoint> expected;
    };
    // Fields the pattern lacks take their 1970-01-01 midnight values, as the MM月dd日 and
    // HH:mm:ss.SSS cases show. A one-letter field takes one or two digits, so 3 and 12 pass but
    // 123 fails, while a doubled letter needs exactly two.
    const Case cases[] = {
        { "2016-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss", local(2016y / 3 / 5, 14h + 7min + 9s) },
        { "160305140709", "yyMMddHHmmss", local(2016y / 3 / 5, 14h + 7min + 9s) },
        { "2016-02-29", "yyyy-MM-dd", local(2016y / 2 / 29) },
        { "03月05日", "MM月dd日", local(1970y / 3 / 5) },
        { "3/5 9", "M/d H", local(1970y / 3 / 5, 9h) },
        { "12/25 23", "M/d H", local(1970y / 12 / 25, 23h) },
        { "14:07:09.045", "HH:mm:ss.SSS", local(1970y / 1 / 1, 14h + 7min + 9s + 45ms) },
        { "2016T14", "yyyy'T'HH", local(2016y / 1 / 1, 14h) },
        // Not the pattern's shape.
        { "2016-03-05 14:07", "yyyy-MM-dd HH:mm:ss", std::nullopt },
        { "2016-03-05 14:07:09 ", "yyyy-MM-dd HH:mm:ss", std::nullopt },
        { "2016-3-05", "yyyy-MM-dd", std::nullopt },
        { "2016-0a-05", "yyyy-MM-dd", std::nullopt },
        { "+016-03-05", "yyyy-MM-dd", std::nullopt },
        { "2016/03/05", "yyyy-MM-dd", std::nullopt },
        { "03月05号", "MM月dd日", std::nullopt },
        { "", "HH:mm", std::nullopt },
        { "123/5 9", "M/d H", std::nullopt },
        // Out of range.
        { "2016-13-05", "yyyy-MM-dd", std::nullopt },
        { "2016-00-05", "yyyy-MM-dd", std::nullopt },
        { "2016-03-00", "yyyy-MM-dd", std::nullopt },
        { "2015-02-29", "yyyy-MM-dd", std::nullopt },
        { "2016-04-31", "yyyy-MM-dd", std::nullopt },
        { "24:00", "HH:mm", std::nullopt },
        { "23:60", "HH:mm", std::nullopt },
        { "2016-03-05 14:07:60", "yyyy-MM-dd HH:mm:ss", std::nullopt },
        // Beyond what the clock can hold.
        { "2626-06-20 00:00:00", "yyyy-MM-dd HH:mm:ss", std::nullopt },
        { "1600-01-01", "yyyy-MM-dd", std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ(DateFormat::parse(c.text, c.pattern), c.expected) << c.text << " as " << c.pattern;
}

TEST_F(DateFormatTest, FullDateAndTimeRoundTrips)
{
    const std::string pattern = "yyyy-MM-dd HH:mm:ss";
    // 2038-01-19 11:14:08 in Shanghai is 03:14:08 UTC, the first second past a signed 32-bit count
    // of seconds since the epoch. In the UTC fallback it is eight hours later.
    for (std::string text : { "2016-03-05 14:07:09", "2000-01-01 00:00:00", "2038-01-19 11:14:08" }) {
        auto instant = DateFormat::parse(text, pattern);
        // ASSERT_TRUE returns from the test on failure, so the dereference below never meets an
        // empty optional.
        ASSERT_TRUE(instant) << text;
        EXPECT_EQ(DateFormat::format(*instant, pattern), text);
    }
}

}
