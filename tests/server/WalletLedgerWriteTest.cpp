#include "money/WalletLedger.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using money::LedgerLine;
using money::WalletLedger;

LedgerLine payment(const std::string& trade, const std::string& amount = "12.50")
{
    return { LedgerLine::Kind::Payment, "alipay", trade, amount, "1001" };
}

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ledger's lines as every reader numbers them (the first is line 1): a line's text, or "-" for one that reads
// as no line.
std::vector<std::string> linesOf(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    for (auto& line : WalletLedger::read(file))
        lines.push_back(line ? line->text() : "-");
    return lines;
}

// Appends the line in a child process whose files may grow to at most `limit` bytes: its writer meets the limit
// as a full disk (a short write, then EFBIG), without the signal that would end it. Whether the child's append said
// it was written.
bool appendUnderLimit(const std::filesystem::path& file, const LedgerLine& line, off_t limit)
{
    pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit size { static_cast<rlim_t>(limit), static_cast<rlim_t>(limit) };
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            ::_exit(2);
        ::_exit(WalletLedger::append(file, line) ? 1 : 0);
    }
    int status { 0 };
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the child could not set its limit";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Whether the process waits for an advisory lock (flock) of the file, as /proc/locks shows a waiter:
// "1: -> FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF".
bool waitsForLockOf(pid_t process, const std::filesystem::path& file)
{
    struct stat status { };
    if (::stat(file.c_str(), &status) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    for (std::string text; std::getline(locks, text);) {
        std::istringstream words(text);
        std::string number, arrow, kind, advisory, mode, pid, device;
        if (!(words >> number >> arrow >> kind >> advisory >> mode >> pid >> device))
            continue;
        if (arrow == "->" && kind == "FLOCK" && pid == std::to_string(process)
            && device.ends_with(":" + std::to_string(status.st_ino)))
            return true;
    }
    return false;
}

class WalletLedgerWriteTest : public ::testing::Test {
protected:
    testsupport::TestHome home;
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    const std::string first { "alipay M8000 12.50 payer=1001\n" };
    // Long enough that a few bytes of room cut it short.
    const LedgerLine longLine { payment("M8001_" + std::string(120, 'X') + "_LONG_ENOUGH") };
};

// A disk that fills part way through a line: the line is not written, the ledger is as it was before, and the next
// line is read whole.
TEST_F(WalletLedgerWriteTest, ALineTheDiskHasNoRoomForIsNotWrittenAtAll)
{
    struct Case {
        const char* name;
        off_t room; // bytes the disk takes beyond the ledger as it is
    };
    for (auto& c : { Case { "room for part of the line", 10 }, Case { "no room at all", 0 } }) {
        SCOPED_TRACE(c.name);
        std::ofstream(ledger, std::ios::trunc) << first;
        EXPECT_FALSE(appendUnderLimit(ledger, longLine, static_cast<off_t>(first.size()) + c.room));
        EXPECT_EQ(contentsOf(ledger), first) << "back to its length before";
        ASSERT_TRUE(WalletLedger::append(ledger, payment("M8002")));
        EXPECT_EQ(linesOf(ledger),
            (std::vector<std::string> { "alipay M8000 12.50 payer=1001", "alipay M8002 12.50 payer=1001" }));
    }
    // A device that is always full (ENOSPC) takes no line either.
    EXPECT_FALSE(WalletLedger::append("/dev/full", payment("M8003")));
    EXPECT_TRUE(WalletLedger::read("/dev/full").empty()) << "nor is it read as a ledger";
}

// A writer that died part way through its line left a piece without its end. The next writer ends it first: the
// piece stands alone and reads as no line (its words may be those of a payment cut short), keeps its number, and
// the next line is read whole under the number after it, so that a refund names the payment it gives back.
TEST_F(WalletLedgerWriteTest, APieceLeftByAWriterThatDiedReadsAsNoLineAndKeepsItsNumber)
{
    for (auto* piece : {
             "alipay M8001_XXXXXXXX_LONG_ENOU", // a trade number cut short
             "alipay M8001 12.5", // of 12.50
             "alipay M8001 12.50 payer=10", // of payer=1001
             "refund alipay M8000 line=1", // of line=12
             "wechat wx2026",
             "al",
         }) {
        SCOPED_TRACE(piece);
        std::ofstream(ledger, std::ios::trunc) << first << piece;
        EXPECT_EQ(linesOf(ledger), std::vector<std::string> { "alipay M8000 12.50 payer=1001" })
            << "a line without its end is not read";
        ASSERT_TRUE(WalletLedger::append(ledger, payment("M8002")));
        EXPECT_EQ(linesOf(ledger),
            (std::vector<std::string> { "alipay M8000 12.50 payer=1001", "-", "alipay M8002 12.50 payer=1001" }));
        ASSERT_TRUE(WalletLedger::append(ledger, { LedgerLine::Kind::Refund, "alipay", "M8002", {}, "1001", 3 }));
        auto refund = WalletLedger::read(ledger, 3).at(0);
        ASSERT_TRUE(refund);
        EXPECT_EQ(refund->refundedLine, 3u);
        EXPECT_EQ(WalletLedger::read(ledger, 2).at(0)->reference, "M8002") << "line 3 is the payment it names";
    }

    // A piece, then a line the disk has no room for: the piece is left as it was, and the next writer ends it.
    std::ofstream(ledger, std::ios::trunc) << first << "alipay M8001 12.5";
    auto before = contentsOf(ledger);
    EXPECT_FALSE(appendUnderLimit(ledger, longLine, static_cast<off_t>(before.size()) + 12));
    EXPECT_EQ(contentsOf(ledger), before);
    ASSERT_TRUE(WalletLedger::append(ledger, payment("M8002")));
    EXPECT_EQ(linesOf(ledger),
        (std::vector<std::string> { "alipay M8000 12.50 payer=1001", "-", "alipay M8002 12.50 payer=1001" }));
}

// A line that would not read back as itself is not written: it could read as another payment, or as none.
TEST_F(WalletLedgerWriteTest, ALineThatWouldNotReadBackAsItselfIsNotWritten)
{
    for (auto& line : {
             payment(""),
             payment("M1 12.50"),
             payment("M1\nalipay M2"),
             payment(std::string(LedgerLine::kTornMark)),
             LedgerLine { LedgerLine::Kind::Payment, "alipay", "M1", "12.50", "1001 payer=1100" },
             LedgerLine { LedgerLine::Kind::Payment, "paypal", "M1", "12.50", "1001" },
         }) {
        SCOPED_TRACE(line.text());
        EXPECT_FALSE(WalletLedger::append(ledger, line));
    }
    EXPECT_FALSE(std::filesystem::exists(ledger));
}

// Writers in several processes (two homes' wallets, the operator's refund road), one of them on a disk that fills
// while they write: every line is whole, none is cut by another's failure, and each line said written is there.
TEST_F(WalletLedgerWriteTest, WritersInSeveralProcessesNeverMixOrCutEachOthersLines)
{
    constexpr int kWriters = 4;
    constexpr int kLines = 60;
    std::ofstream(ledger, std::ios::trunc) << first;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t child = ::fork();
        if (child == 0) {
            // The last writer's disk fills once the ledger passes 3000 bytes.
            if (writer == kWriters - 1) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit size { 3000, 3000 };
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
            int written { 0 };
            for (int i = 0; i < kLines; ++i) {
                auto trade = "W" + std::to_string(writer) + "N" + std::to_string(i) + "_" + std::string(40, 'X');
                written += WalletLedger::append(ledger, payment(trade)) ? 1 : 0;
            }
            ::_exit(written);
        }
        children.push_back(child);
    }
    std::vector<int> written;
    for (auto child : children) {
        int status { 0 };
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        written.push_back(WEXITSTATUS(status));
    }
    std::vector<int> found(kWriters, 0);
    auto lines = WalletLedger::read(ledger);
    for (size_t number = 1; number < lines.size(); ++number) {
        ASSERT_TRUE(lines[number]) << "line " << number + 1 << " is whole";
        auto& trade = lines[number]->reference;
        ASSERT_TRUE(trade.starts_with("W") && trade.ends_with(std::string(40, 'X'))) << trade;
        ++found.at(static_cast<size_t>(trade[1] - '0'));
    }
    EXPECT_EQ(found, written);
    EXPECT_EQ(std::vector<int>(written.begin(), written.end() - 1), std::vector<int>(kWriters - 1, kLines));
    EXPECT_LT(written.back(), kLines) << "the full disk refused some";
    EXPECT_TRUE(contentsOf(ledger).ends_with("\n"));
}

