#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Places a WeChat Pay unified order for the app and builds the signed request that the WeChat client
// sends: parameters signed with MD5 and the merchant's API key, the order written as XML, the reply's
// signature checked. Used for one payment on the main thread: init, setKey, setFee, sendPay, getDebugifo.
// The order goes out in the background; the handler must outlive the answer.
class payRequsestHandler {
public:
    // Parameters in the order they are written into the request.
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    using Dictionary = std::map<std::string, std::string>;

    // Error codes of the last failed unified order.
    enum ErrorCode : int64_t { None = 0, BadReplySign = 1, ReplyNotSuccess = 2 };

    // The merchant API's unified-order address comes from the app's settings; the ids are the WeChat
    // application's and the merchant's.
    // False when no merchant API address is set: such a handler sends nothing.
    bool init(const std::string& appid, const std::string& mchid);
    void setKey(const std::string& key) { m_spkey = key; }
    // The fee in fen ("1" when absent) and the order number (a fresh random one when absent).
    void setFee(std::optional<std::string> fee, std::optional<std::string> orderNo);

    using PayDone = std::function<void(std::optional<Dictionary>)>;
    using PrepayDone = std::function<void(std::optional<std::string>)>;

    // Places the order and hands done, on the main loop, the app-side request ("appid", "noncestr", "package",
    // "partnerid", "prepayid", "timestamp", "sign"), or nothing.
    void sendPay(PayDone done);

    // The log of the steps; answered and emptied. It never holds the API key.
    std::string getDebugifo();
    int64_t getLasterrCode() const { return m_lastErrcode; }
    // The merchant API's "err_code" and "err_code_des" of a signed reply that refused the order (result_code
    // other than SUCCESS), else empty.
    const std::string& errCode() const { return m_errCode; }
    const std::string& errCodeDes() const { return m_errCodeDes; }

    // The upper-case MD5 of "k=v&" for each non-empty value but "sign" and "key", keys in natural order,
    // followed by "key=" and the API key.
    std::string createMd5Sign(const Dictionary& parameters);
    std::string createMd5Sign(const Parameters& parameters);
    // The request XML: the parameters in their own order, values escaped, then the signature.
    std::string genPackage(const Parameters& parameters);
    // Sends the unified order and hands done the prepay id of a signed SUCCESS reply.
    void sendPrepay(const Parameters& parameters, PrepayDone done);
    // The prepay id of the merchant API's reply when it is a signed SUCCESS, else nothing.
    std::optional<std::string> prepayIdFrom(const std::optional<std::string>& reply);

    // Keys compared character by character, with runs of digits compared by their value.
    static bool naturalLess(const std::string& a, const std::string& b);

    const std::string& payUrl() const { return m_payUrl; }
    void setPayUrl(std::string url) { m_payUrl = std::move(url); }
    const std::string& orderNo() const { return m_orderNo; }
    // How long the merchant API has to answer the unified order before it counts as failed.
    std::chrono::milliseconds replyTimeout() const { return m_replyTimeout; }
    void setReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

private:
    std::optional<Dictionary> appRequest(const std::optional<std::string>& prepayId);

    std::string m_payUrl;
    std::string m_debugInfo;
    std::string m_appid;
    std::string m_mchid;
    std::string m_spkey;
    int64_t m_lastErrcode { None };
    std::string m_errCode;
    std::string m_errCodeDes;
    std::string m_totalFee { "1" };
    std::string m_orderNo;
    std::chrono::milliseconds m_replyTimeout { std::chrono::seconds(5) };
};
