#include "money/NoticeSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using money::NoticeSender;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a delivery saw and the sender reported, shared with the sender's thread.
struct Receiver {
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<Clock::time_point> attempts;
    std::vector<NoticeSender::Outcome> outcomes;
    int takeFrom { 1 << 30 }; // the attempt (from 0) the receiver first takes the notice at

    NoticeSender::Delivery delivery()
    {
        return [this](const NoticeSender::Notice&, NoticeSender::Done done) {
            bool taken = false;
            {
                std::lock_guard lock(mutex);
                attempts.push_back(Clock::now());
                taken = static_cast<int>(attempts.size()) > takeFrom;
            }
            done(taken);
        };
    }
    NoticeSender::Report report()
    {
        return [this](const NoticeSender::Notice&, NoticeSender::Outcome outcome) {
            {
                std::lock_guard lock(mutex);
                outcomes.push_back(outcome);
            }
            reported.notify_all();
        };
    }
    // The sender tells the outcome after the notice stops being pending: a test that reads the outcomes waits for
    // the report itself.
    bool waitForReports(size_t count)
    {
        std::unique_lock lock(mutex);
        return reported.wait_for(lock, 30s, [&] { return outcomes.size() >= count; });
    }
};

TEST(NoticeSenderTest, SendsAgainEachWaitTwiceTheLastUntilTakenOrGivenUp)
{
    using Outcome = NoticeSender::Outcome;
    // Taken at the fourth attempt: three waits, of 2, 4 and 8 ms.
    Receiver taker;
    taker.takeFrom = 3;
    {
        NoticeSender sender(taker.delivery(), taker.report());
        sender.setFirstWait(2ms);
        EXPECT_EQ(sender.waitAfter(0), 2ms);
        EXPECT_EQ(sender.waitAfter(3), 16ms);
        ASSERT_TRUE(sender.send({ "T1", "http://merchant/notify", "out_trade_no=T1" }));
        ASSERT_TRUE(sender.waitUntilDone(30s));
        EXPECT_EQ(sender.pending(), 0);
    }
    ASSERT_EQ(taker.attempts.size(), 4u);
    for (size_t i = 1; i < taker.attempts.size(); ++i)
        EXPECT_GE(taker.attempts[i] - taker.attempts[i - 1], 2ms * (1 << (i - 1))) << "the wait before attempt " << i;
    EXPECT_EQ(taker.outcomes,
        (std::vector<Outcome> { Outcome::NotTaken, Outcome::NotTaken, Outcome::NotTaken, Outcome::Taken }));

    // Never taken: the last attempt gives up, and nothing is pending after it.
    Receiver refuser;
    NoticeSender sender(refuser.delivery(), refuser.report());
    sender.setFirstWait(0ms);
    ASSERT_TRUE(sender.send({ "T2", "http://merchant/notify", "out_trade_no=T2" }));
    ASSERT_TRUE(sender.waitUntilDone(30s));
    ASSERT_TRUE(refuser.waitForReports(NoticeSender::kAttempts));
    std::lock_guard lock(refuser.mutex);
    EXPECT_EQ(refuser.attempts.size(), static_cast<size_t>(NoticeSender::kAttempts));
    ASSERT_FALSE(refuser.outcomes.empty());
    EXPECT_EQ(refuser.outcomes.back(), Outcome::GivenUp);
    EXPECT_EQ(std::count(refuser.outcomes.begin(), refuser.outcomes.end(), Outcome::GivenUp), 1);
}

TEST(NoticeSenderTest, OneNoticeOfAKeyWaitsAndStoppingWaitsOutNoRetry)
{
    Receiver refuser;
    std::promise<void> firstAttempt;
    auto attempted = firstAttempt.get_future();
    auto sender = std::make_unique<NoticeSender>(
        [&](const NoticeSender::Notice& notice, NoticeSender::Done done) {
            refuser.delivery()(notice, std::move(done));
            if (notice.key == "T1" && refuser.attempts.size() == 1)
                firstAttempt.set_value();
        });
    // An hour before the second attempt: the sender must not wait it out when it stops.
    sender->setFirstWait(std::chrono::hours(1));
    ASSERT_TRUE(sender->send({ "T1", "http://merchant/notify", "a" }));
    attempted.wait();
    EXPECT_FALSE(sender->waitUntilDone(0ms));
    EXPECT_EQ(sender->pending(), 1) << "waiting for its next attempt";
    EXPECT_FALSE(sender->send({ "T1", "http://merchant/notify", "b" })) << "one notice of a trade waits at a time";
    sender.reset();
    EXPECT_EQ(refuser.attempts.size(), 1u) << "stopped before any retry";
}

// The simulated wallet's transfers answer on the main loop, after the attempt began: a forgotten notice's
// answer, and one that comes after the sender stopped, change nothing.
TEST(NoticeSenderTest, AnAnswerAfterTheNoticeWasForgottenOrTheSenderStoppedIsNotHeard)
{
    std::mutex mutex;
    std::condition_variable delivering;
    std::vector<NoticeSender::Done> answers;
    std::vector<NoticeSender::Outcome> outcomes;
    auto sender = std::make_unique<NoticeSender>(
        [&](const NoticeSender::Notice&, NoticeSender::Done done) {
            {
                std::lock_guard lock(mutex);
                answers.push_back(std::move(done));
            }
            delivering.notify_all();
        },
        [&](const NoticeSender::Notice&, NoticeSender::Outcome outcome) {
            std::lock_guard lock(mutex);
            outcomes.push_back(outcome);
        });
    sender->setFirstWait(0ms);
    auto delivered = [&](size_t count) {
        std::unique_lock lock(mutex);
        return delivering.wait_for(lock, 30s, [&] { return answers.size() >= count; });
    };
    ASSERT_TRUE(sender->send({ "T1", "u", "a" }));
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(sender->pending(), 1) << "its delivery is under way";
    EXPECT_FALSE(sender->send({ "T1", "u", "again" })) << "one notice of a key at a time, waiting or under way";
    sender->forget();
    EXPECT_EQ(sender->pending(), 0);
    answers[0](false);
    EXPECT_TRUE(sender->waitUntilDone(0ms)) << "a forgotten notice is not sent again";

    ASSERT_TRUE(sender->send({ "T2", "u", "b" }));
    ASSERT_TRUE(delivered(2));
    sender.reset();
    answers[1](false);
    answers[1](true);
    EXPECT_TRUE(outcomes.empty());
}

}
