#pragma once

// The simulated wallet's ledger: a text file the wallet (and the stand-in's web cashier, which pays with it)
// appends a line to for each payment it makes, and the stand-in operator's refund road a line for each payment
// it gives back. Header only, on the standard library and POSIX alone, so that the wallet and the operator read
// and write it by one rule.
//
//   alipay <trade number> [<amount in yuan>] [payer=<account>]
//   wechat <prepay id> [payer=<account>]
//   refund alipay|wechat <trade number or prepay id> line=<the payment's line number, from 1> [payer=<account>]
//
// A WeChat payment's trade and fee are those of the unified order of its prepay id. The payer is the wallet
// account that paid (the resident's user id); a line of an older ledger names none, and names no amount. A
// refund line gives back the payment on the line it names.
//
// A line is read only once it has ended: the wallet may be writing the last one, and a line without its end is
// no payment (nor refund) yet, whoever reads it. A line is written whole or not at all: a write that fails part
// way (a full disk) is cut off again, under an advisory lock (flock) that every writer takes, so that no writer
// cuts another's line. A piece that a writer which died part way left unended is ended by the next writer with
// the word "#torn", and a line whose last word that is reads as no line: its words may be those of a payment
// cut short ("12.5" of "12.50", "line=1" of "line=12"). It keeps its number all the same, as every line that
// reads as none does, so that the numbers that refund lines and readers hold stay those of the same lines.
// A payment is given back once: a refund of a line that a refund line gives back already is not written again,
// which the writer checks under the same lock, so that two refund roads racing (a page, a notice told again, the
// operator trying again) write one line between them.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace money {

struct LedgerLine {
    enum class Kind { Payment, Refund };
    // The last word of a piece of a line that its writer never ended, once the next writer ended it.
    static constexpr std::string_view kTornMark { "#torn" };

    Kind kind { Kind::Payment };
    std::string platform; // "alipay" or "wechat"
    std::string reference; // the trade number (Alipay) or the prepay id (WeChat)
    std::optional<std::string> amount; // the yuan an Alipay payment took, as written
    std::string payer; // the account that paid; empty on an older line
    size_t refundedLine { 0 }; // of a refund: the line number (from 1) of the payment it gives back

    bool isPayment(std::string_view platformName, std::string_view ref) const
    {
        return kind == Kind::Payment && platform == platformName && reference == ref;
    }

    // The line's text, without its end.
    std::string text() const
    {
        std::string line = kind == Kind::Refund ? "refund " : "";
        line += platform + " " + reference;
        if (amount && kind == Kind::Payment)
            line += " " + *amount;
        if (kind == Kind::Refund)
            line += " line=" + std::to_string(refundedLine);
        if (!payer.empty())
            line += " payer=" + payer;
        return line;
    }

    // One line's words; none when it is no line of the ledger.
    static std::optional<LedgerLine> read(const std::string& text)
    {
        std::istringstream words(text);
        LedgerLine line;
        std::string word;
        if (!(words >> word))
            return std::nullopt;
        if (word == "refund") {
            line.kind = Kind::Refund;
            if (!(words >> word))
                return std::nullopt;
        }
        if (word != "alipay" && word != "wechat")
            return std::nullopt;
        line.platform = word;
        if (!(words >> line.reference) || line.reference == kTornMark)
            return std::nullopt;
        while (words >> word) {
            if (word == kTornMark)
                return std::nullopt;
            if (word.starts_with("payer="))
                line.payer = word.substr(6);
            else if (word.starts_with("line=") && line.kind == Kind::Refund)
                line.refundedLine = static_cast<size_t>(std::strtoull(word.c_str() + 5, nullptr, 10));
            else if (line.platform == "alipay" && line.kind == Kind::Payment && !line.amount)
                line.amount = word;
        }
        return line;
    }
};

class WalletLedger {
public:
    // The ledger's lines that have ended, in order, from the line numbered skip (from 0) and at most most of
    // them; a line that is no line of the ledger reads as none. A last line without its end is not read.
    static std::vector<std::optional<LedgerLine>> read(
        const std::filesystem::path& file, size_t skip = 0, size_t most = static_cast<size_t>(-1))
    {
        std::vector<std::optional<LedgerLine>> lines;
        // Only a file holds a ledger: a device or a folder in its place holds no lines (and /dev/zero no end).
        std::error_code error;
        if (file.empty() || !std::filesystem::is_regular_file(file, error))
            return lines;
        std::ifstream ledger(file);
        std::string text;
        size_t number { 0 };
        while (lines.size() < most && std::getline(ledger, text) && !ledger.eof()) {
            if (number++ < skip)
                continue;
            lines.push_back(LedgerLine::read(text));
        }
        return lines;
    }

    // Whether the ledger shows a payment of the platform's reference.
    static bool shows(const std::filesystem::path& file, std::string_view platform, std::string_view reference)
    {
        for (auto& line : read(file)) {
            if (line && line->isPayment(platform, reference))
                return true;
        }
        return false;
    }

    // Appends a line, whole or not at all; whether the ledger holds it now. A line whose words would not read back
    // as themselves (a blank in a word, an empty reference, the torn mark) is not written; a refund of a payment
    // that a refund line gives back already is not written again, and is held.
    static bool append(const std::filesystem::path& file, const LedgerLine& line)
    {
        auto text = line.text();
        auto back = LedgerLine::read(text);
        if (file.empty() || !back || back->text() != text)
            return false;
        // Not blocking on a pipe in the ledger's place; read as well as written, for the last byte.
        int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd < 0)
            return false;
        bool written = appendLocked(fd, file, *back, text);
        ::close(fd); // which lets go of the lock
        return written;
    }

private:
    static bool refunded(const std::filesystem::path& file, const LedgerLine& refund)
    {
        for (auto& line : read(file)) {
            if (line && line->kind == LedgerLine::Kind::Refund && line->refundedLine == refund.refundedLine
                && line->platform == refund.platform && line->reference == refund.reference)
                return true;
        }
        return false;
    }

    static bool appendLocked(int fd, const std::filesystem::path& file, const LedgerLine& line, const std::string& text)
    {
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) { }
        if (locked != 0)
            return false;
        struct stat status { };
        if (::fstat(fd, &status) != 0)
            return false;
        bool regular = S_ISREG(status.st_mode);
        if (regular && line.kind == LedgerLine::Kind::Refund && refunded(file, line))
            return true;
        std::string bytes;
        // A piece that a writer which died part way left unended stands alone, as no line.
        char last { '\n' };
        if (regular && status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) != 1)
            return false;
        if (last != '\n')
            bytes = " " + std::string(LedgerLine::kTornMark) + "\n";
        bytes += text + "\n";
        size_t done { 0 };
        while (done < bytes.size()) {
            auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                // What part of it went is cut off again: the file is as it was before.
                if (regular && done > 0) {
                    while (::ftruncate(fd, status.st_size) != 0 && errno == EINTR) { }
                }
                return false;
            }
            done += static_cast<size_t>(wrote);
        }
        return true;
    }
};

}
