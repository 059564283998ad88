/*
 * Serves a simulated web cashier. A merchant's signed checkout link opens a page at kCashierPath,
 * whose confirm link carries the same signed fields to kPayPath. orderOf checks both requests
 * against the single merchant seeded from seed/web-cashier.xml and the buyer named by the
 * User-Agent. On success, pay appends an "alipay" payment line to the wallet ledger and, when
 * notices are on, queues a form notice that m_sender posts to notify_url. Tests set the outcome,
 * the notices and the open-trade check, or the environment supplies them; m_mutex guards these
 * settings and the ledger path.
 */
#include "server/WebCashierService.h"

#include "money/WalletLedger.h"
#include "server/ChargeRecordService.h"
#include "server/OperatorWebPagesService.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/WalletLedgerFile.h"
#include "server/WeChatPayService.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

namespace operatorstub {

namespace {

    // Shown both on the cashier page and after a pay attempt when tradeOpen refuses the trade.
    constexpr const char* kClosed { "该订单已关闭，不能付款。" };

    // Joins key=value pairs with '&' in key order, percent-encoding both sides with httplib's
    // helper. Empty values still appear, as "key=".
    std::string cashierQueryText(const std::map<std::string, std::string>& fields)
    {
        std::string text;
        for (auto& [key, value] : fields) {
            if (!text.empty())
                text += '&';
            text += httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
        }
        return text;
    }

    // Only the title is escaped here; callers escape the parts of body that come from the request.
    Reply cashierPage(const std::string& title, const std::string& body, int status = 200)
    {
        Reply reply;
        reply.status = status;
        reply.contentType = "text/html;charset=UTF-8";
        reply.body = "<html><head><title>" + SeedXml::escaped(title) + "</title></head><body><h1>"
            + SeedXml::escaped(title) + "</h1>" + body + "</body></html>";
        return reply;
    }

    std::string cashierLink(const std::string& href, const std::string& text)
    {
        return "<p><a href=\"" + SeedXml::escaped(href) + "\">" + SeedXml::escaped(text) + "</a></p>";
    }

    // A 302 with a Location header and no body.
    Reply cashierRedirect(const std::string& location)
    {
        Reply reply;
        reply.status = 302;
        reply.contentType = "text/html;charset=UTF-8";
        reply.headers.emplace_back("Location", location);
        return reply;
    }

    bool cashierWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

    // Where the cashier may send the buyer back: a path of the merchant's site or a web address.
    bool cashierReturnAddress(const std::string& url)
    {
        // Paths starting with "/" pass, but "//host" is refused because a browser reads it as
        // another host.
        return cashierWebAddress(url) || (url.starts_with('/') && !url.starts_with("//"));
    }

    // Posts the notice form to the merchant; whether it answered "success".
    bool deliverCashierNotice(const std::string& url, const std::string& body)
    {
        // The address is split as for the WeChat notice: host for the Client, path for Post.
        const std::string scheme = "http://";
        if (!url.starts_with(scheme))
            return false;
        auto pathStart = url.find('/', scheme.size());
        if (pathStart == std::string::npos || pathStart == scheme.size())
            return false;
        httplib::Client client(url.substr(0, pathStart));
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(10));
        auto result = client.Post(url.substr(pathStart), body, "application/x-www-form-urlencoded");
        // Only a 200 reply whose body is exactly "success" counts as taken; anything else leaves
        // the notice to be sent again.
        return result && result->status == 200 && result->body == "success";
    }

    // Case-insensitive, so "Cancel" and "CANCEL" both give Cancel. Any other text gives nullopt,
    // which outcome treats as unset.
    std::optional<WebCashierService::Outcome> cashierOutcomeOf(std::string text)
    {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text == "success")
            return WebCashierService::Outcome::Success;
        if (text == "cancel")
            return WebCashierService::Outcome::Cancel;
        if (text == "failure")
            return WebCashierService::Outcome::Failure;
        return std::nullopt;
    }

}

