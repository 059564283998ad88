#include "platform/kits/SimulatedWallet.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <fstream>
#include <sstream>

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
    if (answer == Outcome::Success) {
        writeToLedger(platform, order);
        if (noticesOn()) {
            if (auto notice = noticeFor(platform, order))
                sendNotice(std::move(*notice), 0);
        }
    }
    return answer;
}

bool SimulatedWallet::noticesOn() const
{
    if (m_notices)
        return *m_notices;
    auto text = foundation::Settings::shared().get("wallet_notify", "on");
    return text != "off" && text != "false" && text != "0";
}

namespace {

    // A quoted field of an Alipay order text, when it holds a word without blanks.
    std::optional<std::string> orderField(const std::string& order, const std::string& name)
    {
        const std::string key = name + "=\"";
        auto start = order.find(key);
        if (start == std::string::npos)
            return std::nullopt;
        start += key.size();
        auto end = order.find('"', start);
        if (end == std::string::npos || end == start)
            return std::nullopt;
        auto value = order.substr(start, end - start);
        if (value.find_first_of(" \t\r\n") != std::string::npos)
            return std::nullopt;
        return value;
    }

}

std::optional<SimulatedWallet::Notice> SimulatedWallet::noticeFor(Platform platform, const std::string& order)
{
    if (platform == Platform::WeChatPay) {
        // WeChat Pay's servers, which made the unified order of the prepay id, tell the merchant.
        auto base = foundation::Settings::shared().get("wechat_pay_api_base", "");
        bool plainId = !order.empty() && order.size() <= 64 && std::all_of(order.begin(), order.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-';
        });
        if (!plainId || (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0))
            return std::nullopt;
        if (base.back() != '/')
            base += '/';
        return Notice { base + "pay/walletpaid", "<xml><prepay_id><![CDATA[" + order + "]]></prepay_id></xml>",
            Platform::WeChatPay };
    }
    auto url = orderField(order, "notify_url");
    auto trade = orderField(order, "out_trade_no");
    if (!url || !trade || (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0))
        return std::nullopt;
    net::Fields fields { { "notify_type", "trade_status_sync" }, { "out_trade_no", *trade },
        { "trade_status", "TRADE_SUCCESS" } };
    if (auto amount = orderField(order, "total_fee"))
        fields.emplace_back("total_fee", *amount);
    return Notice { *url, net::formEncode(fields), Platform::Alipay };
}

namespace {

    // Alipay's merchant answers "success"; WeChat Pay answers XML whose return_code is SUCCESS.
    bool noticeWasTaken(SimulatedWallet::Platform platform, const std::string& answer)
    {
        if (platform == SimulatedWallet::Platform::Alipay)
            return answer == "success";
        return answer.find("<return_code><![CDATA[SUCCESS]]></return_code>") != std::string::npos
            || answer.find("<return_code>SUCCESS</return_code>") != std::string::npos;
    }

}

void SimulatedWallet::sendNotice(Notice notice, int attempt)
{
    constexpr int kAttempts { 8 };
    ++m_pendingNotices;
    net::HttpRequest request;
    request.method = "POST";
    request.url = notice.url;
    request.headers = { { "Content-Type",
        notice.platform == Platform::Alipay ? "application/x-www-form-urlencoded" : "text/xml;charset=UTF-8" } };
    request.body = notice.body;
    request.timeout = std::chrono::seconds(10);
    // The transfer runs on a transfer thread; its end comes back to the main loop.
    net::HttpClient::send(std::move(request),
        [this, notice = std::move(notice), attempt, generation = m_generation](net::HttpResult&& result) mutable {
            if (generation != m_generation)
                return;
            --m_pendingNotices;
            if (result.response && result.response->status == 200 && noticeWasTaken(notice.platform, result.response->body))
                return;
            if (attempt + 1 >= kAttempts) {
                foundation::Log::warning("SimulatedWallet: the merchant never took the notice of a paid trade");
                return;
            }
            ++m_pendingNotices;
            auto wait = std::chrono::seconds(1LL << attempt);
            foundation::RunLoop::main().scheduleTimer(wait, false,
                [this, notice = std::move(notice), attempt, generation](foundation::Timer&) mutable {
                    if (generation != m_generation)
                        return;
                    --m_pendingNotices;
                    sendNotice(std::move(notice), attempt + 1);
                });
        });
}

std::optional<std::string> SimulatedWallet::ledgerReference(Platform platform, const std::string& order)
{
    if (platform == Platform::WeChatPay)
        return order.empty() || order.find_first_of(" \t\r\n") != std::string::npos ? std::nullopt
                                                                                     : std::optional(order);
    return orderField(order, "out_trade_no");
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
    const std::string name = platform == Platform::Alipay ? "alipay" : "wechat";
    std::ifstream ledger(*file);
    std::string line;
    while (std::getline(ledger, line)) {
        std::istringstream words(line);
        std::string linePlatform, lineReference;
        if (words >> linePlatform >> lineReference && linePlatform == name && lineReference == *reference)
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
    std::string line = (platform == Platform::Alipay ? "alipay " : "wechat ") + *reference;
    // Alipay tells the merchant what it took; a WeChat payment's fee is the unified order's.
    if (platform == Platform::Alipay) {
        if (auto amount = orderField(order, "total_fee"))
            line += " " + *amount;
    }
    std::ofstream ledger(*file, std::ios::app);
    ledger << line << "\n";
    if (!ledger)
        foundation::Log::warning("SimulatedWallet: cannot write the ledger " + *file);
}

void SimulatedWallet::reset()
{
    m_outcome.reset();
    m_notices.reset();
    m_payments.clear();
    m_pendingNotices = 0;
    ++m_generation;
}

}
