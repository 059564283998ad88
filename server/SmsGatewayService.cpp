/*
 * Stands in for the SMS gateway: requests on both gateway paths and on the sign-in-code path are
 * checked, and an accepted message goes through take. take keeps the newest messages under the
 * mutex and hands each one to the outbox. sent() and setOutbox share that mutex with it.
 */
#include "server/SmsGatewayService.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <algorithm>

namespace operatorstub {

namespace {

// Counted in bytes, not characters: a UTF-8 Chinese character takes three.
constexpr size_t kMaxTextBytes { 500 };

Reply sendResult(const char* code, const std::string& message)
{
    Reply reply;
    reply.body = SeedXml::document(std::string("<sendresult>\n  <errorcode>") + code + "</errorcode>\n  <message>"
        + SeedXml::escaped(message) + "</message>\n</sendresult>\n");
    return reply;
}

}

// For example, "13800000000" passes; "23800000000" and a ten-digit number fail.
bool SmsGatewayService::isMobile(const std::string& text)
{
    return text.size() == 11 && text[0] == '1'
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void SmsGatewayService::install(StandInServer& server)
{
    // Both gateways share one handler and answer alike.
    for (auto* path : { kGatewayPath, kSecondGatewayPath })
        server.handle(path, [this](const RecordedRequest& request) { return gateway(request); });
    server.handle(kSignInCodePath, [this](const RecordedRequest& request) { return signInCode(request); });
}

void SmsGatewayService::setOutbox(Outbox outbox)
{
    std::lock_guard lock(m_mutex);
    m_outbox = std::move(outbox);
}

std::vector<SmsGatewayService::Message> SmsGatewayService::sent() const
{
    std::lock_guard lock(m_mutex);
    return { m_sent.begin(), m_sent.end() };
}

std::string SmsGatewayService::logLine(const Message& message)
{
    std::string line = "brellisk-operator: SMS to " + message.mobile + ": " + message.text;
    for (auto& c : line) {
        // Also catches UTF-8 lead bytes as negative chars? No: the cast makes bytes 0x80 and above
        // pass unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return line;
}

bool SmsGatewayService::take(const std::string& mobile, const std::string& text)
{
    if (!isMobile(mobile) || text.empty() || text.size() > kMaxTextBytes)
        return false;
    std::lock_guard lock(m_mutex);
    // At kKeptMessages the oldest message goes first, so the list never grows past 100.
    if (m_sent.size() == kKeptMessages)
        m_sent.pop_front();
    m_sent.push_back({ mobile, text });
    // The outbox runs with the mutex held, so messages reach it in the order they are kept.
    if (m_outbox)
        m_outbox(m_sent.back());
    return true;
}

Reply SmsGatewayService::gateway(const RecordedRequest& request)
{
    auto mobile = request.param("mobiles").value_or("");
    auto text = request.param("content").value_or("");
    // A missing mobilecount counts as "1"; any other count is refused with -2.
    if (!isMobile(mobile) || request.param("mobilecount").value_or("1") != "1")
        return sendResult("-2", "手机号码不正确");
    if (text.empty() || text.size() > kMaxTextBytes)
        return sendResult("-3", "短信内容为空或过长");
    // The checks above match take's own, so the message is always taken here.
    take(mobile, text);
    return sendResult("1", "发送成功");
}

Reply SmsGatewayService::signInCode(const RecordedRequest& request)
{
    // Short-circuits: unless type is "1", nothing is taken.
    bool taken = request.param("type").value_or("") == "1"
        && take(request.param("mobiles").value_or(""), request.param("content").value_or(""));
    Reply reply;
    reply.body = SeedXml::document(std::string("<string>") + (taken ? "1" : "0") + "</string>\n");
    return reply;
}

}
