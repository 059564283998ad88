/*
 * Keeps the register of residents and their password hashes, seeded from the demo reply and
 * seed/sign-in.xml, and answers sign-in by phone or WeChat, sign-in by password, password changes
 * and phone binding. All records, hashes and WeChat bindings are shared under m_mutex, while
 * profile and picture lookups run outside it through current(). Each password change runs in two
 * steps: its preparer checks and derives hashes outside the lock, each in the address's turn at
 * the hash gate, and keeps them as request facts. Its handler then takes the lock, checks the
 * store again and only stores the hash.
 */
#include "server/SignInService.h"
#include "server/Unchanged.h"

#include "server/OwnerFilesService.h"
#include "server/OwnerProfileService.h"
#include "server/PasswordHash.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/SmsGatewayService.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <charconv>

namespace operatorstub {

namespace {

    // Writes one "list" element with the record's fields in the map's key order, or an empty root
    // when there is no record; values are escaped, keys are written as they are.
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
        // Overwrites any "result" the stored record carries, such as the "1" a newly registered
        // record keeps.
        record["result"] = result;
        return record;
    }

    // The text goes in unescaped; callers pass only the constants "0", "1" and "2".
    Reply textReply(const char* text)
    {
        Reply reply;
        reply.body = SeedXml::document(std::string("<string>") + text + "</string>\n");
        return reply;
    }

    // A request whose address has had its share of the hashing is not refused as a wrong password or a taken number
    // would be: the server failed it, and the app says so.
    Reply busyReply()
    {
        Reply reply;
        reply.status = 503;
        reply.contentType = "text/plain;charset=UTF-8";
        reply.body = std::string(SignInService::kBusy) + "\n";
        reply.headers.emplace_back("Retry-After", "1");
        return reply;
    }

    // The facts a password change keeps in the store in place of the passwords: the hash it made, and the hash the
    // old password was checked against.
    constexpr const char* kHashFact = "password-hash";
    // Facts handed from a preparer to its handler through RequestContext; the edit handler
    // compares kCheckedFact with the hash it finds stored.
    constexpr const char* kCheckedFact = "checked-hash";

    // The whole text must parse as a long: "1005" gives 1005, while "", "12a" and an out-of-range
    // number give nothing.
    std::optional<long> numeric(const std::string& text)
    {
        long value { 0 };
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

}

// Without the demo reply there are no residents, and the credentials are not read. m_lastUserId
// ends as the largest numeric id, so with ids "7" and "12" seeded the next resident gets "13"; a
// non-numeric id counts as 0.
SignInService::SignInService(const std::filesystem::path& dataDir)
    : m_hashIterations(PasswordHash::kIterations)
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
    auto credentials = SeedXml::read(dataDir / "seed" / "sign-in.xml");
    if (!credentials)
        return;
    // Credentials for a user id that has no record are skipped, and a later element for the same
    // user overrides an earlier one. An empty hash leaves the resident without a password, so
    // "login" refuses them.
    for (auto* item : SeedXml::all(*credentials, "resident")) {
        auto userId = item->field("userId");
        if (!findById(userId))
            continue;
        if (auto hash = item->field("passwordHash"); !hash.empty())
            m_passwordHashes[userId] = hash;
        if (auto unionId = item->field("wechat"); !unionId.empty())
            m_weChatResidents[unionId] = userId;
    }
}

// Read under the lock by each derive, so it changes only hashes made after the call.
void SignInService::setHashIterations(int iterations)
{
    std::lock_guard lock(m_mutex);
    m_hashIterations = iterations;
}

void SignInService::setProfiles(const OwnerProfileService& profiles, const OwnerFilesService& pictures)
{
    std::lock_guard lock(m_mutex);
    m_profiles = &profiles;
    m_pictures = &pictures;
}

