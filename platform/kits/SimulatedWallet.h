#pragma once

#include "money/NoticeSender.h"
#include "platform/kits/Outcome.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kits {

// The person at the other end of a payment: the simulated Alipay and WeChat apps ask it how each payment
// ends. The outcome is what a test or the demo set, else the setting "wallet_outcome" ("success",
// "cancel" or "failure"), else success. Each successful payment is also appended to the ledger file named by
// the setting "wallet_ledger", when set (money/WalletLedger.h), as "alipay <trade number> <total_fee>" or
// "wechat <prepay id>", with "payer=<account>" when the wallet knows its account (`setAccount`): that is how the
// stand-in operator learns what the wallet paid, how much and for whom, as the real platforms tell the merchant's
// server. A payment whose line cannot be written (a full disk) is not taken: it fails, whatever the outcome set.
// A trade is paid once: a payment of a trade number (or prepay id) that this wallet already paid, in this run or
// as its ledger says, fails whatever the outcome set.
// After each successful payment the merchant's server is told, as the real platforms do. Alipay: the wallet
// posts a notice of the trade (a form: "notify_type", "out_trade_no", "trade_status" TRADE_SUCCESS,
// "total_fee") to the "notify_url" that the order text named. WeChat: a payment names only its prepay id, whose
// notify address only the unified order knows, so the simulated WeChat reports the paid prepay id to WeChat
// Pay's servers (the setting "wechat_pay_api_base" + "pay/walletpaid", XML with "prepay_id"), and WeChat Pay
// sends the merchant the notice of the trade. Each goes on a transfer thread and again later (a few times, each
// wait twice the last: money/NoticeSender.h) until answered "success" (Alipay's merchant) or return_code SUCCESS
// (WeChat Pay). The setting "wallet_notify" ("off" to send none; on when unset) or a test's `setNotices` turns
// them off.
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

    // The notice of a paid trade (Alipay's form to the merchant, WeChat's report to WeChat Pay): where it goes
    // and its body; none when the order names no address (or no WeChat Pay address is set).
    struct Notice {
        std::string url;
        std::string body;
        Platform platform { Platform::Alipay };
        bool operator==(const Notice&) const = default;
    };
    static std::optional<Notice> noticeFor(Platform platform, const std::string& order);
    // Whether paid trades are told to the merchant's server: what a test set, else the setting.
    bool noticesOn() const;
    void setNotices(std::optional<bool> on) { m_noticesSetting = on; }
    // The notices sent and not yet answered as taken or given up.
    int pendingNotices() const { return m_notices ? m_notices->pending() : 0; }

    // The wallet account the phone pays with, asked at each payment (the app's signed-in resident); none when
    // unset or empty. A reset keeps it.
    void setAccount(std::function<std::string()> account) { m_account = std::move(account); }

    // Decides how a payment asked now ends, and records it.
    Outcome pay(Platform platform, const std::string& order);

    const std::vector<Payment>& payments() const { return m_payments; }

    // What the ledger records for a payment: the Alipay order's trade number or the WeChat prepay id.
    static std::optional<std::string> ledgerReference(Platform platform, const std::string& order);

    void reset();

private:
    SimulatedWallet();
    ~SimulatedWallet();
    // Whether the payment is written down, or needs no line (no ledger set, or nothing it could name).
    bool writeToLedger(Platform platform, const std::string& order);
    bool alreadyPaid(Platform platform, const std::string& order) const;
    void sendNotice(Notice notice);

    std::optional<Outcome> m_outcome;
    std::optional<bool> m_noticesSetting;
    std::function<std::string()> m_account;
    std::vector<Payment> m_payments;
    std::unique_ptr<money::NoticeSender> m_notices; // made with the first notice
};

}
