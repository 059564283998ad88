#include "server/Books.h"

#include "money/WalletLedger.h"
#include "server/RequestContext.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"
#include "server/WalletLedgerFile.h"
#include "server/WeChatPayService.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string_view>

namespace operatorstub {

namespace {

    constexpr const char* kBooksLedgerFact = "ledger-lines";

    Reply textReply(const std::string& text)
    {
        Reply reply;
        reply.contentType = "text/plain;charset=UTF-8";
        reply.body = text;
        return reply;
    }

    Reply weChatAnswer(bool done, const std::string& message)
    {
        Reply reply;
        reply.body = "<xml><return_code><![CDATA[" + std::string(done ? "SUCCESS" : "FAIL")
            + "]]></return_code><return_msg><![CDATA[" + message + "]]></return_msg></xml>";
        return reply;
    }

    // What a notice is answered while a refund of its trade waits for room in the ledger.
    constexpr const char* kRefundNotWritten = "退款未能记入，请稍后再通知";

}

Books::Books(const WeChatPayService& weChatPay)
    : m_weChatPay(weChatPay)
    , m_walletLedger(walletLedgerFile())
{
}

Books::~Books()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopGiving.notify_all();
    if (m_giver.joinable())
        m_giver.join();
}

void Books::setWalletLedger(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    m_walletLedger = std::move(file);
    m_payments.clear();
    m_ledgerLinesRead = 0;
    m_unwritten.clear();
}

void Books::readLedger() const
{
    if (m_walletLedger.empty())
        return;
    // A replayed request learns no more of the ledger than its first answer did: a payment made after a notice
    // was refused does not pay the order on a restart.
    std::optional<size_t> known;
    if (RequestContext::replaying()) {
        if (auto fact = RequestContext::fact(kBooksLedgerFact))
            known = std::strtoull(fact->c_str(), nullptr, 10);
    }
    auto lines = money::WalletLedger::read(
        m_walletLedger, m_ledgerLinesRead, known ? *known - std::min(*known, m_ledgerLinesRead) : SIZE_MAX);
    auto number = m_ledgerLinesRead;
    m_ledgerLinesRead += lines.size();
    for (auto& line : lines) {
        ++number;
        if (!line)
            continue;
        if (line->kind == money::LedgerLine::Kind::Refund) {
            // A refund gives back the payment of the line it names, when that is of its platform and reference.
            auto refunded = std::find_if(m_payments.begin(), m_payments.end(), [&](const Payment& each) {
                return each.ledgerLine == line->refundedLine && each.platform == line->platform
                    && each.reference == line->reference;
            });
            if (refunded != m_payments.end())
                refunded->refunded = true;
            continue;
        }
        Payment payment;
        payment.ledgerLine = number;
        payment.platform = line->platform;
        payment.reference = line->reference;
        payment.payer = line->payer;
        if (payment.platform == "alipay") {
            payment.tradeNo = payment.reference;
            // An amount that does not read pays nothing.
            if (line->amount)
                payment.cents = StoreService::cents(*line->amount).value_or(-1);
        }
        m_payments.push_back(std::move(payment));
    }
    RequestContext::keepFact(kBooksLedgerFact, std::to_string(m_ledgerLinesRead));
    // A WeChat payment names its prepay id; its trade and fee are those of the unified order, which a replayed
    // store may make only after the ledger was read.
    for (auto& payment : m_payments) {
        if (payment.platform != "wechat" || !payment.tradeNo.empty())
            continue;
        if (auto order = m_weChatPay.orderForPrepayId(payment.reference)) {
            payment.tradeNo = order->outTradeNo;
            // The fee is in fen, which are cents.
            int64_t fee { -1 };
            auto& text = order->totalFee;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fee);
            payment.cents = error == std::errc() && end == text.data() + text.size() ? fee : -1;
        }
    }
    // A payment whose payer is not the resident whose trade it is pays nothing of it. A trade is paid once: a later
    // payment of the same trade, by either wallet, is a duplicate, unless the first ones strayed.
    std::set<std::string_view> paidBefore; // the trades with a payment that did not stray, so far
    for (auto& payment : m_payments) {
        auto owner = m_owners.find(payment.tradeNo);
        payment.stray = !payment.payer.empty() && owner != m_owners.end() && owner->second != payment.payer;
        payment.duplicate = !payment.tradeNo.empty() && !payment.stray && !paidBefore.insert(payment.tradeNo).second;
    }
}

