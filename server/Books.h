#pragma once

#include "money/SettleStep.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class WeChatPayService;

// The operator's one set of books over every road that takes money (goods orders, group-buys, service orders
// and bookings, home-service web orders, property bills and prepayments). The simulated wallet writes each
// payment it made to its ledger file (the setting "wallet_ledger", in the environment BRELLISK_WALLET_LEDGER;
// money/WalletLedger.h): "alipay <trade number> <amount>" or "wechat <prepay id>", whose trade number and fee the
// WeChat Pay module knows, each naming its payer (a line of an older ledger names none). The books read it and keep,
// for each payment, which orders it paid.
//
// The rules every road keeps by settling through `settle`:
// - a trade number belongs to the resident who first claimed it (an order's owner, a bill record's owner);
//   another resident's claim is refused and another resident's settling pays nothing;
// - a payment whose ledger line names its payer pays only that resident's orders: one of another resident's trade
//   (`stray`) pays nothing, is owed back to its payer at once, and is no first payment of the trade;
// - a payment pays only orders of its own trade, of its own resident, that owe exactly what it took (a line of
//   an older ledger without its amount takes what they owe), and only once: a payment that paid is used;
// - a later payment of a trade paid before, by either wallet, is a duplicate: it pays nothing and is owed back
//   (`owedBack`);
// - a payment that took another amount than its trade's orders owe can never pay them: once a road settles the
//   trade at its due it is refused, and owed back;
// - a payment of a trade that no road holds open any more (an order closed, bills paid by another order, a trade
//   its road settled already) pays nothing and is owed back. Each road says
//   which trades it still holds open (`onOpen`); a payment of a trade some road holds open waits for its road.
// What is owed back is owed to its payer, the wallet account its ledger line names (a line of an older ledger
// names none: then to the resident who claimed the trade), and refunded the way it came (原路退回): once the books
// find a payment owed back, their refund road appends a refund line of it to the ledger (money/WalletLedger.h),
// once, and the roads show it where the resident looks (the order, the house's payment records, the web pages'
// orders). A replayed request refunds nothing: the ledger holds the refund of its first time.
//
// The wallets also tell the operator of each payment, as real ones do, by posting a notice of the trade to
// the notify address its order named: Alipay's "kvtapp/page/tazu/notify_url.jsp" (a form with "out_trade_no",
// "trade_status" and "total_fee"), answered "success" or "fail", and WeChat Pay's
// "qpi/page/tazu/notify_url_wx.jsp" (the platform's signed XML with "out_trade_no", "total_fee" and
// "transaction_id"), answered with return_code SUCCESS or FAIL and a return_msg saying why. A notice is only a
// prompt: the books believe the ledger, never the notice. A notice of a trade the ledger shows paid is answered
// done and handed to every road (`onPaid`), which does what its own acknowledgement would have done (tickets
// made, an order paid, a bill record confirmed); a notice of a trade the ledger does not show is refused and
// changes nothing. A WeChat notice must carry the merchant's signature and name a payment of the platform whose
// prepay id the ledger shows, of the notice's trade and fee; a notice of a payment that paid already, or of a
// duplicate, is taken and pays nothing more. What a notice's trade holds that pays nothing (a second payment of
// a paid trade, one of a closed order) is given back as the notice is heard, not when a page next asks.
// A refund the ledger could not take (its disk full) is given back as soon as it has room, with no page asking:
// the notice of its trade is not answered as taken until its refund is written, so that the platforms tell it
// again, and the operator tries the refunds again by itself meanwhile (`keepGivingBack`). The ledger writes a
// payment's refund once, whichever of them comes first.
class Books {
public:
    struct Payment {
        std::string platform; // "alipay" or "wechat"
        std::string reference; // what the ledger names: the trade number or the prepay id
        std::string tradeNo;
        std::optional<int64_t> cents; // none for a line of an older ledger
        bool duplicate { false }; // its trade was paid before: it pays nothing and is owed back
        bool refused { false }; // it took another amount than its trade's orders owed: it pays nothing
        bool stray { false }; // its payer is not the resident whose trade it is: it pays nothing and is owed back
        std::string payer; // the wallet account that paid; empty on a line of an older ledger
        std::string owner; // the resident it paid for, once it paid; of a payment owed back, the one it is owed to
        std::vector<std::string> paidOrderIds; // the orders it paid; empty while it has paid none
        bool refunded { false }; // the refund road gave it back (a refund line of the ledger)
        size_t ledgerLine { 0 }; // the number of its line in the ledger, from 1
    };
    // A road's part in a notice: it settles what it holds under the trade number, if anything.
    using PaidHandler = std::function<void(const std::string& tradeNo)>;
    // Whether a road still holds something unpaid under the trade number that a payment of it could pay.
    using OpenHandler = std::function<bool(const std::string& tradeNo)>;

