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

    bool deliver(const money::NoticeSender::Notice& notice)
    {
        bool weChat = notice.body.starts_with("<xml>");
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

PlatformNotices::PlatformNotices()
    : m_walletLedger(walletLedgerFile())
    // A notice taken is marked so before the sender hears it, so that it is known taken once none is pending.
    , m_sender(
          [this](const money::NoticeSender::Notice& notice, money::NoticeSender::Done done) {
              bool taken = deliver(notice);
              if (taken) {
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

PlatformNotices::~PlatformNotices()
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
}

void PlatformNotices::forgetTaken()
{
    std::lock_guard lock(m_mutex);
    m_taken.clear();
}

void PlatformNotices::markTaken(const std::set<size_t>& lines)
{
    std::lock_guard lock(m_mutex);
    m_taken.insert(lines.begin(), lines.end());
}

std::set<size_t> PlatformNotices::taken() const
{
    std::lock_guard lock(m_mutex);
    return m_taken;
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
            } else {
                notices.push_back({ key, base + WeChatPayService::kWalletPaidPath,
                    "<xml><prepay_id><![CDATA[" + line->reference + "]]></prepay_id></xml>" });
            }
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

void PlatformNotices::watch(std::chrono::milliseconds interval)
{
    std::lock_guard lock(m_mutex);
    if (m_watcher.joinable())
        return;
    m_watcher = std::thread([this, interval] {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            lock.unlock();
            tell();
            lock.lock();
            m_stopWatching.wait_for(lock, interval, [this] { return m_stopping; });
        }
    });
}

}