// Copies the service pointers under the lock and queries them after releasing it, so m_mutex is
// never held while another module is called. Profile fields overwrite the record's fields, except
// an empty area, and the last file listed becomes "filePath".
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
    // A sign-in changes nothing: it is answered beside the changes, and its hash is checked outside every lock.
    server.handleReading(kLoginPath, [this](const RecordedRequest& request) { return login(request); });
    // A password change derives its hash before it takes the store's lock; the handler only stores it.
    auto prepared = [&server, this](const char* path, Reply (SignInService::*handler)(const RecordedRequest&),
                        std::optional<Reply> (SignInService::*prepare)(const RecordedRequest&)) {
        // The fourth argument is the preparer, which runs before the handler: it returns a reply
        // to answer the request itself, or nothing so that the handler stores the facts it kept.
        server.handle(
            path, [this, handler](const RecordedRequest& request) { return (this->*handler)(request); }, {},
            [this, prepare](const RecordedRequest& request) { return (this->*prepare)(request); });
    };
    prepared(kRegisterPath, &SignInService::registerAccount, &SignInService::prepareRegistration);
    prepared(kResetPasswordPath, &SignInService::resetPassword, &SignInService::prepareReset);
    prepared(kEditPasswordPath, &SignInService::editPassword, &SignInService::prepareEdit);
    server.handle(kBindPhonePath, [this](const RecordedRequest& request) { return bindPhone(request); });
}

// Matches only the account ("userAccount"), never a bound "ownerCall"; the result is a copy taken
// under the lock.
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

// The record is copied under the lock and given the current profile after the lock is released.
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

// An empty number never matches, so residents registered through WeChat, whose account is empty,
// are never found here.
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

// An account match wins over a binding: when one resident's account is the number and another
// resident has it bound, the first is returned.
const SignInService::Record* SignInService::findByPhone(const std::string& mobile) const
{
    if (auto* account = find(mobile))
        return account;
    if (mobile.empty())
        return nullptr;
    // A number bound to a resident ("bindingPhoneAndWeixin" keeps it to one resident) leads to that resident.
    auto found = std::find_if(m_records.begin(), m_records.end(), [&mobile](const Record& record) {
        auto bound = record.find("ownerCall");
        return bound != record.end() && bound->second == mobile;
    });
    return found == m_records.end() ? nullptr : &*found;
}

SignInService::Record* SignInService::findById(const std::string& userId)
{
    if (userId.empty())
        return nullptr;
    auto found = std::find_if(m_records.begin(), m_records.end(), [&userId](const Record& record) {
        auto id = record.find("userId");
        return id != record.end() && id->second == userId;
    });
    return found == m_records.end() ? nullptr : &*found;
}

// For WeChat, a union id whose bound user id no longer has a record registers a new resident in
// its place. For a phone, a known account or binding is looked up before the mobile-format check,
// so a seeded account that is not in mobile format still signs in.
Reply SignInService::registerOwnerByOpenid(const RecordedRequest& request)
{
    auto openid = request.param("openid").value_or("");
    auto type = request.param("type").value_or("");
    std::optional<Record> answer;
    {
        std::lock_guard lock(m_mutex);
        // A bad request changes nothing, so it is marked unchanged.
        if (openid.empty() || (type != "1" && type != "2"))
            return unchanged(recordReply(std::nullopt));
        if (type == "1") {
            auto bound = m_weChatResidents.find(openid);
            auto* known = bound == m_weChatResidents.end() ? nullptr : findById(bound->second);
            if (!known)
                return recordReply(registerWeChatResident(openid));
            answer = withResult(*known, "0");
        } else if (auto* known = findByPhone(openid)) {
            answer = withResult(*known, "0");
        } else if (!SmsGatewayService::isMobile(openid)) {
            return unchanged(recordReply(std::nullopt));
        } else {
            return recordReply(registerResident(openid));
        }
    }
    // A resident signing in again changes nothing.
    return unchanged(recordReply(current(std::move(*answer))));
}

// Takes the lock itself, so a caller must not hold it.
std::string SignInService::hashOf(const std::string& account) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(account);
    if (!found)
        return {};
    auto kept = m_passwordHashes.find(found->at("userId"));
    return kept == m_passwordHashes.end() ? std::string() : kept->second;
}

