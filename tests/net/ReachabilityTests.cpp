/*
 * Tests the shared Reachability monitor. Each test resets it and installs a handler that appends
 * every reported status to a list, so reports can be compared as a whole. Reports are delivered on
 * the main run loop, so a test calls settle() before checking them. Starting reads an initial
 * status from the "network_status" setting. While monitoring, only changes are reported; after
 * stopping, the status still updates but nothing is reported.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

using foundation::RunLoop;
using net::Reachability;

class ReachabilityTest : public ::testing::Test {
protected:
    // Every test starts from a reset monitor and an empty report list.
    void SetUp() override { startAfresh(); }
    // The monitor is a process-wide singleton, so it is reset here to keep this fixture's handler
    // and state from reaching the next test.
    void TearDown() override { reachability().reset(); }

    void startAfresh()
    {
        // Reset comes before the handler is installed, so the new handler is the one in place for
        // the test.
        reachability().reset();
        m_reports.clear();
        reachability().setChangeHandler([this](int status) { m_reports.push_back(status); });
    }

    // The same instance is returned every time, so state lasts across tests unless it is reset.
    static Reachability& reachability() { return Reachability::shared(); }
    static void settle() { RunLoop::main().drain(); }

    testsupport::TestHome m_home;
    std::vector<int> m_reports;
};

TEST_F(ReachabilityTest, StartReportsTheStatusFromSettingsOnTheLoop)
{
    struct Case {
        std::optional<std::string> setting;
        int expected;
    };
    // An unset setting, an out-of-range "7" and a non-numeric "wifi" all fall back to ViaWiFi;
    // only "0", "1" and "-1" choose another status.
    const Case cases[] = {
        { std::nullopt, Reachability::ViaWiFi },
        { "0", Reachability::NotReachable },
        { "1", Reachability::ViaWWAN },
        { "-1", Reachability::Unknown },
        { "7", Reachability::ViaWiFi },
        { "wifi", Reachability::ViaWiFi },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        startAfresh();
        // Settings are cleared per case so the value from the previous case cannot leak into an
        // unset one.
        foundation::Settings::shared().clear();
        if (c.setting)
            foundation::Settings::shared().set("network_status", *c.setting);

        reachability().startMonitoring();
        // Starting must not call the handler at once; the first report waits for the loop.
        EXPECT_TRUE(m_reports.empty()) << "reported before the loop ran";
        settle();

        EXPECT_EQ(reachability().status(), c.expected);
        EXPECT_EQ(m_reports, std::vector<int> { c.expected });
    }
}

TEST_F(ReachabilityTest, ReportsChangesOnlyWhileMonitoring)
{
    // Before monitoring starts, a status change is not reported.
    reachability().setStatus(Reachability::ViaWWAN);
    settle();
    EXPECT_TRUE(m_reports.empty());

    reachability().startMonitoring();
    reachability().setStatus(Reachability::ViaWWAN);
    reachability().setStatus(Reachability::NotReachable);
    reachability().setStatus(Reachability::NotReachable);
    reachability().setStatus(Reachability::ViaWiFi);
    settle();
    // The two NotReachable calls give one 0, so repeating the current status reports nothing new.
    EXPECT_EQ(m_reports, (std::vector<int> { 1, 0, 2 }));

    reachability().setStatus(Reachability::NotReachable);
    reachability().stopMonitoring();
    reachability().setStatus(Reachability::ViaWWAN);
    settle();
    EXPECT_EQ(m_reports, (std::vector<int> { 1, 0, 2 })) << "reports after stopping";
    // Stopping silences reports but still takes the new status.
    EXPECT_EQ(reachability().status(), Reachability::ViaWWAN);

    reachability().startMonitoring();
    settle();
    // Starting again adds exactly one report, 1, the status set while stopped.
    EXPECT_EQ(m_reports, (std::vector<int> { 1, 0, 2, 1 }));
}

}
