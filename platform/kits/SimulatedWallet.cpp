#include "platform/kits/SimulatedWallet.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

#include <fstream>
#include <sstream>

namespace kits {

SimulatedWallet& SimulatedWallet::shared()
{
    static SimulatedWallet wallet;
    return wallet;
}

Outcome SimulatedWallet::outcome() const
{
    if (m_outcome)
        return *m_outcome;
    auto text = foundation::Settings::shared().get("wallet_outcome");
    if (!text)
        return Outcome::Success;
    if (auto parsed = outcomeFromText(*text))
        return *parsed;
    foundation::Log::warning("SimulatedWallet: ignoring wallet_outcome \"" + *text + "\"");
    return Outcome::Success;
}

Outcome SimulatedWallet::pay(Platform platform, const std::string& order)
{
    auto answer = outcome();
    if (answer == Outcome::Success && alreadyPaid(platform, order)) {
        foundation::Log::warning("SimulatedWallet: this trade is paid already; the wallet pays it only once");
        answer = Outcome::Failure;
    }
    m_payments.push_back({ platform, order, answer });
    if (answer == Outcome::Success)
        writeToLedger(platform, order);
    return answer;
}

namespace {

    // A quoted field of an Alipay order text, when it holds a word without blanks.
    std::optional<std::string> orderField(const std::string& order, const std::string& name)
    {
        const std::string key = name + "=\"";
        auto start = order.find(key);
        if (start == std::string::npos)
            return std::nullopt;
        start += key.size();
        auto end = order.find('"', start);
        if (end == std::string::npos || end == start)
            return std::nullopt;
        auto value = order.substr(start, end - start);
        if (value.find_first_of(" \t\r\n") != std::string::npos)
            return std::nullopt;
        return value;
    }

}

std::optional<std::string> SimulatedWallet::ledgerReference(Platform platform, const std::string& order)
{
    if (platform == Platform::WeChatPay)
        return order.empty() || order.find_first_of(" \t\r\n") != std::string::npos ? std::nullopt
                                                                                     : std::optional(order);
    return orderField(order, "out_trade_no");
}

bool SimulatedWallet::alreadyPaid(Platform platform, const std::string& order) const
{
    auto reference = ledgerReference(platform, order);
    if (!reference)
        return false;
    for (auto& payment : m_payments) {
        if (payment.outcome == Outcome::Success && payment.platform == platform
            && ledgerReference(payment.platform, payment.order) == reference)
            return true;
    }
    auto file = foundation::Settings::shared().get("wallet_ledger");
    if (!file || file->empty())
        return false;
    const std::string name = platform == Platform::Alipay ? "alipay" : "wechat";
    std::ifstream ledger(*file);
    std::string line;
    while (std::getline(ledger, line)) {
        std::istringstream words(line);
        std::string linePlatform, lineReference;
        if (words >> linePlatform >> lineReference && linePlatform == name && lineReference == *reference)
            return true;
    }
    return false;
}

void SimulatedWallet::writeToLedger(Platform platform, const std::string& order)
{
    auto file = foundation::Settings::shared().get("wallet_ledger");
    if (!file || file->empty())
        return;
    auto reference = ledgerReference(platform, order);
    if (!reference)
        return;
    std::string line = (platform == Platform::Alipay ? "alipay " : "wechat ") + *reference;
    // Alipay tells the merchant what it took; a WeChat payment's fee is the unified order's.
    if (platform == Platform::Alipay) {
        if (auto amount = orderField(order, "total_fee"))
            line += " " + *amount;
    }
    std::ofstream ledger(*file, std::ios::app);
    ledger << line << "\n";
    if (!ledger)
        foundation::Log::warning("SimulatedWallet: cannot write the ledger " + *file);
}

void SimulatedWallet::reset()
{
    m_outcome.reset();
    m_payments.clear();
}

}