// A wallet in the middle of its line holds the ledger's lock: another process's writer waits until the line is
// whole, rather than take the unended line for a piece left by a writer that died and end it as torn.
TEST_F(WalletLedgerWriteTest, AWriterWaitsForTheLineAnotherWriterIsInTheMiddleOf)
{
    std::ofstream(ledger, std::ios::trunc) << first;
    int fd = ::open(ledger.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const std::string start { "alipay M8001 12.50" };
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));

    pid_t child = ::fork();
    if (child == 0) {
        ::close(fd); // the lock is the test's, not this writer's
        ::_exit(WalletLedger::append(ledger, payment("M8002")) ? 0 : 1);
    }
    // Until the other writer waits for the lock or has ended, at most ten seconds.
    bool waited { false };
    bool ended { false };
    int status { 0 };
    for (int poll = 0; poll < 10000 && !waited && !ended; ++poll) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        waited = !ended && waitsForLockOf(child, ledger);
        if (!waited && !ended)
            ::usleep(1000);
    }
    const std::string end { " payer=1001\n" };
    EXPECT_EQ(::write(fd, end.data(), end.size()), static_cast<ssize_t>(end.size()));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (!ended) {
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(waited) << "the other writer waited for the lock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "and then wrote its line";
    EXPECT_EQ(linesOf(ledger),
        (std::vector<std::string> {
            "alipay M8000 12.50 payer=1001", "alipay M8001 12.50 payer=1001", "alipay M8002 12.50 payer=1001" }));
}

