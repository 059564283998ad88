/*
 * Serves the door-key endpoints from an in-memory table of residents, keyed by owner id. Each
 * resident has door grants and an optional auth status, and one mutex guards the table, the
 * counters and the log list. The constructor seeds residents from the user ids in the sign-in
 * replies, and install routes opendoor.do to openDoor and savelog.do to saveLog. openDoor turns
 * grants into encoded key strings whose expiry is measured from the request's now, grouped by
 * estate. saveLog checks and stores open logs; tests read the logs and counters, then reset them
 * with clearRecords.
 */
#include "server/DoorKeyService.h"

#include "server/AddressBookService.h"
#include "server/BodyReader.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <array>
#include <string_view>

namespace operatorstub {

namespace {

// The sign-in replies whose user ids become residents; a file SeedXml::read gives nothing for is
// skipped by the constructor.
constexpr std::array<std::string_view, 3> kSignInReplies { "registerOwnerByOpenid.xml", "login.xml", "register.xml" };

Reply jsonReply(const std::string& body, int status = 200)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "application/json;charset=UTF-8";
    reply.body = body;
    return reply;
}

// Walks the tree depth-first and gathers every non-empty userId field at any depth; the set drops
// ids that appear in more than one reply.
void collectUserIds(const SeedXml::Element& element, std::set<std::string>& ids)
{
    if (auto id = element.field("userId"); !id.empty())
        ids.insert(id);
    for (auto& child : element.children)
        collectUserIds(child, ids);
}

// Lower-case hex, two characters per byte, so MD5's 16 bytes give 32 characters; saveLog compares
// exactly, so an upper-case digest does not match.
std::string md5Hex(const std::string& bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length { 0 };
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i { 0 }; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0F]);
    }
    return out;
}

