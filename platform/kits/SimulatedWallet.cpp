/*
 * Decides how each simulated Alipay or WeChat Pay payment ends and carries out what follows from
 * it, in a fixed order inside pay. First the outcome is chosen: a test's value, else the setting.
 * A would-be success is then turned into a failure if the trade was already paid or if its ledger
 * line cannot be appended. The result is recorded in m_payments, and a success with notices on
 * sends a notice. noticeFor and ledgerReference are static: they read the address, trade number
 * and fee from the Alipay order text's quoted fields, or take the WeChat prepay id whole. The
 * NoticeSender is built on the first notice, and each of its attempts is an HTTP post started on
 * the main run loop.
 */
#include "platform/kits/SimulatedWallet.h"

#include "money/WalletLedger.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace kits {

SimulatedWallet& SimulatedWallet::shared()
{
    static SimulatedWallet wallet;
    return wallet;
}

// The notices' transfers end on the main loop, which must outlive the wallet: it is made first.
SimulatedWallet::SimulatedWallet() { foundation::RunLoop::main(); }

SimulatedWallet::~SimulatedWallet() = default;

// A test's value wins. When the setting is unset, the outcome is success. When the setting is
// unreadable, it is logged and the outcome is also success, so a mistyped wallet_outcome never
// turns payments into failures.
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

// The repeat check runs before the ledger write, so paying trade T twice neither appends a second
// line nor sends a second notice. Every attempt, failed ones included, lands in m_payments with
// its final outcome, and alreadyPaid scans only the successful ones.
Outcome SimulatedWallet::pay(Platform platform, const std::string& order)
{
    auto answer = outcome();
    // Only a would-be success is checked; a set cancel or failure already ends the payment and is
    // recorded as it is.
    if (answer == Outcome::Success && alreadyPaid(platform, order)) {
        foundation::Log::warning("SimulatedWallet: this trade is paid already; the wallet pays it only once");
        answer = Outcome::Failure;
    }
    // A payment the wallet could not write down was not taken: it fails, as a real wallet's failed payment does.
    if (answer == Outcome::Success && !writeToLedger(platform, order))
        answer = Outcome::Failure;
    m_payments.push_back({ platform, order, answer });
    if (answer == Outcome::Success) {
        // A notice goes out only after a success, and when noticeFor finds no usable address or id
        // nothing is sent and nothing is logged.
        if (noticesOn()) {
            if (auto notice = noticeFor(platform, order))
                sendNotice(std::move(*notice));
        }
    }
    return answer;
}

// A test's setNotices wins. Otherwise notices stay on unless the setting reads exactly off, false
// or 0; the comparison is case-sensitive, so OFF or no leaves them on.
bool SimulatedWallet::noticesOn() const
{
    if (m_noticesSetting)
        return *m_noticesSetting;
    auto text = foundation::Settings::shared().get("wallet_notify", "on");
    return text != "off" && text != "false" && text != "0";
}

namespace {

