#include "server/SignInService.h"

#include "server/OwnerFilesService.h"
#include "server/OwnerProfileService.h"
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

void SignInService::setProfiles(const OwnerProfileService& profiles, const OwnerFilesService& pictures)
{
    std::lock_guard lock(m_mutex);
    m_profiles = &profiles;
    m_pictures = &pictures;
}

SignInService::Record SignInService::current(Record record) const
{
    const OwnerProfileService* profiles { nullptr };
    const OwnerFilesService* pictures { nullptr };
    {
        std::lock_guard lock(m_mutex);
        profiles = m_profiles;
        pictures = m_pictures;
    }
    auto userId = record.find("userId");
    if (userId == record.end() || userId->second.empty())
        return record;
    if (auto profile = profiles ? profiles->profile(userId->second) : std::nullopt) {
        record["userName"] = profile->ownerName;
        record["sex"] = profile->sex;
        record["ownerPhone"] = profile->ownerPhone;
        record["propertyName"] = profile->customPropert;
        if (!profile->area.empty())
            record["area"] = profile->area;
    }
    if (pictures) {
        auto files = pictures->filesOf(userId->second);
        if (!files.empty())
            record["filePath"] = files.back().filePath;
    }
    return record;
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

std::optional<SignInService::Record> SignInService::residentById(const std::string& userId) const
{
    std::optional<Record> found;
    {
        std::lock_guard lock(m_mutex);
        for (auto& record : m_records) {
            auto id = record.find("userId");
            if (!userId.empty() && id != record.end() && id->second == userId) {
                found = record;
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;
    return current(std::move(*found));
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
    std::optional<Record> answer;
    {
        std::lock_guard lock(m_mutex);
        if (openid.empty() || (type != "1" && type != "2"))
            return recordReply(std::nullopt);
        if (type == "1") {
            if (m_records.empty())
                return recordReply(std::nullopt);
            answer = withResult(m_records.front(), "0");
        } else if (auto* known = find(openid)) {
            answer = withResult(*known, "0");
        } else {
            return recordReply(
                SmsGatewayService::isMobile(openid) ? std::optional<Record>(registerResident(openid)) : std::nullopt);
        }
    }
    return recordReply(current(std::move(*answer)));
}

Reply SignInService::login(const RecordedRequest& request) const
{
    auto account = request.param("userAccount").value_or("");
    auto password = request.param("passWord").value_or("");
    std::optional<Record> known;
    {
        std::lock_guard lock(m_mutex);
        if (auto* found = find(account))
            known = *found;
    }
    if (!known || password.empty())
        return recordReply(Record { { "result", "0" } });
    return recordReply(current(withResult(std::move(*known), "1")));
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