bool Books::claim(const std::string& tradeNo, const std::string& owner)
{
    if (tradeNo.empty() || owner.empty())
        return false;
    std::lock_guard lock(m_mutex);
    auto [found, added] = m_owners.emplace(tradeNo, owner);
    return added || found->second == owner;
}

std::string Books::ownerOf(const std::string& tradeNo) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_owners.find(tradeNo);
    return found == m_owners.end() ? std::string() : found->second;
}

bool Books::settle(
    const std::string& tradeNo, const std::string& owner, int64_t dueCents, const std::vector<std::string>& orderIds)
{
    std::lock_guard lock(m_mutex);
    readLedger();
    if (tradeNo.empty() || owner.empty() || orderIds.empty())
        return false;
    auto claimed = m_owners.find(tradeNo);
    if (claimed != m_owners.end() && claimed->second != owner)
        return false;
    // The trade's payment by its own resident (or by a wallet that names nobody); money given back pays nothing.
    auto payment = std::find_if(m_payments.begin(), m_payments.end(), [&](const Payment& each) {
        return each.tradeNo == tradeNo && !each.duplicate && !each.stray && !each.refunded
            && (each.payer.empty() || each.payer == owner);
    });
    // A payment pays once, and only what it took; one of another amount never pays the trade's orders.
    if (payment == m_payments.end() || !payment->paidOrderIds.empty() || payment->refused)
        return false;
    if (payment->cents && *payment->cents != dueCents) {
        payment->refused = true;
        return false;
    }
    m_owners.emplace(tradeNo, owner);
    payment->owner = owner;
    payment->paidOrderIds = orderIds;
    return true;
}

bool Books::walletPaid(const std::string& tradeNo) const
{
    std::lock_guard lock(m_mutex);
    readLedger();
    return !tradeNo.empty()
        && std::any_of(m_payments.begin(), m_payments.end(), [&](auto& each) { return each.tradeNo == tradeNo; });
}

std::optional<std::string> Books::tradeThatPaid(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    readLedger();
    for (auto& payment : m_payments) {
        if (std::find(payment.paidOrderIds.begin(), payment.paidOrderIds.end(), orderId) != payment.paidOrderIds.end())
            return payment.tradeNo;
    }
    return std::nullopt;
}

std::vector<Books::Payment> Books::payments() const
{
    std::lock_guard lock(m_mutex);
    readLedger();
    return m_payments;
}

