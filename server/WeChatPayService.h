#pragma once

#include "server/OperatorServices.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The WeChat Pay merchant API's unified order ("pay/unifiedorder", an XML body). It checks the request's
// MD5 signature with the merchant's API key, the application and merchant ids, the trade type, a fee of
// whole fen of at least 1 and an order number, and answers a signed SUCCESS reply with a new prepay id. A
// refused request gets return_code FAIL and a message, unsigned, as the real API answers it. An order number
// comes back with the same fee only, and only while no payment of it was taken: the simulated wallet writes each
// payment to its ledger ("wechat <prepay id>", the file of BRELLISK_WALLET_LEDGER or setWalletLedger), and an
// order number one of whose prepay ids it paid is answered result_code FAIL, err_code "ORDERPAID". Merchants are
// seeded from seed/wechat-pay.xml; a test adds its own.
//
// Tests script the next replies: a FAIL return code, a wrong signature, result_code FAIL, a delay, or an
// empty body.
class WeChatPayService : public ServiceModule {
public:
    enum class Mode { Normal, ReturnFail, BadSign, ResultFail, Delay, EmptyBody };

    struct Order {
        std::string appId, mchId, outTradeNo, totalFee, body, prepayId;
    };

    explicit WeChatPayService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    void addMerchant(const std::string& appId, const std::string& mchId, const std::string& apiKey);
    void setWalletLedger(std::filesystem::path file);
    // Applies to every reply until set again.
    void setMode(Mode mode, std::chrono::milliseconds delay = std::chrono::seconds(6));
    std::vector<Order> orders() const;
    std::optional<Order> orderForPrepayId(const std::string& prepayId) const;

    Reply unifiedOrder(const RecordedRequest& request);

    // The children of an XML body's root, each with its whole text; none when the body is not XML.
    static std::optional<std::map<std::string, std::string>> fieldsOf(const std::string& body);

    // The MD5 signature of the fields, as merchant and API compute it.
    static std::string sign(const std::map<std::string, std::string>& fields, const std::string& apiKey);

private:
    // Whether the wallet's ledger shows a payment of one of this merchant's prepay ids for the order number.
    bool paidByWallet(const std::string& mchId, const std::string& outTradeNo) const;

    struct Merchant {
        std::string appId, apiKey;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Merchant> m_merchants; // by merchant id
    std::vector<Order> m_orders;
    Mode m_mode { Mode::Normal };
    std::chrono::milliseconds m_delay { 0 };
    std::filesystem::path m_walletLedger;
};

}
