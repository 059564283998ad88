#pragma once

#include "platform/kits/Outcome.h"

#include <optional>
#include <string>
#include <vector>

namespace kits {

// The person at the other end of a payment: the simulated Alipay and WeChat apps ask it how each payment
// ends. The outcome is what a test or the demo set, else the setting "wallet_outcome" ("success",
// "cancel" or "failure"), else success. Each successful payment is also appended to the ledger file named by
// the setting "wallet_ledger", when set, as "alipay <trade number> <total_fee>" or "wechat <prepay id>": that is
// how the stand-in operator learns what the wallet paid and how much, as the real platforms tell the merchant's
// server.
// A trade is paid once: a payment of a trade number (or prepay id) that this wallet already paid, in this run or
// as its ledger says, fails whatever the outcome set.
class SimulatedWallet {
public:
    enum class Platform { Alipay, WeChatPay };

    struct Payment {
        Platform platform { Platform::Alipay };
        std::string order; // the Alipay order text, or the WeChat prepay id
        Outcome outcome { Outcome::Success };
        bool operator==(const Payment&) const = default;
    };

    static SimulatedWallet& shared();

    Outcome outcome() const;
    void setOutcome(std::optional<Outcome> outcome) { m_outcome = outcome; }

    // Decides how a payment asked now ends, and records it.
    Outcome pay(Platform platform, const std::string& order);

    const std::vector<Payment>& payments() const { return m_payments; }

    // What the ledger records for a payment: the Alipay order's trade number or the WeChat prepay id.
    static std::optional<std::string> ledgerReference(Platform platform, const std::string& order);

    void reset();

private:
    SimulatedWallet() = default;
    void writeToLedger(Platform platform, const std::string& order);
    bool alreadyPaid(Platform platform, const std::string& order) const;

    std::optional<Outcome> m_outcome;
    std::vector<Payment> m_payments;
};

}
