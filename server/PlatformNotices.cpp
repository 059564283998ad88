#include "server/PlatformNotices.h"

#include "money/WalletLedger.h"
#include "server/Books.h"
#include "server/StandInServer.h"
#include "server/WalletLedgerFile.h"
#include "server/WeChatPayService.h"

#include <httplib.h>

#include <cstdlib>
#include <iostream>

namespace operatorstub {

namespace {

    constexpr const char* kKeyPrefix { "ledger line " };

    // Posts a notice to a plain web address ("http://host:port/path"); the answer's body when it came with 200.
    std::optional<std::string> post(const std::string& url, const std::string& body, const std::string& type)
    {
        const std::string scheme = "http://";
        if (!url.starts_with(scheme))
            return std::nullopt;
        auto pathStart = url.find('/', scheme.size());
        if (pathStart == std::string::npos || pathStart == scheme.size())
            return std::nullopt;
        httplib::Client client(url.substr(0, pathStart));
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(10));
        auto result = client.Post(url.substr(pathStart), body, type);
        if (!result || result->status != 200)
            return std::nullopt;
        return result->body;
    }

    // A WeChat line's notice is the report of its prepay id to WeChat Pay, an XML body.
    bool toWeChatPay(const money::NoticeSender::Notice& notice) { return notice.body.starts_with("<xml>"); }

    bool deliver(const money::NoticeSender::Notice& notice)
    {
        bool weChat = toWeChatPay(notice);
        auto answer
            = post(notice.url, notice.body, weChat ? "text/xml;charset=UTF-8" : "application/x-www-form-urlencoded");
        if (!answer)
            return false;
        if (!weChat)
            return *answer == "success";
        auto fields = WeChatPayService::fieldsOf(*answer);
        return fields && (*fields)["return_code"] == "SUCCESS";
    }

    size_t lineOf(const std::string& key)
    {
        return std::strtoull(key.c_str() + std::string(kKeyPrefix).size(), nullptr, 10);
    }

}

PlatformNotices::PlatformNotices(const WeChatPayService& weChatPay)
    : m_walletLedger(walletLedgerFile())
    , m_weChatPay(weChatPay)
    // A notice taken is marked so before the sender hears it, so that it is known taken once none is pending. A
    // WeChat line is taken once the merchant took WeChat Pay's own notice, not when WeChat Pay took the report.
    , m_sender(
          [this](const money::NoticeSender::Notice& notice, money::NoticeSender::Done done) {
              bool taken = deliver(notice);
              if (taken && !toWeChatPay(notice)) {
                  std::lock_guard lock(m_mutex);
                  m_taken.insert(lineOf(notice.key));
              }
              done(taken);
          },
          [this](const money::NoticeSender::Notice& notice, money::NoticeSender::Outcome outcome) {
              heard(notice, outcome);
          })
{
}

PlatformNotices::~PlatformNotices() { stopWatching(); }

void PlatformNotices::stopWatching()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopWatching.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

void PlatformNotices::install(StandInServer& server)
{
    std::lock_guard lock(m_mutex);
    m_server = &server;
}

void PlatformNotices::setWalletLedger(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    m_walletLedger = std::move(file);
    m_taken.clear();
    m_weChatLines.clear();
}

void PlatformNotices::forgetTaken()
{
    std::lock_guard lock(m_mutex);
    m_taken.clear();
    m_weChatLines.clear();
}

void PlatformNotices::markTaken(const std::set<size_t>& lines)
{
    std::lock_guard lock(m_mutex);
    m_taken.insert(lines.begin(), lines.end());
}

std::set<size_t> PlatformNotices::taken() const
{
    std::lock_guard lock(m_mutex);
    auto taken = m_taken;
    for (auto& [number, prepayId] : m_weChatLines) {
        if (m_weChatPay.merchantTold(prepayId))
            taken.insert(number);
    }
    return taken;
}

int PlatformNotices::tell(size_t most)
{
    std::vector<money::NoticeSender::Notice> notices;
    {
        std::lock_guard lock(m_mutex);
        if (!m_server || m_server->port() == 0 || m_walletLedger.empty())
            return 0;
        auto base = m_server->baseURL();
        size_t number { 0 };
        for (auto& line : money::WalletLedger::read(m_walletLedger)) {
            ++number;
            if (!line || line->kind != money::LedgerLine::Kind::Payment || m_taken.count(number))
                continue;
            std::string key = kKeyPrefix + std::to_string(number);
            if (line->platform == "alipay") {
                httplib::Params form { { "notify_type", "trade_status_sync" }, { "out_trade_no", line->reference },
                    { "trade_status", "TRADE_SUCCESS" } };
                if (line->amount)
                    form.emplace("total_fee", *line->amount);
                notices.push_back({ key, base + Books::kAlipayNotifyPath, httplib::detail::params_to_query_str(form) });
                continue;
            }
            // While WeChat Pay's notice of the payment is on its way, WeChat Pay tells the merchant again itself. A
            // notice taken is marked told before it stops being on its way, so asked in this order, a payment neither
            // on its way nor told is one whose notice was given up or never sent.
            m_weChatLines.emplace(number, line->reference);
            if (m_weChatPay.telling(line->reference))
                continue;
            if (m_weChatPay.merchantTold(line->reference)) {
                m_taken.insert(number);
                continue;
            }
            notices.push_back({ key, base + WeChatPayService::kWalletPaidPath,
                "<xml><prepay_id><![CDATA[" + line->reference + "]]></prepay_id></xml>" });
        }
    }
    // One notice of a payment is on its way at a time: the sender refuses another of its key.
    int sent { 0 };
    for (auto& notice : notices) {
        if (static_cast<size_t>(sent) >= most)
            break;
        sent += m_sender.send(std::move(notice)) ? 1 : 0;
    }
    return sent;
}

void PlatformNotices::heard(const money::NoticeSender::Notice& notice, money::NoticeSender::Outcome outcome)
{
    if (outcome == money::NoticeSender::Outcome::GivenUp)
        std::cerr << "brellisk-operator: the notice of the payment on " << notice.key
                  << " was not taken yet; it is told again later" << std::endl;
}

void PlatformNotices::watch(std::chrono::milliseconds interval, std::function<void()> beforeEachTell)
{
    std::lock_guard lock(m_mutex);
    if (m_watcher.joinable())
        return;
    m_watcher = std::thread([this, interval, beforeEachTell = std::move(beforeEachTell)] {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            lock.unlock();
            if (beforeEachTell)
                beforeEachTell();
            tell();
            lock.lock();
            m_stopWatching.wait_for(lock, interval, [this] { return m_stopping; });
        }
    });
}

}
