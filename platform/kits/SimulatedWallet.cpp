#include "platform/kits/SimulatedWallet.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

#include <fstream>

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

std::optional<std::string> SimulatedWallet::ledgerReference(Platform platform, const std::string& order)
{
    if (platform == Platform::WeChatPay)
        return order.empty() || order.find_first_of(" \t\r\n") != std::string::npos ? std::nullopt
                                                                                     : std::optional(order);
    const std::string key = "out_trade_no=\"";
    auto start = order.find(key);
    if (start == std::string::npos)
        return std::nullopt;
    start += key.size();
    auto end = order.find('"', start);
    if (end == std::string::npos || end == start)
        return std::nullopt;
    auto number = order.substr(start, end - start);
    if (number.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;
    return number;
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
    const std::string paid = (platform == Platform::Alipay ? "alipay " : "wechat ") + *reference;
    std::ifstream ledger(*file);
    std::string line;
    while (std::getline(ledger, line)) {
        if (line == paid)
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
    std::ofstream ledger(*file, std::ios::app);
    ledger << (platform == Platform::Alipay ? "alipay " : "wechat ") << *reference << "\n";
    if (!ledger)
        foundation::Log::warning("SimulatedWallet: cannot write the ledger " + *file);
}

void SimulatedWallet::reset()
{
    m_outcome.reset();
    m_payments.clear();
}

}
