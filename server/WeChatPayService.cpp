#include "server/WeChatPayService.h"
#include "server/RequestContext.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace operatorstub {

namespace {

constexpr const char* kPath = "pay/unifiedorder";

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

std::string randomHex(size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    RAND_bytes(buffer.data(), static_cast<int>(buffer.size()));
    return hex(buffer.data(), buffer.size(), false);
}

// An id, not a secret: replayed from the operator's store it comes out the same.
std::string requestHex(size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    for (auto& byte : buffer)
        byte = static_cast<unsigned char>(RequestContext::randomBits());
    return hex(buffer.data(), buffer.size(), false);
}

// The children of the root, each with its whole text; nothing when the body is not XML.
std::optional<std::map<std::string, std::string>> readFields(const std::string& body)
{
    if (body.empty() || body.size() > INT_MAX)
        return std::nullopt;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc { xmlReadMemory(body.data(), static_cast<int>(body.size()),
                                                             nullptr, nullptr,
                                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc };
    auto* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return std::nullopt;
    std::map<std::string, std::string> fields;
    for (auto* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* content = xmlNodeGetContent(child);
        fields[reinterpret_cast<const char*>(child->name)] = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
    }
    return fields;
}

std::string xmlReply(const std::map<std::string, std::string>& fields)
{
    std::string body = "<xml>";
    for (auto& [key, value] : fields)
        body += "<" + key + "><![CDATA[" + value + "]]></" + key + ">";
    return body + "</xml>";
}

Reply fail(const std::string& message)
{
    Reply reply;
    reply.body = xmlReply({ { "return_code", "FAIL" }, { "return_msg", message } });
    return reply;
}

bool isWholeFen(const std::string& fee)
{
    if (fee.empty() || fee.size() > 10 || fee[0] == '0')
        return false;
    return std::all_of(fee.begin(), fee.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}

WeChatPayService::WeChatPayService(const std::filesystem::path& dataDir)
{
    if (auto* ledger = std::getenv("BRELLISK_WALLET_LEDGER"))
        m_walletLedger = ledger;
    auto root = SeedXml::read(dataDir / "seed" / "wechat-pay.xml");
    if (!root)
        return;
    for (auto* merchant : SeedXml::all(*root, "merchant"))
        addMerchant(merchant->field("appid"), merchant->field("mch_id"), merchant->field("key"));
}

void WeChatPayService::install(StandInServer& server)
{
    server.handle(kPath, [this](const RecordedRequest& request) { return unifiedOrder(request); });
}

void WeChatPayService::addMerchant(const std::string& appId, const std::string& mchId, const std::string& apiKey)
{
    std::lock_guard lock(m_mutex);
    m_merchants[mchId] = { appId, apiKey };
}

void WeChatPayService::setWalletLedger(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    m_walletLedger = std::move(file);
}

bool WeChatPayService::paidByWallet(const std::string& mchId, const std::string& outTradeNo) const
{
    if (m_walletLedger.empty())
        return false;
    std::ifstream ledger(m_walletLedger);
    std::string line;
    while (std::getline(ledger, line)) {
        std::istringstream words(line);
        std::string platform, prepayId;
        if (!(words >> platform >> prepayId) || platform != "wechat")
            continue;
        bool ours = std::any_of(m_orders.begin(), m_orders.end(), [&](const Order& order) {
            return order.prepayId == prepayId && order.mchId == mchId && order.outTradeNo == outTradeNo;
        });
        if (ours)
            return true;
    }
    return false;
}

void WeChatPayService::setMode(Mode mode, std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    m_delay = mode == Mode::Delay ? delay : std::chrono::milliseconds(0);
}

std::vector<WeChatPayService::Order> WeChatPayService::orders() const
{
    std::lock_guard lock(m_mutex);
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
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return hex(digest, length, true);
}

Reply WeChatPayService::unifiedOrder(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    Reply reply;
    reply.delay = m_delay;
    if (m_mode == Mode::EmptyBody)
        return reply;
    if (m_mode == Mode::ReturnFail) {
        auto refused = fail("SYSTEMERROR");
        refused.delay = m_delay;
        return refused;
    }

    auto fields = readFields(request.body);
    if (!fields)
        return fail("XML格式错误");
    auto merchant = m_merchants.find((*fields)["mch_id"]);
    if (merchant == m_merchants.end() || merchant->second.appId != (*fields)["appid"])
        return fail("appid和mch_id不匹配");
    if ((*fields)["sign"].empty() || sign(*fields, merchant->second.apiKey) != (*fields)["sign"])
        return fail("签名错误");
    if ((*fields)["trade_type"] != "APP" || (*fields)["nonce_str"].empty() || (*fields)["out_trade_no"].empty()
        || (*fields)["body"].empty() || !isWholeFen((*fields)["total_fee"]))
        return fail("参数错误");

    std::map<std::string, std::string> answer {
        { "return_code", "SUCCESS" },
        { "return_msg", "OK" },
        { "appid", (*fields)["appid"] },
        { "mch_id", (*fields)["mch_id"] },
        { "nonce_str", randomHex(16) },
        { "trade_type", "APP" },
    };
    bool reused = std::any_of(m_orders.begin(), m_orders.end(), [&](const Order& order) {
        return order.mchId == (*fields)["mch_id"] && order.outTradeNo == (*fields)["out_trade_no"]
            && order.totalFee != (*fields)["total_fee"];
    });
    if (paidByWallet((*fields)["mch_id"], (*fields)["out_trade_no"])) {
        answer["result_code"] = "FAIL";
        answer["err_code"] = "ORDERPAID";
        answer["err_code_des"] = "该订单已支付";
    } else if (reused || m_mode == Mode::ResultFail) {
        answer["result_code"] = "FAIL";
        answer["err_code"] = reused ? "INVALID_REQUEST" : "SYSTEMERROR";
        answer["err_code_des"] = reused ? "商户订单号重复" : "系统错误";
    } else {
        answer["result_code"] = "SUCCESS";
        answer["prepay_id"] = "wx" + requestHex(14);
        m_orders.push_back({ (*fields)["appid"], (*fields)["mch_id"], (*fields)["out_trade_no"],
            (*fields)["total_fee"], (*fields)["body"], answer["prepay_id"] });
    }
    answer["sign"] = m_mode == Mode::BadSign ? std::string(32, 'F') : sign(answer, merchant->second.apiKey);
    reply.body = xmlReply(answer);
    return reply;
}

}
