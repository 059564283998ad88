#pragma once

#include "money/NoticeSender.h"
#include "server/OperatorServices.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// Alipay's web cashier, for the merchant's own web pages: a page that a merchant links to with an order signed
// by its key ("partner", "out_trade_no", "subject", "total_fee" in yuan, "buyer_id", "notify_url",
// "return_url", "cancel_url", "sign"). It shows the merchant, the trade number and the amount, with 确认付款
// and 取消. The buyer is the wallet account of the phone, which the cashier knows from the app's user agent
// (";kvtios(<user id>,<project id>)"); an order for another buyer, or whose signature does not match, is refused
// and takes nothing.
//
// 确认付款 ends as the simulated wallet's payments do: the outcome a test set, else BRELLISK_WALLET_OUTCOME
// ("success", "cancel" or "failure"), else success. A successful payment is written to the wallet's ledger
// (BRELLISK_WALLET_LEDGER or setWalletLedger) as "alipay <trade number> <total_fee>", once per trade number: a
// trade the ledger shows paid is not paid again. The merchant is then told as the Alipay wallet tells it: the
// notice form ("notify_type", "out_trade_no", "trade_status" TRADE_SUCCESS, "total_fee") is posted to the
// order's notify_url from a thread of its own, and again later (a few times, each wait twice the last) until
// answered "success"; BRELLISK_WALLET_NOTIFY "off" (or a test's setNotices) sends none. The cashier then
// returns to the order's return_url; 取消, or a cancelled payment, to its cancel_url, with nothing paid.
// The merchant says which of its trades are still open (`setOpenTrades`): a trade it closed (its bills were paid
// meanwhile, or another order took its place) is shown as closed and paid by nobody, as the real cashier refuses
// an order the merchant closed.
// A replayed request pays nothing and tells nobody: the ledger and the merchant heard of it the first time.
class WebCashierService : public ServiceModule {
public:
    static constexpr const char* kCashierPath = "alipay/webcashier.htm";
    static constexpr const char* kPayPath = "alipay/webcashier/pay.htm";

    // What a merchant's page asks the cashier to take.
    struct Checkout {
        std::string tradeNo;
        std::string subject;
        long long cents { 0 };
        std::string buyerId;
        std::string notifyUrl; // an http(s) address
        std::string returnUrl, cancelUrl; // a path of the merchant's site, or an http(s) address
    };

    enum class Outcome { Success, Cancel, Failure };

    // A merchant's account at the cashier: its partner id, the key its orders are signed with, and the name the
    // cashier shows. The stand-in operator's comes from the demo's seed ("web-cashier.xml"); without one the
    // cashier takes no order.
    struct Merchant {
        std::string partner, key, name;
    };
    static std::optional<Merchant> merchantOf(const std::filesystem::path& dataDir);

    explicit WebCashierService(const std::filesystem::path& dataDir);
    ~WebCashierService() override;
    WebCashierService(const WebCashierService&) = delete;
    WebCashierService& operator=(const WebCashierService&) = delete;

    void install(StandInServer& server) override;

    // The cashier's address for a merchant's checkout, signed with the merchant's key.
    static std::string checkoutLink(const Merchant& merchant, const Checkout& checkout);

    void setWalletLedger(std::filesystem::path file);
    void setOutcome(std::optional<Outcome> outcome);
    void setNotices(std::optional<bool> on);
    // The merchant's word whether a trade is still to be paid; without one every trade is.
    using OpenTrade = std::function<bool(const std::string& tradeNo)>;
    void setOpenTrades(OpenTrade open);
    // Waits until no notice is pending, at most the bound; whether none is.
    bool waitForNotices(std::chrono::milliseconds bound) const;

    Reply cashier(const RecordedRequest& request) const;
    Reply pay(const RecordedRequest& request);

private:
    struct Order;
    // The signed order a request carries, when its signature matches and it is for the agent's buyer; else why not.
    std::optional<Order> orderOf(const RecordedRequest& request, std::string& refusal) const;
    Outcome outcome() const;
    bool noticesOn() const;
    bool ledgerShows(const std::string& tradeNo) const;
    // Whether the merchant still holds the trade open. Called with the lock held.
    bool tradeOpen(const std::string& tradeNo) const;

    const std::optional<Merchant> m_merchant;
    mutable std::mutex m_mutex;
    std::filesystem::path m_walletLedger;
    std::optional<Outcome> m_outcome;
    std::optional<bool> m_notices;
    OpenTrade m_openTrade;
    money::NoticeSender m_sender; // declared last: it stops first
};

}
