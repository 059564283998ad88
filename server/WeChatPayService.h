#pragma once

#include "money/NoticeSender.h"
#include "server/OperatorServices.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The WeChat Pay merchant API's unified order ("pay/unifiedorder", an XML body). It checks the request's
// MD5 signature with the merchant's API key, the application and merchant ids, the trade type, a fee of
// whole fen of at least 1 and an order number, and answers a signed SUCCESS reply with a new prepay id. A
// refused request gets return_code FAIL and a message, unsigned, as the real API answers it. An order number
// asked for again with the same fee while its prepay id is valid (two hours) and unpaid gets that same prepay id,
// so that one trade has one payment in flight; it comes back with the same fee only, and only while no payment of it
// was taken: the simulated wallet writes each payment to its ledger ("wechat <prepay id>", the file of
// BRELLISK_WALLET_LEDGER or setWalletLedger), and an order number one of whose prepay ids it paid is answered
// result_code FAIL, err_code "ORDERPAID". Merchants are seeded from seed/wechat-pay.xml; a test adds its own.
//
// Once the simulated WeChat reports a prepay id paid ("pay/walletpaid", XML with "prepay_id"), and the wallet's
// ledger shows it, the platform tells the merchant, as the real one does: it posts the notice of the paid trade
// (signed XML: return_code and result_code SUCCESS, appid, mch_id, out_trade_no, total_fee, cash_fee,
// transaction_id, time_end ...) to the notify_url of the unified order, from a thread of its own, and posts it
// again later (a few times, each wait twice the last) until the merchant answers return_code SUCCESS. Only that
// answer tells it (`merchantTold`): a notice given up, or dropped with the operator, leaves its payment untold, and
// the platforms report the prepay id again (server/PlatformNotices.h).
//
// Tests script the next replies: a FAIL return code, a wrong signature, result_code FAIL, a delay, or an
// empty body.
class WeChatPayService : public ServiceModule {
public:
    enum class Mode { Normal, ReturnFail, BadSign, ResultFail, Delay, EmptyBody };

    struct Order {
        std::string appId, mchId, outTradeNo, totalFee, body, prepayId;
        std::string notifyUrl; // where the notice of its payment goes
        std::string transactionId; // WeChat's number of its payment; empty while unpaid
        std::chrono::system_clock::time_point madeAt; // its prepay id is valid for kPrepayIdValidFor from then
    };
    static constexpr std::chrono::hours kPrepayIdValidFor { 2 };

    static constexpr const char* kWalletPaidPath = "pay/walletpaid";

    explicit WeChatPayService(const std::filesystem::path& dataDir);
    ~WeChatPayService() override;
    WeChatPayService(const WeChatPayService&) = delete;
    WeChatPayService& operator=(const WeChatPayService&) = delete;

    void install(StandInServer& server) override;

    void addMerchant(const std::string& appId, const std::string& mchId, const std::string& apiKey);
    void setWalletLedger(std::filesystem::path file);
    // Applies to every reply until set again.
    void setMode(Mode mode, std::chrono::milliseconds delay = std::chrono::seconds(6));
    std::vector<Order> orders() const;
    std::optional<Order> orderForPrepayId(const std::string& prepayId) const;

    Reply unifiedOrder(const RecordedRequest& request);
    // The simulated WeChat's report of a paid prepay id: the notice of its trade is sent to the merchant.
    Reply walletPaid(const RecordedRequest& request);

    // The unified order whose payment WeChat numbered so.
    std::optional<Order> orderForTransaction(const std::string& transactionId) const;
    // Whether an XML message of a merchant carries that merchant's signature (its appid and mch_id match).
    bool signedByMerchant(const std::map<std::string, std::string>& fields) const;

    // Whether WeChat Pay is done telling the merchant of the payment of a prepay id: the merchant answered a notice
    // of it return_code SUCCESS, or its unified order names no address a notice can go to.
    bool merchantTold(const std::string& prepayId) const;
    // Whether a notice of the payment of a prepay id is on its way: waiting, or sent and not answered yet.
    bool telling(const std::string& prepayId) const;

    // The notices sent and not yet answered SUCCESS or given up.
    int pendingNotices() const;
    // Waits until no notice is pending, at most the bound; whether none is.
    bool waitForNotices(std::chrono::milliseconds bound) const;
    // The wait before a notice is sent again the first time; each later wait is twice the last.
    void setNoticeRetryWait(std::chrono::milliseconds wait);

    // The children of an XML body's root, each with its whole text; none when the body is not XML.
    static std::optional<std::map<std::string, std::string>> fieldsOf(const std::string& body);

    // The MD5 signature of the fields, as merchant and API compute it.
    static std::string sign(const std::map<std::string, std::string>& fields, const std::string& apiKey);

private:
    // Whether the wallet's ledger shows a payment of one of this merchant's prepay ids for the order number.
    bool paidByWallet(const std::string& mchId, const std::string& outTradeNo) const;
    bool ledgerShows(const std::string& prepayId) const;

    struct Merchant {
        std::string appId, apiKey;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Merchant> m_merchants; // by merchant id
    std::vector<Order> m_orders;
    Mode m_mode { Mode::Normal };
    std::chrono::milliseconds m_delay { 0 };
    std::filesystem::path m_walletLedger;
    std::set<std::string> m_merchantTold; // the prepay ids whose payment the merchant was told of

    money::NoticeSender m_notices; // declared last: it stops first
};

}