// fields holds the nine request parameters as sent, sign included. checkout and amount are filled
// only after every check passes.
struct WebCashierService::Order {
    std::map<std::string, std::string> fields;
    Checkout checkout;
    std::string amount; // "537.00"
};

// Only the first <merchant> is used. A missing file, no merchant, or an empty partner or key gives
// nullopt, and orderOf then refuses every order.
std::optional<WebCashierService::Merchant> WebCashierService::merchantOf(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "web-cashier.xml");
    auto merchants = root ? SeedXml::all(*root, "merchant") : std::vector<const SeedXml::Element*> {};
    if (merchants.empty())
        return std::nullopt;
    auto* merchant = merchants.front();
    Merchant account { merchant->field("partner"), merchant->field("key"), merchant->field("name") };
    if (account.partner.empty() || account.key.empty())
        return std::nullopt;
    return account;
}

// The sender posts with deliverCashierNotice and only logs outcomes. Nothing here records which
// notices were taken.
WebCashierService::WebCashierService(const std::filesystem::path& dataDir)
    : m_merchant(merchantOf(dataDir))
    , m_walletLedger(walletLedgerFile())
    , m_sender([](const money::NoticeSender::Notice& notice,
                   money::NoticeSender::Done done) { done(deliverCashierNotice(notice.url, notice.body)); },
          [](const money::NoticeSender::Notice& notice, money::NoticeSender::Outcome outcome) {
              std::cerr << "brellisk-operator: web cashier notice of " << notice.key << " to " << notice.url
                        << (outcome == money::NoticeSender::Outcome::Taken ? ": taken" : ": not taken") << std::endl;
              if (outcome == money::NoticeSender::Outcome::GivenUp)
                  std::cerr << "brellisk-operator: the merchant never took the notice of " << notice.key << std::endl;
          })
{
}

WebCashierService::~WebCashierService() = default;

void WebCashierService::install(StandInServer& server)
{
    // cashier only reads; pay can append to the ledger and queue a notice.
    server.handleReading(kCashierPath, [this](const RecordedRequest& request) { return cashier(request); });
    server.handle(kPayPath, [this](const RecordedRequest& request) { return pay(request); });
}

// Builds the same eight fields orderOf reads, with total_fee as yuan text. They are signed with
// the merchant key by the WeChat signing rule, so orderOf reproduces the sign.
std::string WebCashierService::checkoutLink(const Merchant& merchant, const Checkout& checkout)
{
    std::map<std::string, std::string> fields {
        { "partner", merchant.partner },
        { "out_trade_no", checkout.tradeNo },
        { "subject", checkout.subject },
        { "total_fee", ChargeRecordService::yuanText(checkout.cents) },
        { "buyer_id", checkout.buyerId },
        { "notify_url", checkout.notifyUrl },
        { "return_url", checkout.returnUrl },
        { "cancel_url", checkout.cancelUrl },
    };
    fields["sign"] = WeChatPayService::sign(fields, merchant.key);
    // The link is a path on this server, starting with "/".
    return std::string("/") + kCashierPath + "?" + cashierQueryText(fields);
}

void WebCashierService::setWalletLedger(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    m_walletLedger = std::move(file);
}

void WebCashierService::setOutcome(std::optional<Outcome> outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcome = outcome;
}

void WebCashierService::setNotices(std::optional<bool> on)
{
    std::lock_guard lock(m_mutex);
    m_notices = on;
}

void WebCashierService::setOpenTrades(OpenTrade open)
{
    std::lock_guard lock(m_mutex);
    m_openTrade = std::move(open);
}

// A value from setOutcome wins; otherwise BRELLISK_WALLET_OUTCOME if it names an outcome;
// otherwise Success. pay calls this with m_mutex held.
WebCashierService::Outcome WebCashierService::outcome() const
{
    if (m_outcome)
        return *m_outcome;
    if (auto* text = std::getenv("BRELLISK_WALLET_OUTCOME")) {
        if (auto parsed = cashierOutcomeOf(text))
            return *parsed;
    }
    return Outcome::Success;
}