// Strict one-line Base64 with padding; none for anything else.
std::optional<std::string> base64Decode(const std::string& text)
{
    // Base64 comes in blocks of four characters, so an empty text or one whose length is not a
    // multiple of four is refused before decoding.
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    for (size_t i { 0 }; i < text.size(); ++i) {
        char c = text[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
            || (c == '=' && i + 2 >= text.size());
        if (!ok)
            return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(
        reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padded positions as zero bytes, so the padding is taken off
    // afterwards: "TWE=" decodes to 3 bytes, less 1 for its padding, giving "Ma".
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

void appendCode(std::string& out, uint8_t code)
{
    // Byte values below 128 are written as they are, higher ones as two-byte UTF-8: 0xE9 becomes
    // 0xC3 0xA9.
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}

DoorKeyService::DoorKeyService(const std::filesystem::path& dataDir)
{
    std::set<std::string> ids;
    auto folder = dataDir / "kvtapp" / "rest" / "crmServiceInfo";
    for (auto name : kSignInReplies) {
        if (auto root = SeedXml::read(folder / std::string(name)))
            collectUserIds(*root, ids);
    }
    // Every seeded id gets the same demo grants and the default auth status "1".
    for (auto& id : ids)
        m_residents[id].grants = demoGrants();
}

std::vector<DoorKeyService::Grant> DoorKeyService::demoGrants()
{
    using namespace std::chrono;
    constexpr auto day = hours(24);
    // Durations are relative: openDoor adds them to each request's now, so the first key is always
    // valid a year ahead and the third always reads as expired a day earlier.
    return {
        { "阳光花园", "BRK-Gate-North", "F0010001", day * 365 },
        { "阳光花园", "BRK-Gate-North", "F0010002", day * 5 },
        { "阳光花园", "BRK-Gate-East", "F0020001", -day },
    };
}

void DoorKeyService::install(StandInServer& server)
{
    server.handle(kOpenDoorPath, [this](const RecordedRequest& request) { return openDoor(request); });
    server.handle(kSaveLogPath, [this](const RecordedRequest& request) { return saveLog(request); });
}

void DoorKeyService::setHouses(const AddressBookService& houses)
{
    std::lock_guard lock(m_mutex);
    // Only the address is kept, so the address book must outlive this service; from now on
    // openDoor filters keys by the owner's authenticated houses.
    m_houses = &houses;
}

void DoorKeyService::addResident(const std::string& ownerId)
{
    std::lock_guard lock(m_mutex);
    // try_emplace leaves an existing resident as it is; a new one starts with no grants and auth
    // status "1".
    m_residents.try_emplace(ownerId);
}

bool DoorKeyService::isResident(const std::string& ownerId) const
{
    std::lock_guard lock(m_mutex);
    // An empty id is never a resident, even when one was added under it.
    return !ownerId.empty() && m_residents.contains(ownerId);
}

void DoorKeyService::setGrants(const std::string& ownerId, std::vector<Grant> grants)
{
    std::lock_guard lock(m_mutex);
    // operator[] makes an unknown owner a resident, so setting grants alone is enough for openDoor
    // to answer them.
    m_residents[ownerId].grants = std::move(grants);
}

void DoorKeyService::setAuthStatus(const std::string& ownerId, std::optional<std::string> authStatus)
{
    std::lock_guard lock(m_mutex);
    // nullopt leaves authStatus out of the opendoor.do body.
    m_residents[ownerId].authStatus = std::move(authStatus);
}

void DoorKeyService::scriptReply(std::optional<std::string> body)
{
    std::lock_guard lock(m_mutex);
    m_scripted = std::move(body);
}

std::string DoorKeyService::codeReply(const std::string& code)
{
    return nlohmann::json { { "code", code }, { "body", nlohmann::json::object() } }.dump();
}

void DoorKeyService::setApiKey(std::string key)
{
    std::lock_guard lock(m_mutex);
    m_apiKey = std::move(key);
}

void DoorKeyService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

std::vector<DoorKeyService::OpenLog> DoorKeyService::openLogs() const
{
    std::lock_guard lock(m_mutex);
    return m_logs;
}

size_t DoorKeyService::refusedLogs() const
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

size_t DoorKeyService::doorRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_doorRequests;
}

void DoorKeyService::clearRecords()
{
    std::lock_guard lock(m_mutex);
    // Residents, grants, the scripted reply and the pad seed stay; only what requests recorded is
    // reset.
    m_logs.clear();
    m_refused = 0;
    m_doorRequests = 0;
}

std::string DoorKeyService::encodeKey(const std::string& text, const std::string& pad)
{
    // The pad's length has to fit the one hexadecimal digit appended at the end, so an empty pad
    // or one longer than 15 gives an empty key.
    if (pad.empty() || pad.size() > 15)
        return {};
    std::string out;
    for (size_t i { 0 }; i < text.size(); ++i)
        appendCode(out, static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + static_cast<uint8_t>(pad[i % pad.size()])));
    out += pad;
    out.push_back("0123456789abcdef"[pad.size()]);
    return out;
}

Reply DoorKeyService::openDoor(const RecordedRequest& request)
{
    auto ownerId = request.param("ownerId").value_or("");
    const AddressBookService* houses { nullptr };
    {
        std::lock_guard lock(m_mutex);
        houses = m_houses;
    }
    // The estates of the owner's authenticated houses, asked before taking the lock.
    std::optional<std::set<std::string>> estates;
    // Without an address book estates stays disengaged, which means no filtering below; an engaged
    // but empty set means no authenticated house.
    if (houses) {
        estates.emplace();
        for (auto& house : houses->houses(ownerId)) {
            if (house.authen == "1")
                estates->insert(house.projectName);
        }
    }

    std::lock_guard lock(m_mutex);
    // Every request is counted, scripted and refused ones too, and a scripted body wins before the
    // owner is even looked at.
    ++m_doorRequests;
    if (m_scripted)
        return jsonReply(*m_scripted);
    auto resident = m_residents.find(ownerId);
    // IODB0002 for an empty or unknown owner, or when houses are known but none of the owner's is
    // authenticated.
    if (ownerId.empty() || resident == m_residents.end() || (estates && estates->empty()))
        return jsonReply(codeReply("IODB0002"));
    std::vector<Grant> grants;
    for (auto& grant : resident->second.grants) {
        if (!estates || estates->contains(grant.projectName))
            grants.push_back(grant);
    }
    // Only with houses known: the owner has authenticated houses, but no grant lies in their
    // estates.
    if (estates && grants.empty())
        return jsonReply(codeReply("IOD0020"));

    auto now = m_now();
    nlohmann::json projects = nlohmann::json::array();
    for (auto& grant : grants) {
        // Milliseconds since the epoch; a grant of minus 24 hours gives a moment a day before the
        // request.
        auto until = std::chrono::duration_cast<std::chrono::milliseconds>((now + grant.validFor).time_since_epoch());
        auto record = nlohmann::json {
            { "FID", grant.fid }, { "bluetoochName", grant.bluetoothName }, { "effecDate", until.count() }, { "SN", "1" }
        }.dump();
        // A pad of 3 to 15 printable characters that changes from key to key.
        std::string pad;
        // m_padSeed is shared by all requests and advances once per key, so lengths cycle through
        // 3 to 15. At seed 0 the length is 3, and with the seed then 1 the characters are '!' plus
        // 31, 48 and 65, i.e. "@Qb"; every character lies between '!' and 'z'.
        size_t length = 3 + (m_padSeed++ % 13);
        for (size_t i { 0 }; i < length; ++i)
            pad.push_back(static_cast<char>('!' + (m_padSeed * 31 + i * 17) % 90));
        nlohmann::json key { { "key", encodeKey(record, pad) } };
        // Keys are grouped by estate in order of first appearance, so the demo grants, which share
        // one estate, end up as one project with three keys.
        auto project = std::find_if(projects.begin(), projects.end(),
            [&](const nlohmann::json& each) { return each["projectName"] == grant.projectName; });
        if (project == projects.end())
            projects.push_back({ { "projectName", grant.projectName }, { "keys", nlohmann::json::array({ key }) } });
        else
            (*project)["keys"].push_back(key);
    }
    nlohmann::json body { { "projects", projects } };
    if (resident->second.authStatus)
        body["authStatus"] = *resident->second.authStatus;
    return jsonReply(nlohmann::json { { "code", "IOD00000" }, { "body", body } }.dump());
}

Reply DoorKeyService::saveLog(const RecordedRequest& request)
{
    // One lock over the whole check, so the refused counter and the log list change together.
    std::lock_guard lock(m_mutex);
    auto refuse = [this](const std::string& code) {
        ++m_refused;
        return jsonReply(codeReply(code), 400);
    };
    // The first failing check decides the code: wrong api-key IOD0401, digest mismatch IOD0402,
    // any fault in the content IOD0403; each refusal adds one to refusedLogs and answers 400.
    if (request.header("api-key").value_or("") != m_apiKey)
        return refuse("IOD0401");
    // The digest is taken over the Base64 text as sent, not over the decoded bytes.
    if (request.param("md5").value_or("") != md5Hex(request.body))
        return refuse("IOD0402");
    auto decoded = base64Decode(request.body);
    if (!decoded || !decoded->starts_with("\r\n"))
        return refuse("IOD0403");
    // The two leading bytes are cut off before parsing, and anything that does not come out as a
    // JSON object is refused.
    auto json = BodyReader::json(std::string_view(*decoded).substr(2));
    if (!json.is_object())
        return refuse("IOD0403");
    OpenLog log { request.param("rst").value_or(""), {} };
    // One non-string value refuses the whole log; the partly filled record is dropped, since it is
    // only appended after the loop.
    for (auto& [field, value] : json.items()) {
        if (!value.is_string())
            return refuse("IOD0403");
        log.record[field] = value.get<std::string>();
    }
    m_logs.push_back(std::move(log));
    return jsonReply(codeReply("IOD00000"));
}

}
