/*
 * Simulates WeChat Pay's unified order and the payment notice that follows it. unifiedOrder checks
 * an XML order against a seeded or added merchant's appid, API-key signature and required fields,
 * then answers with a signed prepay id: a still-valid one for the same trade and fee, or a new
 * order's. It refuses trades whose prepay id the wallet ledger shows paid. walletPaid runs when
 * the simulated WeChat reports a prepay id paid; it checks the ledger, gives the order a
 * transaction id and queues a signed notice on m_notices. The sender's thread posts that notice to
 * the order's notify_url, and a taken notice records the prepay id in m_merchantTold. m_mutex
 * guards the merchants, orders, mode, ledger path and told set.
 */
#include "server/WeChatPayService.h"

#include "money/WalletLedger.h"
#include "server/BodyReader.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/WalletLedgerFile.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <set>

namespace operatorstub {

namespace {

    constexpr const char* kPath = "pay/unifiedorder";

    // Two digits per byte, high nibble first: byte 0xA7 gives "a7", or "A7" when upper. sign uses
    // the upper form; ids and nonces use the lower.
    std::string hex(const unsigned char* bytes, size_t count, bool upper)
    {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 0x0F];
        }
        return text;
    }

    // Draws fresh OpenSSL random bytes and returns twice as many hex digits. It is used only for a
    // reply's nonce_str.
    std::string randomHex(size_t bytes)
    {
        std::vector<unsigned char> buffer(bytes);
        RAND_bytes(buffer.data(), static_cast<int>(buffer.size()));
        return hex(buffer.data(), buffer.size(), false);
    }

    // An id, not a secret: replayed from the operator's store it comes out the same.
    std::string requestHex(size_t bytes)
    {
        // Each byte keeps the low eight bits of RequestContext::randomBits, so 14 bytes give 28
        // digits.
        std::vector<unsigned char> buffer(bytes);
        for (auto& byte : buffer)
            byte = static_cast<unsigned char>(RequestContext::randomBits());
        return hex(buffer.data(), buffer.size(), false);
    }

    // The children of the root, each with its whole text; nothing when the body is not XML the stand-in reads.
    std::optional<std::map<std::string, std::string>> readFields(const std::string& body)
    {
        return BodyReader::xmlFields(body);
    }

    // Writes the fields in std::map key order inside one <xml> root, each value as CDATA, which
    // readFields on the receiving side turns back into a map.
    std::string xmlReply(const std::map<std::string, std::string>& fields)
    {
        std::string body = "<xml>";
        for (auto& [key, value] : fields)
            body += "<" + key + "><![CDATA[" + value + "]]></" + key + ">";
        return body + "</xml>";
    }

    // A refused unified order changes nothing, and the store does not keep it (nor its document).
    Reply fail(const std::string& message)
    {
        RequestContext::changedNothing();
        Reply reply;
        reply.body = xmlReply({ { "return_code", "FAIL" }, { "return_msg", message } });
        return reply;
    }

    // Accepts 1 to 10 decimal digits with no leading zero. "100" passes, while "0", "01", "-5" and
    // "1.00" are refused.
    bool isWholeFen(const std::string& fee)
    {
        if (fee.empty() || fee.size() > 10 || fee[0] == '0')
            return false;
        return std::all_of(fee.begin(), fee.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // This is the unsigned reply of the walletPaid route; done picks SUCCESS or FAIL. Unlike fail,
    // it does not call RequestContext::changedNothing.
    Reply weChatReply(bool done, const std::string& message)
    {
        Reply reply;
        reply.body = xmlReply({ { "return_code", done ? "SUCCESS" : "FAIL" }, { "return_msg", message } });
        return reply;
    }

    // "yyyyMMddHHmmss" in Beijing time, as WeChat Pay writes its times.
    std::string payTime(RequestContext::Clock::time_point at)
    {
        // Adding eight hours to the epoch seconds and formatting with gmtime_r gives UTC+8 fields
        // without touching the process time zone. For example, 16:30 UTC becomes 00:30 of the next
        // day.
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count() + 8 * 3600;
        std::time_t time = static_cast<std::time_t>(seconds);
        std::tm parts {};
        gmtime_r(&time, &parts);
        // Fourteen digits and the terminator fit in 16 bytes.
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
        return text;
    }

    // Posts a notice to the merchant; whether it answered return_code SUCCESS.
    bool deliverWeChatNotice(const std::string& url, const std::string& body)
    {
        // Only plain web addresses: "http://host[:port]/path".
        const std::string scheme = "http://";
        // An rfind at position 0 is a prefix test.
        if (url.rfind(scheme, 0) != 0)
            return false;
        auto pathStart = url.find('/', scheme.size());
        if (pathStart == std::string::npos || pathStart == scheme.size())
            return false;
        httplib::Client client(url.substr(0, pathStart));
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(10));
        auto result = client.Post(url.substr(pathStart), body, "text/xml;charset=UTF-8");
        // A transport error or any status other than 200 counts as not taken, so the sender posts
        // again later.
        if (!result || result->status != 200)
            return false;
        auto answer = readFields(result->body);
        // operator[] on the parsed copy yields an empty value when return_code is missing, so such
        // an answer is not taken.
        return answer && (*answer)["return_code"] == "SUCCESS";
    }

}