    static constexpr const char* kAlipayNotifyPath = "kvtapp/page/tazu/notify_url.jsp";
    static constexpr const char* kWeChatNotifyPath = "qpi/page/tazu/notify_url_wx.jsp";

    explicit Books(const WeChatPayService& weChatPay);
    ~Books();
    Books(const Books&) = delete;
    Books& operator=(const Books&) = delete;

    void setWalletLedger(std::filesystem::path file);

    // Claims a trade number for a resident; false when another resident claimed it first.
    bool claim(const std::string& tradeNo, const std::string& owner);
    // The resident who claimed a trade number; empty when none did.
    std::string ownerOf(const std::string& tradeNo) const;
    // Pays the orders of one resident owing dueCents with the unused payment of the trade number; false, and
    // nothing paid, when there is none that took that amount, or the trade is another resident's.
    bool settle(const std::string& tradeNo, const std::string& owner, int64_t dueCents,
        const std::vector<std::string>& orderIds);
    // Whether the ledger shows a payment of the trade number (used or not).
    bool walletPaid(const std::string& tradeNo) const;
    // The id of the payment's trade that paid the order, when one did.
    std::optional<std::string> tradeThatPaid(const std::string& orderId) const;

    // The ledger's payments read so far, in ledger order, with what each paid.
    std::vector<Payment> payments() const;
    // The payments that pay nothing and never will, owed back to their payer (refunded the way they came, each
    // refunded as it is first found): duplicates, refused payments, and payments of a trade no road holds open
    // (of a claimed trade, or naming their payer); a payment once given back stays owed back and pays nothing later.
    // Asks the roads without the books' lock: a caller must hold no road's lock. A road may settle a payment while
    // the roads are asked; one that paid an order by the time its refund would be written is owed nothing.
    std::vector<Payment> owedBack() const;
    // What is owed back of one trade number.
    std::vector<Payment> owedBack(const std::string& tradeNo) const;
    // Where a payment owed back stands, as the pages say it: gone back once the ledger holds its refund, on its way
    // back while the ledger has had no room for it.
    static const char* backWords(const Payment& payment) { return payment.refunded ? "已原路退回" : "正在原路退回"; }
    // Writes the refunds found owed that the ledger could not take when they were found; how many it still
    // could not.
    size_t giveBackUnwritten() const;
    // Gives back what could not be written at each interval, on a thread of its own, until the books go (the
    // operator program); tests call giveBackUnwritten themselves.
    void keepGivingBack(std::chrono::milliseconds interval);

    // Each road registers what a notice of a paid trade does for it; called without the books' lock.
    void onPaid(PaidHandler handler);
    // Each road registers which trades it holds open; called without the books' lock.
    void onOpen(OpenHandler handler);
    Reply alipayNotice(const RecordedRequest& request);
    Reply weChatNotice(const RecordedRequest& request);

    // The point that `owedBack` passes for each payment it found unused (the key is its trade number), once it let
    // go of the books' lock and before it asks the roads, where a test makes a road settle that payment meanwhile.
    static constexpr const char* kFoundUnused { "found-unused" };
    money::StepPoints& stepPoints() { return m_points; }

private:
    void readLedger() const;
    // Appends a refund line for each of the payments (indexes of m_payments) not refunded yet. Called with the
    // lock held.
    void refund(const std::vector<size_t>& owed) const;
    // Handles a notice of a trade: whether the ledger shows it paid, after every road had its say.
    bool notice(const std::string& tradeNo);
    // Every road settles what it holds under the trade number; called without the books' lock.
    void tellRoads(const std::string& tradeNo);
    // Refunds what is owed back, once a notice was heard, so that a payment that pays nothing leaves then rather
    // than when a page next asks; whether all that the trade owes back is refunded. Called without the books' lock.
    bool giveBackOwed(const std::string& tradeNo) const;

    const WeChatPayService& m_weChatPay;
    money::StepPoints m_points;
    mutable std::mutex m_mutex;
    std::filesystem::path m_walletLedger;
    mutable std::vector<Payment> m_payments;
    mutable size_t m_ledgerLinesRead { 0 };
    std::map<std::string, std::string> m_owners; // trade number to the resident who claimed it
    std::vector<PaidHandler> m_paidHandlers;
    std::vector<OpenHandler> m_openHandlers;
    mutable std::set<size_t> m_unwritten; // indexes of m_payments found owed back whose refund the ledger refused
    std::condition_variable m_stopGiving;
    bool m_stopping { false };
    std::thread m_giver;
};

}