bool WebCashierService::noticesOn() const
{
    if (m_notices)
        return *m_notices;
    // An unset variable means on. Only "off", "false" or "0", exactly, turn notices off, so "OFF"
    // leaves them on.
    auto* text = std::getenv("BRELLISK_WALLET_NOTIFY");
    std::string setting = text ? text : "on";
    return setting != "off" && setting != "false" && setting != "0";
}

std::optional<WebCashierService::Order> WebCashierService::orderOf(
    const RecordedRequest& request, std::string& refusal) const
{
    Order order;
    // Missing parameters read as empty, and sign skips them. A link made without a cancel_url
    // therefore still verifies, but it then fails the cancel_url check, because an empty address
    // is refused.
    for (const char* key : { "partner", "out_trade_no", "subject", "total_fee", "buyer_id", "notify_url", "return_url",
             "cancel_url", "sign" })
        order.fields[key] = request.param(key).value_or("");
    auto& fields = order.fields;
    auto cents = ChargeRecordService::centsOfTwoDecimals(fields["total_fee"]);
    // Every failed check shares one refusal, so the page does not say which check failed.
    if (!m_merchant || fields["partner"] != m_merchant->partner || fields["sign"].empty()
        || WeChatPayService::sign(fields, m_merchant->key) != fields["sign"] || !cents || *cents <= 0
        || fields["out_trade_no"].empty() || !cashierWebAddress(fields["notify_url"])
        || !cashierReturnAddress(fields["return_url"]) || !cashierReturnAddress(fields["cancel_url"])) {
        refusal = "订单信息有误，无法付款。";
        return std::nullopt;
    }
    // The buyer is the resident that OperatorWebPagesService::residentOf finds in the User-Agent.
    // Only a non-empty first part equal to buyer_id may pay.
    auto buyer = OperatorWebPagesService::residentOf(request.header("User-Agent").value_or(""));
    if (!buyer || buyer->first.empty() || buyer->first != fields["buyer_id"]) {
        refusal = "该订单须由下单的账户付款，本账户不能付款。";
        return std::nullopt;
    }
    order.checkout = { fields["out_trade_no"], fields["subject"], *cents, fields["buyer_id"], fields["notify_url"],
        fields["return_url"], fields["cancel_url"] };
    // amount is derived from the parsed cents, not copied from the request text.
    order.amount = ChargeRecordService::yuanText(*cents);
    return order;
}

// With no OpenTrade callback set, every trade is open. Callers hold m_mutex.
bool WebCashierService::tradeOpen(const std::string& tradeNo) const { return !m_openTrade || m_openTrade(tradeNo); }

bool WebCashierService::ledgerShows(const std::string& tradeNo) const
{
    // The ledger line is matched by platform "alipay" and the merchant's trade number.
    return money::WalletLedger::shows(m_walletLedger, "alipay", tradeNo);
}

Reply WebCashierService::cashier(const RecordedRequest& request) const
{
    std::string refusal;
    auto order = orderOf(request, refusal);
    if (!order)
        return cashierPage("支付宝收银台", "<p>" + SeedXml::escaped(refusal) + "</p>", 400);
    auto& checkout = order->checkout;
    std::string details = "<p>收款方 " + SeedXml::escaped(m_merchant->name) + "</p><p>"
        + SeedXml::escaped(checkout.subject) + "</p><p>订单号 " + SeedXml::escaped(checkout.tradeNo) + "</p><p>金额 ¥ "
        + order->amount + "</p>";
    bool paid { false };
    bool open { false };
    {
        std::lock_guard lock(m_mutex);
        paid = ledgerShows(checkout.tradeNo);
        // Both values are read under one lock. A paid trade's page says paid even if the merchant
        // has since closed it.
        open = paid || tradeOpen(checkout.tradeNo);
    }
    if (paid)
        return cashierPage("支付宝收银台",
            details + "<p>该订单已付款，不能再次付款。</p>" + cashierLink(checkout.returnUrl, "返回商户"));
    if (!open)
        return cashierPage(
            "支付宝收银台", details + "<p>" + kClosed + "</p>" + cashierLink(checkout.returnUrl, "返回商户"));
    // The confirm link repeats every signed field, so pay checks it exactly as cashier did.
    return cashierPage("支付宝收银台",
        details + cashierLink(std::string("/") + kPayPath + "?" + cashierQueryText(order->fields), "确认付款")
            + cashierLink(checkout.cancelUrl, "取消"));
}