// The ledger path starts from the environment. The first lambda delivers each notice on the
// sender's thread and reports the result to done. The second logs each outcome to stderr.
WeChatPayService::WeChatPayService(const std::filesystem::path& dataDir)
    : m_walletLedger(walletLedgerFile())
    // A notice taken is marked so before the sender hears it, so that its payment is known told once none is pending.
    , m_notices(
          [this](const money::NoticeSender::Notice& notice, money::NoticeSender::Done done) {
              bool taken = deliverWeChatNotice(notice.url, notice.body);
              if (taken) {
                  // m_mutex is held only for the insert, not during the network post, so
                  // unifiedOrder and walletPaid are not held up by a slow merchant.
                  std::lock_guard lock(m_mutex);
                  m_merchantTold.insert(notice.key);
              }
              done(taken);
          },
          [](const money::NoticeSender::Notice& notice, money::NoticeSender::Outcome outcome) {
              std::cerr << "brellisk-operator: WeChat Pay notice of " << notice.key << " to " << notice.url
                        << (outcome == money::NoticeSender::Outcome::Taken ? ": taken" : ": not taken") << std::endl;
              // A given-up notice is logged a second time, and its prepay id stays out of
              // m_merchantTold.
              if (outcome == money::NoticeSender::Outcome::GivenUp)
                  std::cerr << "brellisk-operator: the merchant never took the notice of " << notice.key << std::endl;
          })
{
    // When the seed file yields no root, the service starts with no merchants and tests add them
    // with addMerchant.
    auto root = SeedXml::read(dataDir / "seed" / "wechat-pay.xml");
    if (!root)
        return;
    // Each <merchant> element adds one merchant keyed by mch_id. A later element with the same
    // mch_id replaces the earlier one.
    for (auto* merchant : SeedXml::all(*root, "merchant"))
        addMerchant(merchant->field("appid"), merchant->field("mch_id"), merchant->field("key"));
}

WeChatPayService::~WeChatPayService() = default;

void WeChatPayService::install(StandInServer& server)
{
    // Both handlers capture this, so the server must not call them after the service is destroyed.
    server.handle(kPath, [this](const RecordedRequest& request) { return unifiedOrder(request); });
    server.handle(kWalletPaidPath, [this](const RecordedRequest& request) { return walletPaid(request); });
}

void WeChatPayService::addMerchant(const std::string& appId, const std::string& mchId, const std::string& apiKey)
{
    std::lock_guard lock(m_mutex);
    // Replaces any merchant already stored under this mch_id.
    m_merchants[mchId] = { appId, apiKey };
}