// A payment is given back once: a refund of a line that a refund line gives back already is held, not written
// again, whichever road writes it; the refund of another line is written.
TEST_F(WalletLedgerWriteTest, APaymentIsRefundedOnceWhoeverWritesTheRefund)
{
    auto refund = [](const std::string& reference, size_t line) {
        return LedgerLine { LedgerLine::Kind::Refund, "alipay", reference, {}, "1001", line };
    };
    std::ofstream(ledger, std::ios::trunc) << first << "alipay M8000 12.50 payer=1001\n";
    struct Step {
        LedgerLine refund;
        size_t lines; // in the ledger after it
    } steps[] {
        { refund("M8000", 2), 3 }, { refund("M8000", 2), 3 }, // the same again
        { refund("M8000", 1), 4 }, // the first payment
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.refund.text());
        EXPECT_TRUE(WalletLedger::append(ledger, step.refund)) << "the ledger holds it";
        EXPECT_EQ(linesOf(ledger).size(), step.lines);
    }
    // Two processes giving back the same payment at once write one line between them.
    std::ofstream(ledger, std::ios::trunc) << first;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        pid_t child = ::fork();
        if (child == 0) {
            int written { 0 };
            for (int i = 0; i < 50; ++i)
                written += WalletLedger::append(ledger, refund("M8000", 1)) ? 1 : 0;
            ::_exit(written == 50 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (auto child : children) {
        int status { 0 };
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(linesOf(ledger),
        (std::vector<std::string> { "alipay M8000 12.50 payer=1001", "refund alipay M8000 line=1 payer=1001" }));
}

}
