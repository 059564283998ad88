#include "server/SignInService.h"

#include "server/SeedXml.h"
#include "server/SmsGatewayService.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <charconv>

namespace operatorstub {

namespace {

Reply recordReply(const std::optional<SignInService::Record>& record)
{
    std::string body = "<root>\n";
    if (record) {
        body += "  <list>\n";
        for (auto& [key, value] : *record)
            body += "    <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
        body += "  </list>\n";
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</root>\n");
    return reply;
}

// The record with the answer's "result": for the phone's sign-in "0" is a resident signing in again (no message on
// the app's side); for the account's sign-in "1" is a sign-in accepted.
SignInService::Record withResult(SignInService::Record record, const char* result)
{
    record["result"] = result;
    return record;
}

std::optional<long> numeric(const std::string& text)
{
    long value { 0 };
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}

SignInService::SignInService(const std::filesystem::path& dataDir)
{
    auto replies = SeedXml::read(dataDir / "kvtapp" / "rest" / "crmServiceInfo" / "registerOwnerByOpenid.xml");
    if (!replies)
        return;
    for (auto* item : SeedXml::all(*replies, "list")) {
        if (item->field("userId").empty())
            continue;
        m_records.push_back(item->fields);
        m_lastUserId = std::max(m_lastUserId, numeric(item->field("userId")).value_or(0));
    }
}

void SignInService::install(StandInServer& server)
{
    server.handle(kPath, [this](const RecordedRequest& request) { return registerOwnerByOpenid(request); });
    server.handle(kLoginPath, [this](const RecordedRequest& request) { return login(request); });
}

std::optional<SignInService::Record> SignInService::resident(const std::string& mobile) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(mobile);
    return found ? std::optional<Record>(*found) : std::nullopt;
}

bool SignInService::isResident(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    return !userId.empty() && std::any_of(m_records.begin(), m_records.end(), [&userId](const Record& record) {
        auto id = record.find("userId");
        return id != record.end() && id->second == userId;
    });
}

const SignInService::Record* SignInService::find(const std::string& mobile) const
{
    if (mobile.empty())
        return nullptr;
    auto found = std::find_if(m_records.begin(), m_records.end(), [&mobile](const Record& record) {
        auto account = record.find("userAccount");
        return account != record.end() && account->second == mobile;
    });
    return found == m_records.end() ? nullptr : &*found;
}

Reply SignInService::registerOwnerByOpenid(const RecordedRequest& request)
{
    auto openid = request.param("openid").value_or("");
    auto type = request.param("type").value_or("");
    std::lock_guard lock(m_mutex);
    if (openid.empty() || (type != "1" && type != "2"))
        return recordReply(std::nullopt);
    if (type == "1")
        return recordReply(
            m_records.empty() ? std::nullopt : std::optional<Record>(withResult(m_records.front(), "0")));
    if (auto* known = find(openid))
        return recordReply(withResult(*known, "0"));
    return recordReply(SmsGatewayService::isMobile(openid) ? std::optional<Record>(registerResident(openid)) : std::nullopt);
}

Reply SignInService::login(const RecordedRequest& request) const
{
    auto account = request.param("userAccount").value_or("");
    auto password = request.param("passWord").value_or("");
    std::lock_guard lock(m_mutex);
    auto* known = find(account);
    if (!known || password.empty())
        return recordReply(Record { { "result", "0" } });
    return recordReply(withResult(*known, "1"));
}

SignInService::Record SignInService::registerResident(const std::string& mobile)
{
    auto userId = std::to_string(++m_lastUserId);
    Record record { { "result", "1" }, { "userId", userId }, { "userName", mobile }, { "userAccount", mobile },
        { "sex", "" }, { "propertyId", "" }, { "propertyName", "" }, { "area", "" }, { "ownerPhone", mobile },
        { "ownerCall", mobile }, { "filePath", "" }, { "openfireAccount", userId }, { "currentIntegral", "0" },
        { "membersLevel", "1" } };
    m_records.push_back(record);
    return record;
}

}
