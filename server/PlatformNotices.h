#pragma once

#include "money/NoticeSender.h"
#include "server/OperatorServices.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace operatorstub {

class StandInServer;
class WeChatPayService;

// The payment platforms' own servers telling the merchant of what their wallets took, whatever becomes of the
// phone that paid: every payment line of the wallet's ledger (money/WalletLedger.h; BRELLISK_WALLET_LEDGER or
// setWalletLedger) is told to the operator at its own notice address, and told again later (a few times, each
// wait twice the last, then again from the start) until it is taken:
// - "alipay <trade number> <amount>": Alipay's notice form ("notify_type", "out_trade_no", "trade_status"
//   TRADE_SUCCESS, "total_fee") to the merchant's Alipay notice address (Books::kAlipayNotifyPath), taken when
//   answered "success";
// - "wechat <prepay id>": WeChat Pay's servers hear of the paid prepay id ("pay/walletpaid") and send the
//   merchant the signed notice of its trade at the unified order's notify_url, themselves again until taken;
//   taken here once the merchant answered that notice return_code SUCCESS (WeChatPayService::merchantTold), not
//   when WeChat Pay took the report. While WeChat Pay's notice of it is on its way the prepay id is not reported
//   again; one given up, or dropped with the operator, leaves the line untaken, and it is reported again.
// The phone's own report after the wallet is only how its page learns the outcome; this is what settles the
// money. The notices go over HTTP to the stand-in itself, as any merchant's servers hear them.
// `tell` reads what the ledger holds now and sends what is not taken yet; `watch` does so on a thread of its
// own at each interval (the operator program), while tests call `tell` themselves.
class PlatformNotices : public ServiceModule {
public:
    explicit PlatformNotices(const WeChatPayService& weChatPay);
    ~PlatformNotices() override;
    PlatformNotices(const PlatformNotices&) = delete;
    PlatformNotices& operator=(const PlatformNotices&) = delete;

    void install(StandInServer& server) override;

    void setWalletLedger(std::filesystem::path file);
    // Sends the notice of every payment of the ledger neither taken nor on its way, in ledger order and at most
    // `most` of them; how many were sent.
    int tell(size_t most = static_cast<size_t>(-1));
    // Tells at each interval until the module goes, or until stopWatching. `beforeEachTell`, when given, is called on
    // the watch's own thread before each of its tells: tests see there when the watch tells.
    void watch(std::chrono::milliseconds interval, std::function<void()> beforeEachTell = {});
    // Ends the watch and waits for a tell under way: the server it tells through may go after this.
    void stopWatching();
    // Forgets which payments were taken: the next `tell` tells every one again (a restarted platform's servers).
    void forgetTaken();
    // Marks ledger lines (numbered from 1) taken: what the platforms heard before the operator started again. Their
    // servers are not the operator's, and its restart makes them forget nothing.
    void markTaken(const std::set<size_t>& lines);

    int pendingNotices() const { return m_sender.pending(); }
    bool waitForNotices(std::chrono::milliseconds bound) const { return m_sender.waitUntilDone(bound); }
    void setNoticeRetryWait(std::chrono::milliseconds wait) { m_sender.setFirstWait(wait); }
    // The ledger lines (numbered from 1) whose notice was taken.
    std::set<size_t> taken() const;

private:
    void heard(const money::NoticeSender::Notice& notice, money::NoticeSender::Outcome outcome);

    mutable std::mutex m_mutex;
    StandInServer* m_server { nullptr };
    std::filesystem::path m_walletLedger;
    const WeChatPayService& m_weChatPay;
    std::set<size_t> m_taken;
    // The prepay id of each WeChat line told, by line: it is taken once WeChat Pay told the merchant of it.
    std::map<size_t, std::string> m_weChatLines;
    std::condition_variable m_stopWatching;
    bool m_stopping { false };
    std::thread m_watcher;
    money::NoticeSender m_sender; // declared last: it stops first
};

}