void WeChatPayService::setWalletLedger(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    // The new path is used by later ledger reads in unifiedOrder and walletPaid.
    m_walletLedger = std::move(file);
}

bool WeChatPayService::ledgerShows(const std::string& prepayId) const
{
    // An empty prepay id never counts as shown. The caller holds m_mutex, because m_walletLedger
    // is read here.
    return !prepayId.empty() && money::WalletLedger::shows(m_walletLedger, "wechat", prepayId);
}

bool WeChatPayService::paidByWallet(const std::string& mchId, const std::string& outTradeNo) const
{
    // The whole ledger is read on every call. unifiedOrder calls this with m_mutex held, since it
    // walks m_orders.
    std::set<std::string> paid; // the prepay ids the wallet paid
    for (auto& line : money::WalletLedger::read(m_walletLedger)) {
        // Lines that read back empty are skipped, as are refunds and other platforms' lines.
        if (line && line->kind == money::LedgerLine::Kind::Payment && line->platform == "wechat")
            paid.insert(line->reference);
    }
    // Any order of this merchant and number, whatever its fee, counts if its prepay id was paid. A
    // trade paid at one fee stays paid when asked for again at another.
    return std::any_of(m_orders.begin(), m_orders.end(), [&](const Order& order) {
        return order.mchId == mchId && order.outTradeNo == outTradeNo && paid.count(order.prepayId);
    });
}

void WeChatPayService::setMode(Mode mode, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    // The delay is kept only in Delay mode. Any other mode sets it to zero, so switching back to
    // Normal also stops delaying.
    m_delay = mode == Mode::Delay ? delay : std::chrono::milliseconds(0);
}

std::vector<WeChatPayService::Order> WeChatPayService::orders() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock.
    return m_orders;
}

std::optional<WeChatPayService::Order> WeChatPayService::orderForPrepayId(const std::string& prepayId) const
{
    std::lock_guard lock(m_mutex);
    for (auto& order : m_orders) {
        if (order.prepayId == prepayId)
            return order;
    }
    return std::nullopt;
}

std::optional<std::map<std::string, std::string>> WeChatPayService::fieldsOf(const std::string& body)
{
    return readFields(body);
}

// Joins "key=value&" for every non-empty field other than sign and key, in ascending key order. It
// then appends "key=" and the API key and returns the uppercase hex MD5. For example, {b:"2",
// a:"1", c:""} with key K hashes "a=1&b=2&key=K".
std::string WeChatPayService::sign(const std::map<std::string, std::string>& fields, const std::string& apiKey)
{
    std::string text;
    for (auto& [key, value] : fields) {
        if (!value.empty() && key != "sign" && key != "key")
            text += key + "=" + value + "&";
    }
    text += "key=" + apiKey;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length { 0 };
    // EVP_MAX_MD_SIZE bounds any digest. MD5 fills 16 bytes, so the signature is 32 hex digits.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return hex(digest, length, true);
}