Reply WebCashierService::pay(const RecordedRequest& request)
{
    std::string refusal;
    auto order = orderOf(request, refusal);
    if (!order)
        return cashierPage("支付宝收银台", "<p>" + SeedXml::escaped(refusal) + "</p>", 400);
    auto& checkout = order->checkout;
    // The wallet and the merchant heard of a replayed payment the first time it was made.
    if (RequestContext::replaying())
        return cashierRedirect(checkout.returnUrl);
    // m_mutex is held from here to the end. Within this service, two confirms of one trade cannot
    // both pass the ledgerShows check and append.
    std::unique_lock lock(m_mutex);
    // Cancel and Failure are decided before the ledger is touched, so they charge nothing even
    // when no ledger path is set.
    switch (outcome()) {
    case Outcome::Cancel:
        return cashierRedirect(checkout.cancelUrl);
    case Outcome::Failure:
        return cashierPage("付款失败",
            "<p>订单号 " + SeedXml::escaped(checkout.tradeNo) + " 付款失败，没有扣款。</p>"
                + cashierLink(checkout.returnUrl, "返回商户"));
    case Outcome::Success:
        break;
    }
    // With no ledger path set, payment is refused and nothing is charged.
    if (m_walletLedger.empty())
        return cashierPage(
            "付款失败", "<p>收银台暂时无法付款，没有扣款。</p>" + cashierLink(checkout.cancelUrl, "返回商户"));
    // A trade is paid once.
    if (ledgerShows(checkout.tradeNo))
        return cashierPage("支付宝收银台",
            "<p>订单号 " + SeedXml::escaped(checkout.tradeNo) + " 已付款，本次没有扣款。</p>"
                + cashierLink(checkout.returnUrl, "返回商户"));
    // A trade the merchant closed is paid by nobody.
    if (!tradeOpen(checkout.tradeNo))
        return cashierPage("支付宝收银台",
            "<p>订单号 " + SeedXml::escaped(checkout.tradeNo) + " " + kClosed + "本次没有扣款。</p>"
                + cashierLink(checkout.returnUrl, "返回商户"));
    // The buyer's wallet account pays.
    if (!money::WalletLedger::append(m_walletLedger,
            { money::LedgerLine::Kind::Payment, "alipay", checkout.tradeNo, order->amount, checkout.buyerId }))
        return cashierPage(
            "付款失败", "<p>收银台暂时无法付款，没有扣款。</p>" + cashierLink(checkout.cancelUrl, "返回商户"));
    if (noticesOn() && checkout.notifyUrl.starts_with("http://")) {
        // The form body has four fields in key order and carries no sign.
        auto body = cashierQueryText({ { "notify_type", "trade_status_sync" }, { "out_trade_no", checkout.tradeNo },
            { "trade_status", "TRADE_SUCCESS" }, { "total_fee", order->amount } });
        // The notice is keyed by trade number.
        m_sender.send({ checkout.tradeNo, checkout.notifyUrl, body });
    }
    // After a payment the buyer goes back to return_url, as after a replay.
    return cashierRedirect(checkout.returnUrl);
}

bool WebCashierService::waitForNotices(std::chrono::milliseconds bound) const { return m_sender.waitUntilDone(bound); }

}