std::vector<Books::Payment> Books::owedBack() const
{
    std::vector<std::pair<size_t, Payment>> unused;
    std::vector<OpenHandler> roads;
    {
        std::lock_guard lock(m_mutex);
        readLedger();
        roads = m_openHandlers;
        for (size_t i = 0; i < m_payments.size(); ++i) {
            auto& payment = m_payments[i];
            if (!payment.paidOrderIds.empty())
                continue;
            // Owed to its payer; on a line that names none, to the resident whose trade it is. A trade nobody
            // claimed, paid by nobody named, is nobody's yet.
            auto owner = m_owners.find(payment.tradeNo);
            if (payment.payer.empty() && owner == m_owners.end())
                continue;
            unused.emplace_back(i, payment);
            unused.back().second.owner = payment.payer.empty() ? owner->second : payment.payer;
        }
    }
    for (auto& [line, payment] : unused)
        m_points.pass(kFoundUnused, payment.tradeNo);
    std::vector<Payment> owed;
    std::vector<size_t> lines;
    for (auto& [line, payment] : unused) {
        auto& tradeNo = payment.tradeNo;
        // A payment given back waits for nothing, whatever its trade holds open since.
        bool waits = !payment.duplicate && !payment.refused && !payment.stray && !payment.refunded
            && std::any_of(roads.begin(), roads.end(), [&](const OpenHandler& road) { return road(tradeNo); });
        if (!waits) {
            lines.push_back(line);
            owed.push_back(std::move(payment));
        }
    }
    // Settling takes the books' lock too: a payment that a road settled since it was found unused paid an order
    // and is owed nothing, and one still unused now is refunded before any road can settle it.
    std::lock_guard lock(m_mutex);
    for (size_t i = owed.size(); i-- > 0;) {
        if (!m_payments[lines[i]].paidOrderIds.empty()) {
            owed.erase(owed.begin() + static_cast<std::ptrdiff_t>(i));
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    refund(lines);
    for (size_t i = 0; i < owed.size(); ++i)
        owed[i].refunded = m_payments[lines[i]].refunded;
    return owed;
}

void Books::refund(const std::vector<size_t>& owed) const
{
    // The ledger and the platforms heard of a replayed request's refunds the first time.
    if (RequestContext::replaying() || m_walletLedger.empty())
        return;
    // Refunded already, by this request or another since these were found owed: read back from the ledger.
    readLedger();
    bool wrote = false;
    for (auto index : owed) {
        auto& payment = m_payments[index];
        if (payment.refunded)
            continue;
        money::LedgerLine line { money::LedgerLine::Kind::Refund, payment.platform, payment.reference, std::nullopt,
            payment.payer, payment.ledgerLine };
        if (!money::WalletLedger::append(m_walletLedger, line))
            break;
        wrote = true;
    }
    if (wrote)
        readLedger();
    // What the ledger could not take is given back once it has room, whether or not anyone asks again.
    for (auto index : owed) {
        if (m_payments[index].refunded)
            m_unwritten.erase(index);
        else
            m_unwritten.insert(index);
    }
}

size_t Books::giveBackUnwritten() const
{
    std::lock_guard lock(m_mutex);
    // One that paid an order since is owed nothing.
    std::erase_if(m_unwritten, [this](size_t index) { return !m_payments[index].paidOrderIds.empty(); });
    if (!m_unwritten.empty())
        refund({ m_unwritten.begin(), m_unwritten.end() });
    return m_unwritten.size();
}

void Books::keepGivingBack(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    if (m_giver.joinable())
        return;
    m_giver = std::thread([this, interval] {
        std::unique_lock lock(m_mutex);
        while (!m_stopGiving.wait_for(lock, interval, [this] { return m_stopping; })) {
            lock.unlock();
            giveBackUnwritten();
            lock.lock();
        }
    });
}

std::vector<Books::Payment> Books::owedBack(const std::string& tradeNo) const
{
    auto owed = owedBack();
    std::erase_if(owed, [&](const Payment& each) { return each.tradeNo != tradeNo; });
    return owed;
}

void Books::onOpen(OpenHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_openHandlers.push_back(std::move(handler));
}

void Books::onPaid(PaidHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_paidHandlers.push_back(std::move(handler));
}

bool Books::notice(const std::string& tradeNo)
{
    {
        std::lock_guard lock(m_mutex);
        readLedger();
        bool paid = !tradeNo.empty() && std::any_of(m_payments.begin(), m_payments.end(), [&](const Payment& each) {
            return each.tradeNo == tradeNo;
        });
        if (!paid)
            return false;
    }
    tellRoads(tradeNo);
    return true;
}

void Books::tellRoads(const std::string& tradeNo)
{
    std::vector<PaidHandler> handlers;
    {
        std::lock_guard lock(m_mutex);
        handlers = m_paidHandlers;
    }
    for (auto& handler : handlers)
        handler(tradeNo);
}

bool Books::giveBackOwed(const std::string& tradeNo) const
{
    // Finding what is owed back refunds it. A replayed notice was answered the first time, when the ledger took
    // what it could.
    auto owed = owedBack(tradeNo);
    return RequestContext::replaying()
        || std::all_of(owed.begin(), owed.end(), [](const Payment& each) { return each.refunded; });
}

Reply Books::alipayNotice(const RecordedRequest& request)
{
    auto status = request.param("trade_status").value_or("");
    bool paid = status == "TRADE_SUCCESS" || status == "TRADE_FINISHED";
    auto tradeNo = request.param("out_trade_no").value_or("");
    if (!paid || !notice(tradeNo))
        return textReply("fail");
    // Taken only once what the trade owes back is written, so that Alipay tells it again until then.
    return textReply(giveBackOwed(tradeNo) ? "success" : "fail");
}

Reply Books::weChatNotice(const RecordedRequest& request)
{
    // Refused before the ledger is read: nothing changed, and the store does not keep the notice.
    auto refuse = [](const std::string& message) {
        RequestContext::changedNothing();
        return weChatAnswer(false, message);
    };
    auto fields = WeChatPayService::fieldsOf(request.body);
    if (!fields)
        return refuse("XML格式错误");
    if ((*fields)["return_code"] != "SUCCESS" || (*fields)["result_code"] != "SUCCESS")
        return refuse("交易未成功");
    if (!m_weChatPay.signedByMerchant(*fields))
        return refuse("签名错误");
    // The payment WeChat numbered, which must be of this merchant's unified order of this trade and fee.
    auto order = m_weChatPay.orderForTransaction((*fields)["transaction_id"]);
    if (!order || order->mchId != (*fields)["mch_id"] || order->appId != (*fields)["appid"])
        return refuse("未知的交易");
    auto tradeNo = (*fields)["out_trade_no"];
    bool duplicate { false };
    bool told { false };
    {
        std::lock_guard lock(m_mutex);
        readLedger();
        // The books believe their ledger: the line of that prepay id, of this trade, of this fee.
        auto payment = std::find_if(m_payments.begin(), m_payments.end(),
            [&](const Payment& each) { return each.platform == "wechat" && each.reference == order->prepayId; });
        if (payment == m_payments.end() || tradeNo.empty() || payment->tradeNo != tradeNo)
            return weChatAnswer(false, "未知的交易");
        int64_t noticed { -1 };
        auto& text = (*fields)["total_fee"];
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), noticed);
        if (error != std::errc() || end != text.data() + text.size() || !payment->cents || *payment->cents != noticed)
            return weChatAnswer(false, "金额不符");
        told = !payment->duplicate && !payment->paidOrderIds.empty();
        duplicate = payment->duplicate;
    }
    // A notice is taken only once what its trade owes back is written, so that WeChat Pay tells it again until
    // then. Told already, it pays nothing more.
    if (told)
        return giveBackOwed(tradeNo) ? weChatAnswer(true, "该交易已处理") : weChatAnswer(false, kRefundNotWritten);
    // A second payment of a paid trade pays nothing: given back now.
    if (duplicate) {
        if (!giveBackOwed(tradeNo))
            return weChatAnswer(false, kRefundNotWritten);
        return weChatAnswer(true, "重复支付，不付订单，款项应退回");
    }
    tellRoads(tradeNo);
    bool paidSome { false };
    {
        std::lock_guard lock(m_mutex);
        paidSome = std::any_of(m_payments.begin(), m_payments.end(),
            [&](const Payment& each) { return each.reference == order->prepayId && !each.paidOrderIds.empty(); });
    }
    // A paid trade no road holds at its fee is taken all the same, and what it took given back: telling it again
    // would change nothing.
    if (!giveBackOwed(tradeNo))
        return weChatAnswer(false, kRefundNotWritten);
    return weChatAnswer(true, paidSome ? "OK" : "没有待付此金额的订单");
}

}