Reply WeChatPayService::unifiedOrder(const RecordedRequest& request)
{
    // The whole order is handled under m_mutex, so two requests for one trade cannot both add an
    // order.
    std::lock_guard lock(m_mutex);
    Reply reply;
    // The delay applies to every reply, the empty one included.
    reply.delay = m_delay;
    if (m_mode == Mode::EmptyBody)
        return reply;
    if (m_mode == Mode::ReturnFail) {
        auto refused = fail("SYSTEMERROR");
        // fail builds a new Reply, so the delay is copied onto it.
        refused.delay = m_delay;
        return refused;
    }

    // The (*fields)[...] lookups below insert empty values for missing keys, and sign then skips
    // them as empty.
    auto fields = readFields(request.body);
    if (!fields)
        return fail("XML格式错误");
    auto merchant = m_merchants.find((*fields)["mch_id"]);
    if (merchant == m_merchants.end() || merchant->second.appId != (*fields)["appid"])
        return fail("appid和mch_id不匹配");
    // The signature is checked before the field rules, so a badly signed order gets the signature
    // error whatever else it lacks.
    if ((*fields)["sign"].empty() || sign(*fields, merchant->second.apiKey) != (*fields)["sign"])
        return fail("签名错误");
    if ((*fields)["trade_type"] != "APP" || (*fields)["nonce_str"].empty() || (*fields)["out_trade_no"].empty()
        || (*fields)["body"].empty() || !isWholeFen((*fields)["total_fee"]))
        return fail("参数错误");

    // Echoes appid and mch_id with a fresh nonce. The result fields are added below, and the sign
    // is computed last over all of them.
    std::map<std::string, std::string> answer {
        { "return_code", "SUCCESS" },
        { "return_msg", "OK" },
        { "appid", (*fields)["appid"] },
        { "mch_id", (*fields)["mch_id"] },
        { "nonce_str", randomHex(16) },
        { "trade_type", "APP" },
    };
    // Another order of this merchant with this number but a different fee makes reused true. A
    // known number at a new fee is refused rather than given a second prepay id.
    bool reused = std::any_of(m_orders.begin(), m_orders.end(), [&](const Order& order) {
        return order.mchId == (*fields)["mch_id"] && order.outTradeNo == (*fields)["out_trade_no"]
            && order.totalFee != (*fields)["total_fee"];
    });
    // A trade asked for again while its unpaid prepay id is valid gets that prepay id: one trade is paid once.
    auto now = RequestContext::now();
    // Searching from the back finds the newest match. It is valid while now is earlier than madeAt
    // plus two hours.
    auto valid = std::find_if(m_orders.rbegin(), m_orders.rend(), [&](const Order& order) {
        return order.mchId == (*fields)["mch_id"] && order.outTradeNo == (*fields)["out_trade_no"]
            && order.totalFee == (*fields)["total_fee"] && now < order.madeAt + kPrepayIdValidFor;
    });
    // A paid number is checked first, so ORDERPAID wins over the reused and ResultFail answers.
    if (paidByWallet((*fields)["mch_id"], (*fields)["out_trade_no"])) {
        answer["result_code"] = "FAIL";
        answer["err_code"] = "ORDERPAID";
        answer["err_code_des"] = "该订单已支付";
    } else if (reused || m_mode == Mode::ResultFail) {
        answer["result_code"] = "FAIL";
        answer["err_code"] = reused ? "INVALID_REQUEST" : "SYSTEMERROR";
        answer["err_code_des"] = reused ? "商户订单号重复" : "系统错误";
    } else if (valid != m_orders.rend()) {
        answer["result_code"] = "SUCCESS";
        answer["prepay_id"] = valid->prepayId;
    } else {
        answer["result_code"] = "SUCCESS";
        // A new prepay id is "wx" followed by 28 hex digits. The new order has no transaction id
        // yet, and its madeAt is now.
        answer["prepay_id"] = "wx" + requestHex(14);
        m_orders.push_back({ (*fields)["appid"], (*fields)["mch_id"], (*fields)["out_trade_no"], (*fields)["total_fee"],
            (*fields)["body"], answer["prepay_id"], (*fields)["notify_url"], {}, now });
    }
    // BadSign puts 32 F's in place of the signature, the length of a real one, so only the value
    // fails the merchant's check.
    answer["sign"] = m_mode == Mode::BadSign ? std::string(32, 'F') : sign(answer, merchant->second.apiKey);
    reply.body = xmlReply(answer);
    return reply;
}

