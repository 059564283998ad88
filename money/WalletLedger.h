#pragma once

// The simulated wallet's ledger: a text file the wallet (and the stand-in's web cashier, which pays with it)
// appends a line to for each payment it makes, and the stand-in operator's refund road a line for each payment
// it gives back. Header only, on the standard library alone, so that the wallet and the operator read and
// write it by one rule.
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
// no payment (nor refund) yet, whoever reads it.

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace money {

struct LedgerLine {
    enum class Kind { Payment, Refund };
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
        if (!(words >> line.reference))
            return std::nullopt;
        while (words >> word) {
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
        if (file.empty())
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

    // Appends a line, whole in one write; whether it was written.
    static bool append(const std::filesystem::path& file, const LedgerLine& line)
    {
        if (file.empty())
            return false;
        std::ofstream ledger(file, std::ios::app);
        ledger << line.text() + "\n" << std::flush;
        return static_cast<bool>(ledger);
    }
};

}
