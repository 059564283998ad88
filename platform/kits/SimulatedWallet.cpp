#include "platform/kits/SimulatedWallet.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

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
    m_payments.push_back({ platform, order, answer });
    return answer;
}

void SimulatedWallet::reset()
{
    m_outcome.reset();
    m_payments.clear();
}

}