    // A quoted field of an Alipay order text, when it holds a word without blanks.
    std::optional<std::string> orderField(const std::string& order, const std::string& name)
    {
        // Takes the first occurrence of name=" and returns the text up to the next quote. For
        // partner="p"&out_trade_no="T1"&total_fee="0.01", the name out_trade_no gives T1. An empty
        // value, a missing closing quote, or a value holding a space, tab or line break gives
        // none.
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
    // A WeChat order is the prepay id itself and carries no address, so the notice goes to the
    // configured WeChat Pay base instead of to the merchant.
    if (platform == Platform::WeChatPay) {
        // WeChat Pay's servers, which made the unified order of the prepay id, tell the merchant.
        auto base = foundation::Settings::shared().get("wechat_pay_api_base", "");
        // The id must have 1 to 64 characters, each a letter, digit, underscore or dash. This also
        // keeps the id from closing the CDATA section it is placed in.
        bool plainId = !order.empty() && order.size() <= 64
            && std::all_of(
                order.begin(), order.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
        // The prefix test also means base is not empty when back() is read below. A base without a
        // trailing slash gets one before pay/walletpaid is appended.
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
    // total_fee is sent only when the order names one, so the form has three or four fields.
    if (auto amount = orderField(order, "total_fee"))
        fields.emplace_back("total_fee", *amount);
    return Notice { *url, net::formEncode(fields), Platform::Alipay };
}

namespace {

    // Alipay's merchant answers "success"; WeChat Pay answers XML whose return_code is SUCCESS.
    bool noticeWasTaken(SimulatedWallet::Platform platform, const std::string& answer)
    {
        // Alipay's answer must be exactly success, with no surrounding whitespace. For WeChat Pay,
        // either the CDATA or the plain form of return_code counts.
        if (platform == SimulatedWallet::Platform::Alipay)
            return answer == "success";
        return answer.find("<return_code><![CDATA[SUCCESS]]></return_code>") != std::string::npos
            || answer.find("<return_code>SUCCESS</return_code>") != std::string::npos;
    }

}

// The sender gets two callbacks. The first performs one attempt and reports taken or not through
// done. The second hears each notice's final outcome, and only GivenUp is logged.
void SimulatedWallet::sendNotice(Notice notice)
{
    if (!m_notices) {
        // Each attempt is a transfer of the main loop's, whose end comes back to the main loop.
        m_notices = std::make_unique<money::NoticeSender>(
            [](const money::NoticeSender::Notice& each, money::NoticeSender::Done done) {
                // The key names the platform first.
                auto platform = each.key.starts_with("alipay:") ? Platform::Alipay : Platform::WeChatPay;
                net::HttpRequest request;
                request.method = "POST";
                request.url = each.url;
                request.headers = { { "Content-Type",
                    platform == Platform::Alipay ? "application/x-www-form-urlencoded" : "text/xml;charset=UTF-8" } };
                request.body = each.body;
                request.timeout = std::chrono::seconds(10);
                // The request is moved into a task posted to the main run loop, and
                // HttpClient::send starts it from there.
                foundation::RunLoop::main().post(
                    [request = std::move(request), done = std::move(done), platform]() mutable {
                        net::HttpClient::send(
                            std::move(request), [done = std::move(done), platform](net::HttpResult&& result) {
                                // Any status other than 200 counts as not taken, and so does a
                                // missing response such as a timeout; the sender then decides on
                                // another attempt.
                                done(result.response && result.response->status == 200
                                    && noticeWasTaken(platform, result.response->body));
                            });
                    });
            },
            [](const money::NoticeSender::Notice&, money::NoticeSender::Outcome outcome) {
                if (outcome == money::NoticeSender::Outcome::GivenUp)
                    foundation::Log::warning("SimulatedWallet: the merchant never took the notice of a paid trade");
            });
    }
    // One notice of a trade waits at a time.
    auto key
        = std::string(notice.platform == Platform::Alipay ? "alipay:" : "wechat:") + notice.url + " " + notice.body;
    // The key's prefix is what the send callback reads back to pick the platform and its content
    // type. Two identical notices of one trade share a key.
    m_notices->send({ std::move(key), std::move(notice.url), std::move(notice.body) });
}

std::optional<std::string> SimulatedWallet::ledgerReference(Platform platform, const std::string& order)
{
    // WeChat's reference is the whole prepay id when it is non-empty and has no whitespace.
    // Alipay's is the out_trade_no field. Without a reference, a payment is neither checked for a
    // repeat nor written down.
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
    // Successes in this run are matched by platform and reference, so the same trade number on
    // Alipay and on WeChat counts as two trades. The ledger file, when set, then covers earlier
    // runs.
    for (auto& payment : m_payments) {
        if (payment.outcome == Outcome::Success && payment.platform == platform
            && ledgerReference(payment.platform, payment.order) == reference)
            return true;
    }
    auto file = foundation::Settings::shared().get("wallet_ledger");
    return file && money::WalletLedger::shows(*file, platform == Platform::Alipay ? "alipay" : "wechat", *reference);
}

bool SimulatedWallet::writeToLedger(Platform platform, const std::string& order)
{
    auto file = foundation::Settings::shared().get("wallet_ledger");
    // An unset or empty wallet_ledger, or an order with no reference, counts as written, and the
    // payment goes ahead with no line.
    if (!file || file->empty())
        return true;
    auto reference = ledgerReference(platform, order);
    if (!reference)
        return true;
    money::LedgerLine line { money::LedgerLine::Kind::Payment, platform == Platform::Alipay ? "alipay" : "wechat",
        *reference, std::nullopt, m_account ? m_account() : std::string() };
    // Alipay tells the merchant what it took; a WeChat payment's fee is the unified order's.
    if (platform == Platform::Alipay)
        line.amount = orderField(order, "total_fee");
    // An account is one word of the ledger.
    if (line.payer.find_first_of(" \t\r\n") != std::string::npos)
        line.payer.clear();
    if (money::WalletLedger::append(*file, line))
        return true;
    foundation::Log::warning(
        "SimulatedWallet: cannot write the ledger " + *file + "; the payment fails, nothing taken");
    return false;
}

// Keeps m_account and the sender object itself; only its notices are forgotten, so later payments
// reuse the same sender.
void SimulatedWallet::reset()
{
    m_outcome.reset();
    m_noticesSetting.reset();
    m_payments.clear();
    if (m_notices)
        m_notices->forget();
}

}
