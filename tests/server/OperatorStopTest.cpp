#include "server/OperatorServices.h"
#include "server/PlatformNotices.h"
#include "server/StandInServer.h"
#include "tests/server/OperatorRun.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

// The payment platforms' watch as a test sees it from the watch's own thread: each tell it starts, those started once
// the operator stopped, and the end of the thread.
class WatchSeen {
public:
    // Called before each tell, on the watch's thread, which says when it ends.
    void telling()
    {
        struct ThreadEnd {
            WatchSeen* seen { nullptr };
            ~ThreadEnd()
            {
                if (seen)
                    seen->ended();
            }
        };
        thread_local ThreadEnd end;
        end.seen = this;
        std::lock_guard lock(m_mutex);
        ++m_tells;
        m_tellsAfterStop += m_stopped ? 1 : 0;
        m_changed.notify_all();
    }

    void waitForTells(int tells)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_tells >= tells; });
    }

    void stopped()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }

    // Once the stop is over, the watch either ended or starts another tell: what it did first, how many tells it
    // started after the stop.
    int tellsAfterStopOrEnd()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended || m_tellsAfterStop > 0; });
        return m_tellsAfterStop;
    }

    bool hasEnded()
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    void ended()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_tells { 0 };
    int m_tellsAfterStop { 0 };
    bool m_stopped { false };
    bool m_ended { false };
};

// The demo operator stops while the payment platforms tell it of a payment on their own thread. They tell through the
// server, which goes before the modules: a tell started once the stop is over reads a server that is gone. The stop
// ends their watch, a tell under way included, before it is over, and the server can go then.
TEST(OperatorStop, ThePaymentPlatformsTellNothingOnceTheOperatorStopped)
{
    testsupport::TestHome home;
    auto ledger = home.path() / "wallet.ledger";
    std::ofstream(ledger) << "alipay NOTICE1 1.00 payer=1001\n";
    WatchSeen watch;
    // Made before the modules so that, should the watch outlive the stop, it reads a stopped server and not one gone.
    auto server = std::make_unique<operatorstub::StandInServer>();
    operatorstub::OperatorServices services(operatortest::demoData);
    server->setDataDirectory(operatortest::demoData);
    server->setUploadDirectory(home.path() / "uploads");
    services.install(*server);
    ASSERT_TRUE(server->start());
    auto& platforms = services.module<operatorstub::PlatformNotices>();
    platforms.setWalletLedger(ledger);
    platforms.setNoticeRetryWait(std::chrono::milliseconds(1));
    platforms.watch(std::chrono::milliseconds(1), [&watch] { watch.telling(); });
    // A tell is over and the next one is on its way: the watch is telling when the operator stops.
    watch.waitForTells(2);

    services.stopServing(*server);
    watch.stopped();

    EXPECT_EQ(watch.tellsAfterStopOrEnd(), 0) << "the platforms told through the server after the operator stopped";
    ASSERT_TRUE(watch.hasEnded()) << "the platforms' watch outlived the operator's stop";
    // As in the demo operator, the server goes before the modules; nothing reads it any more.
    server.reset();
}

}