// Only the iteration count is read under the lock. The gate's turn is held in a local for the
// whole hashing, and when the address has had its share there is no turn, so nothing is derived.
std::optional<std::string> SignInService::derive(const std::string& address, const std::string& password)
{
    int iterations { 0 };
    {
        std::lock_guard lock(m_mutex);
        iterations = m_hashIterations;
    }
    auto turn = m_hashGate.enter(address);
    if (!turn)
        return std::nullopt;
    return PasswordHash::make(password, iterations);
}

std::optional<bool> SignInService::check(
    const std::string& address, const std::string& password, const std::string& hash)
{
    auto turn = m_hashGate.enter(address);
    if (!turn)
        return std::nullopt;
    return PasswordHash::matches(password, hash);
}

// An unknown account, an empty password or a resident without a hash is refused before the gate is
// entered, so such requests use no turn. Only a refusal by the gate gives 503.
Reply SignInService::login(const RecordedRequest& request)
{
    const auto refused = recordReply(Record { { "result", "0" } });
    auto account = request.param("userAccount").value_or("");
    auto password = request.param("passWord").value_or("");
    std::optional<Record> known;
    std::string hash;
    {
        std::lock_guard lock(m_mutex);
        if (auto* found = find(account)) {
            known = *found;
            if (auto kept = m_passwordHashes.find(found->at("userId")); kept != m_passwordHashes.end())
                hash = kept->second;
        }
    }
    if (!known || password.empty() || hash.empty())
        return refused;
    auto matches = check(request.remoteAddress, password, hash);
    if (!matches)
        return busyReply();
    if (!*matches)
        return refused;
    return recordReply(current(withResult(std::move(*known), "1")));
}

// The early check under the lock saves a hash for a number that is already taken; registerAccount
// checks again because another request may take the number before the handler runs.
std::optional<Reply> SignInService::prepareRegistration(const RecordedRequest& request)
{
    auto account = request.param("userAccount").value_or("");
    auto password = request.param("passWord").value_or("");
    if (!SmsGatewayService::isMobile(account) || password.empty())
        return textReply("0");
    {
        std::lock_guard lock(m_mutex);
        if (findByPhone(account))
            return textReply("0");
    }
    auto hash = derive(request.remoteAddress, password);
    if (!hash)
        return busyReply();
    RequestContext::keepFact(kHashFact, *hash);
    return std::nullopt;
}

Reply SignInService::registerAccount(const RecordedRequest& request)
{
    // Keeps the password out of what is stored for the request; the hash fact stands in for it.
    RequestContext::withhold("passWord");
    auto account = request.param("userAccount").value_or("");
    auto hash = RequestContext::fact(kHashFact);
    std::lock_guard lock(m_mutex);
    // Another registration of the account, or a binding of its number, may have come while the hash was made.
    if (!hash || !SmsGatewayService::isMobile(account) || findByPhone(account)) {
        RequestContext::changedNothing();
        return textReply("0");
    }
    // The hash is keyed by the user id that registerResident has just assigned.
    auto record = registerResident(account);
    m_passwordHashes[record["userId"]] = *hash;
    return textReply("1");
}

// A reset needs no old password: any known account with a non-empty new password gets a new hash.
std::optional<Reply> SignInService::prepareReset(const RecordedRequest& request)
{
    auto account = request.param("userAccount").value_or("");
    auto password = request.param("newPassWord").value_or("");
    {
        std::lock_guard lock(m_mutex);
        if (password.empty() || !find(account))
            return textReply("0");
    }
    auto hash = derive(request.remoteAddress, password);
    if (!hash)
        return busyReply();
    RequestContext::keepFact(kHashFact, *hash);
    return std::nullopt;
}

Reply SignInService::resetPassword(const RecordedRequest& request)
{
    RequestContext::withhold("newPassWord");
    return setPassword(request.param("userAccount").value_or(""), std::nullopt);
}