Reply WeChatPayService::walletPaid(const RecordedRequest& request)
{
    // The body is parsed before the lock is taken; the lookup and the notice run under m_mutex.
    auto fields = readFields(request.body);
    if (!fields)
        return weChatReply(false, "XML格式错误");
    auto prepayId = (*fields)["prepay_id"];
    std::lock_guard lock(m_mutex);
    // An empty or missing prepay_id matches no order.
    auto order = std::find_if(m_orders.begin(), m_orders.end(),
        [&](const Order& each) { return !prepayId.empty() && each.prepayId == prepayId; });
    if (order == m_orders.end())
        return weChatReply(false, "预支付交易单不存在");
    // Only what the wallet took is told to the merchant.
    if (!ledgerShows(prepayId))
        return weChatReply(false, "订单未支付");
    // The merchant's API key is needed to sign the notice.
    auto merchant = m_merchants.find(order->mchId);
    if (merchant == m_merchants.end())
        return weChatReply(false, "商户不存在");
    // The transaction id is made on the first report only: "42" followed by 26 hex digits. A
    // repeated report keeps it, so orderForTransaction keeps finding the trade under one number.
    if (order->transactionId.empty())
        order->transactionId = "42" + requestHex(13);
    // The notice goes only to a plain web address: without one there is nobody to tell. One of this payment still
    // waiting is not queued twice. A replayed report tells nobody: the platforms report again every payment of the
    // ledger whose notice the merchant did not take.
    if (order->notifyUrl.rfind("http://", 0) != 0) {
        m_merchantTold.insert(prepayId);
    } else if (!RequestContext::replaying()) {
        std::map<std::string, std::string> notice {
            { "return_code", "SUCCESS" },
            { "result_code", "SUCCESS" },
            { "appid", order->appId },
            { "mch_id", order->mchId },
            { "nonce_str", requestHex(16) },
            { "trade_type", "APP" },
            { "fee_type", "CNY" },
            { "out_trade_no", order->outTradeNo },
            { "total_fee", order->totalFee },
            { "cash_fee", order->totalFee },
            { "transaction_id", order->transactionId },
            { "time_end", payTime(RequestContext::now()) },
        };
        notice["sign"] = sign(notice, merchant->second.apiKey);
        // send runs with m_mutex held. The sender's thread takes m_mutex only after a post, in the
        // constructor's lambda.
        m_notices.send({ prepayId, order->notifyUrl, xmlReply(notice) });
    }
    // SUCCESS is answered whether the notice was queued, skipped for a replay, or not needed.
    return weChatReply(true, "OK");
}

std::optional<WeChatPayService::Order> WeChatPayService::orderForTransaction(const std::string& transactionId) const
{
    std::lock_guard lock(m_mutex);
    for (auto& order : m_orders) {
        // An empty transactionId never matches, though every unpaid order holds one.
        if (!transactionId.empty() && order.transactionId == transactionId)
            return order;
    }
    return std::nullopt;
}

bool WeChatPayService::signedByMerchant(const std::map<std::string, std::string>& fields) const
{
    // fields is const, so this lookup does not insert; a missing key reads as empty.
    auto field = [&](const char* key) {
        auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    };
    std::lock_guard lock(m_mutex);
    auto merchant = m_merchants.find(field("mch_id"));
    // An unknown mch_id, an appid of another merchant or a missing sign fails before any hashing.
    if (merchant == m_merchants.end() || merchant->second.appId != field("appid") || field("sign").empty())
        return false;
    return sign(fields, merchant->second.apiKey) == field("sign");
}

bool WeChatPayService::merchantTold(const std::string& prepayId) const
{
    std::lock_guard lock(m_mutex);
    return m_merchantTold.count(prepayId) > 0;
}

bool WeChatPayService::telling(const std::string& prepayId) const { return m_notices.pending(prepayId); }

int WeChatPayService::pendingNotices() const { return m_notices.pending(); }

bool WeChatPayService::waitForNotices(std::chrono::milliseconds bound) const { return m_notices.waitUntilDone(bound); }

void WeChatPayService::setNoticeRetryWait(std::chrono::milliseconds wait) { m_notices.setFirstWait(wait); }

}
