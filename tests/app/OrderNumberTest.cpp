/*
 * Checks the order numbers that Common builds. Each is a letter (S for a sub-order, G for a
 * property bill, M for a main order), then the local time as yyMMddHHmmss, then the signed-in
 * user's id, then a sub-number, a final 1 or a random tail. The fixture sets TZ to Asia/Shanghai
 * and fixes the clock at 06:07:09 UTC, so the time part reads 160305140709; TearDown puts TZ back.
 * Sub-order and bill numbers must never repeat: a number in a second already used moves to the
 * next second, and this still holds after the store is reloaded.
 */
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

class OrderNumberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto* tz = std::getenv("TZ"))
            m_savedTZ = tz;
        // China has no daylight saving, so the local wall clock is UTC + 8 all year.
        setenv("TZ", "Asia/Shanghai", 1);
        // tzset makes the C library take up the changed TZ, so local-time conversion in the code
        // under test uses Shanghai time.
        tzset();
        // 2016-03-05 14:07:09 in Shanghai.
        foundation::Clock::setNow(sys_days { year { 2016 } / March / 5 } + hours { 6 } + minutes { 7 } + seconds { 9 });
    }

    void TearDown() override
    {
        // The caller's TZ is restored, or removed if there was none, so later tests see the zone
        // they started with.
        if (m_savedTZ)
            setenv("TZ", m_savedTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Stores only a user id, with login type 2, so that the numbers carry that id.
    static void signIn(const std::string& userId) { LoginConfig::Instance().saveUserInfo({ { "userId", userId } }, 2); }

    testsupport::TestHome m_home;
    std::optional<std::string> m_savedTZ;
};

TEST_F(OrderNumberTest, SubOrderJoinsLetterLocalTimeUserAndSubNumber)
{
    signIn("1234");
    // With sub-number 2 the result is S, 160305140709, 1234 and 2 joined together; a sub-number of
    // 10 just adds two digits, with no padding or separator.
    EXPECT_EQ(Common::createSubOrderNoWithSubNo(2), "S16030514070912342");
    EXPECT_EQ(Common::createSubOrderNoWithSubNo(10), "S160305140709123410");
}

TEST_F(OrderNumberTest, SubOrderNumbersOfSubmissionsInOneSecondNeverRepeat)
{
    signIn("1234");
    // Three submissions within 2016-03-05 14:07:09: the first of one seller group, then two of two groups.
    std::vector<std::string> numbers;
    // The run 1, 1, 2, 1, 2 is three submissions: the second 1 moves to 14:07:10, the 2 after it
    // stays in that second, and the next 1 moves on to 14:07:11.
    for (int64_t subNo : { 1, 1, 2, 1, 2 })
        numbers.push_back(Common::createSubOrderNoWithSubNo(subNo));
    EXPECT_EQ(numbers,
        (std::vector<std::string> { "S16030514070912341", "S16030514071012341", "S16030514071012342",
            "S16030514071112341", "S16030514071112342" }));

    // A restart within the second keeps counting on; a clock set back far is believed.
    foundation::UserDefaults::standard().synchronize();
    foundation::UserDefaults::standard().reload();
    // After the reload the last second used, 11, is still known, so the next number takes 12.
    EXPECT_EQ(Common::createSubOrderNoWithSubNo(1), "S16030514071212341");
    foundation::Clock::setNow(foundation::Clock::now() + seconds(30));
    // Thirty seconds on from the fixed clock gives 14:07:39, later than any second used so far, so
    // the number takes it unchanged.
    EXPECT_EQ(Common::createSubOrderNoWithSubNo(1), "S16030514073912341");
    foundation::Clock::setNow(foundation::Clock::now() - hours(1));
    // One hour back gives 13:07:39, which is taken as it is rather than pushed past the seconds
    // already used.
    EXPECT_EQ(Common::createSubOrderNoWithSubNo(1), "S16030513073912341");
}

TEST_F(OrderNumberTest, PropertyBillEndsInOneAndIsNeverRepeated)
{
    signIn("1234");
    // A bill number ends in 1 where a sub-order number would carry its sub-number.
    EXPECT_EQ(Common::createPropertyBillOrderNo(), "G16030514070912341");
    // Each number is a payment of its own: a second one within the second takes the next second, after a restart too.
    EXPECT_EQ(Common::createPropertyBillOrderNo(), "G16030514071012341");
    foundation::UserDefaults::standard().synchronize();
    foundation::UserDefaults::standard().reload();
    EXPECT_EQ(Common::createPropertyBillOrderNo(), "G16030514071112341");
    foundation::Clock::setNow(foundation::Clock::now() + std::chrono::seconds(30));
    EXPECT_EQ(Common::createPropertyBillOrderNo(), "G16030514073912341");
    foundation::Clock::setNow(foundation::Clock::now() - std::chrono::hours(1));
    EXPECT_EQ(Common::createPropertyBillOrderNo(), "G16030513073912341") << "a clock set back far is believed";
}

TEST_F(OrderNumberTest, SignedOutNumbersCarryNoUserId)
{
    signIn("1234");
    LoginConfig::Instance().userLogout();
    // When signed out, the user id part is dropped and the sub-number, or the 1, follows the time
    // directly.
    EXPECT_EQ(Common::createSubOrderNoWithSubNo(1), "S1603051407091");
    EXPECT_EQ(Common::createPropertyBillOrderNo(), "G1603051407091");

    // Seeding with 42 and drawing once predicts the tail, because the test expects
    // createMainOrderNo's uniform(0, 9999) draw to be the first one after the seed; seeding again
    // resets the generator before the call.
    foundation::Random::shared().seed(42);
    auto tail = foundation::Random::shared().uniform(0, 9999);
    foundation::Random::shared().seed(42);
    EXPECT_EQ(Common::createMainOrderNo(), "M160305140709" + std::to_string(tail));
}

TEST_F(OrderNumberTest, MainOrderTailHasNoLeadingZeros)
{
    signIn("1234");
    // Find a seed whose first draw is a single digit, so the padding question actually arises.
    std::optional<uint64_t> seed;
    int64_t tail = 0;
    // Tries up to 200000 seeds for one whose first draw is below 10; the assert below stops the
    // test if none turns up.
    for (uint64_t candidate = 0; candidate < 200000 && !seed; ++candidate) {
        foundation::Random::shared().seed(candidate);
        tail = foundation::Random::shared().uniform(0, 9999);
        if (tail < 10)
            seed = candidate;
    }
    ASSERT_TRUE(seed);

    foundation::Random::shared().seed(*seed);
    // A tail below 10 appears as a single digit after the user id, not padded to four digits.
    EXPECT_EQ(Common::createMainOrderNo(), "M1603051407091234" + std::to_string(tail));
}

TEST_F(OrderNumberTest, MainOrdersInOneSecondDifferOnlyInTheirTails)
{
    signIn("1234");
    const std::string prefix = "M1603051407091234";
    for (int i = 0; i < 50; ++i) {
        auto number = Common::createMainOrderNo();
        ASSERT_EQ(number.substr(0, prefix.size()), prefix);
        auto tail = number.substr(prefix.size());
        ASSERT_GE(tail.size(), 1u);
        ASSERT_LE(tail.size(), 4u);
        // A tail never starts with 0, except the tail 0 itself, so across 50 draws a leading zero
        // would show up as a failure.
        EXPECT_TRUE(tail == "0" || tail[0] != '0') << number;
        // The tail also never goes above the draw's upper bound of 9999.
        EXPECT_LE(std::stoll(tail), 9999);
    }
}

}