// This step uses the gate twice: once to check the old password against the stored hash and once
// to derive the new hash. Either can get no turn and give 503. The stored hash it read is kept so
// that the handler can detect a change made in the meantime.
std::optional<Reply> SignInService::prepareEdit(const RecordedRequest& request)
{
    auto account = request.param("userAccount").value_or("");
    auto old = request.param("oldPassWord").value_or("");
    auto password = request.param("newPassWord").value_or("");
    auto hash = hashOf(account);
    if (hash.empty() || old.empty() || password.empty())
        return textReply("0");
    auto matches = check(request.remoteAddress, old, hash);
    if (!matches)
        return busyReply();
    if (!*matches)
        return textReply("0");
    auto made = derive(request.remoteAddress, password);
    if (!made)
        return busyReply();
    RequestContext::keepFact(kCheckedFact, hash);
    RequestContext::keepFact(kHashFact, *made);
    return std::nullopt;
}

Reply SignInService::editPassword(const RecordedRequest& request)
{
    RequestContext::withhold("oldPassWord");
    RequestContext::withhold("newPassWord");
    // The old password was checked against this hash; a change kept before that was known took it as checked.
    return setPassword(request.param("userAccount").value_or(""), RequestContext::fact(kCheckedFact));
}

// A reset passes no checked hash and stores without comparing. For an edit, suppose edit A checked
// against H1 and edit B then stored H2 first: A finds H2, which is not H1, and answers "0".
Reply SignInService::setPassword(const std::string& account, const std::optional<std::string>& checked)
{
    auto hash = RequestContext::fact(kHashFact);
    std::lock_guard lock(m_mutex);
    auto* found = find(account);
    std::string kept;
    if (found) {
        if (auto current = m_passwordHashes.find(found->at("userId")); current != m_passwordHashes.end())
            kept = current->second;
    }
    // Another change of the password may have come while the old one was checked.
    if (!hash || !found || (checked && kept != *checked)) {
        RequestContext::changedNothing();
        return textReply("0");
    }
    m_passwordHashes[found->at("userId")] = *hash;
    return textReply("1");
}

// The number counts as taken only when it is another resident's account or bound number, so
// binding a resident's own number again answers "1". A new binding replaces the previous
// "ownerCall".
Reply SignInService::bindPhone(const RecordedRequest& request)
{
    auto phone = request.param("telNum").value_or("");
    auto userId = request.param("userId").value_or("");
    if (!SmsGatewayService::isMobile(phone))
        return unchanged(textReply("0"));
    std::lock_guard lock(m_mutex);
    auto* resident = findById(userId);
    if (!resident)
        return unchanged(textReply("0"));
    bool taken = std::any_of(m_records.begin(), m_records.end(), [&](const Record& record) {
        if (&record == resident)
            return false;
        auto account = record.find("userAccount");
        auto bound = record.find("ownerCall");
        return (account != record.end() && account->second == phone)
            || (bound != record.end() && bound->second == phone);
    });
    if (taken)
        return unchanged(textReply("2"));
    (*resident)["ownerCall"] = phone;
    return textReply("1");
}

// Runs under the caller's lock, and the id comes from ++m_lastUserId, so ids stay unique. The
// number serves as the account, the name, the contact phone and the bound phone; "result" "1" is
// stored with the record.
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

// The record has an empty account, so find never reaches it. It is reached only through the union
// id in m_weChatResidents, until a number is bound to its "ownerCall".
SignInService::Record SignInService::registerWeChatResident(const std::string& unionId)
{
    auto userId = std::to_string(++m_lastUserId);
    Record record { { "result", "1" }, { "userId", userId }, { "userName", "微信用户" }, { "userAccount", "" },
        { "sex", "" }, { "propertyId", "" }, { "propertyName", "" }, { "area", "" }, { "ownerPhone", "" },
        { "ownerCall", "" }, { "filePath", "" }, { "openfireAccount", userId }, { "currentIntegral", "0" },
        { "membersLevel", "1" } };
    m_records.push_back(record);
    m_weChatResidents[unionId] = userId;
    return record;
}

}
