/*
 * Keeps residents' feedback on their orders. Uploaded files are first tied to the record they
 * belong to. A suggestion about an order is accepted when its fields are present, every file tied
 * to that order is still among the server's uploads, and its user is a known resident. Residents
 * are the user ids of the seeded sign-in replies, those added with addResident, and any the
 * register module knows. Suggestions of type "3" take the arbitration path, which also needs
 * ownsOrder to confirm the order is the user's. All kept state sits under m_mutex, and the
 * server's upload checks are made outside it.
 */
#include "server/SuggestionService.h"

#include "server/SeedXml.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace operatorstub {

namespace {

constexpr const char* kRegistrationPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
constexpr const char* kGoodsRegistrationPath = "kvtapp/rest/goodsOrderInfo/uploadGoodsRemoteFile";
constexpr const char* kFeedPath = "kvtapp/rest/goodsfeedInfo/feedInfo";
// The sign-in replies of the demo data; every user they name is a known resident.
constexpr std::array<std::string_view, 3> kSignInReplies { "registerOwnerByOpenid.xml", "login.xml", "register.xml" };

// Inserts value unescaped; here it is only ever given "0" or "1".
Reply stringReply(const std::string& value)
{
    Reply reply;
    reply.body = SeedXml::document("<string>" + value + "</string>\n");
    return reply;
}

// The feed's answer nests its result in a root list, unlike the bare string the other two paths
// answer with.
Reply listReply(const std::string& result)
{
    Reply reply;
    reply.body = SeedXml::document("<root>\n  <list>\n    <result>" + result + "</result>\n  </list>\n</root>\n");
    return reply;
}

// Walks the whole tree depth first, so a userId at any depth counts. Empty ids are skipped and the
// set drops duplicates.
void collectUserIds(const SeedXml::Element& element, std::set<std::string>& ids)
{
    if (auto id = element.field("userId"); !id.empty())
        ids.insert(id);
    for (auto& child : element.children)
        collectUserIds(child, ids);
}

}

SuggestionService::SuggestionService(const std::filesystem::path& dataDir) { seed(dataDir); }

void SuggestionService::seed(const std::filesystem::path& dataDir)
{
    auto folder = dataDir / "kvtapp" / "rest" / "crmServiceInfo";
    // A reply file that cannot be read adds nobody.
    for (auto name : kSignInReplies) {
        if (auto root = SeedXml::read(folder / std::string(name)))
            collectUserIds(*root, m_residents);
    }
}

void SuggestionService::install(StandInServer& server)
{
    // The handlers run on the server's threads and ask the server about its uploads; the server outlives
    // its handlers.
    const StandInServer* files = &server;
    server.handle(
        kRegistrationPath, [this, files](const RecordedRequest& request) { return uploadCrmFiles(*files, request); });
    server.handle(kGoodsRegistrationPath,
        [this, files](const RecordedRequest& request) { return uploadGoodsRemoteFile(*files, request); });
    server.handle(kFeedPath, [this, files](const RecordedRequest& request) { return feedInfo(*files, request); });
}

void SuggestionService::addResident(const std::string& userId)
{
    std::lock_guard lock(m_mutex);
    m_residents.insert(userId);
}

bool SuggestionService::isKnownResident(const std::string& userId) const
{
    // The register module is asked first and outside the lock, so a resident it knows need not be
    // in m_residents.
    if (m_register && m_register->isResident(userId))
        return true;
    std::lock_guard lock(m_mutex);
    return m_residents.contains(userId);
}

std::vector<std::string> SuggestionService::filesOf(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_files.find(orderId);
    // A record with no files gives an empty list.
    return found == m_files.end() ? std::vector<std::string> {} : found->second;
}

std::vector<SuggestionService::Suggestion> SuggestionService::suggestions() const
{
    std::lock_guard lock(m_mutex);
    return m_suggestions;
}

std::optional<SuggestionService::Suggestion> SuggestionService::suggestion(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    for (auto& each : m_suggestions) {
        if (each.orderId == orderId)
            return each;
    }
    return std::nullopt;
}

Reply SuggestionService::uploadCrmFiles(const StandInServer& server, const RecordedRequest& request)
{
    return registerFile(server, request.param("fileId").value_or(""), request.param("orderId").value_or(""));
}

Reply SuggestionService::uploadGoodsRemoteFile(const StandInServer& server, const RecordedRequest& request)
{
    // Goods files are registered under rectId, in the same maps that hold service orders' files
    // under orderId.
    return registerFile(server, request.param("fileId").value_or(""), request.param("rectId").value_or(""));
}

Reply SuggestionService::registerFile(
    const StandInServer& server, const std::string& fileId, const std::string& recordId)
{
    // Asked before taking the lock: the server answers from its own folder.
    if (recordId.empty() || fileId.empty() || !server.hasUpload(fileId))
        return stringReply("0");

    std::lock_guard lock(m_mutex);
    // A file belongs to one record only. The same file and record again answers "1" without a
    // second entry, and another record answers "0".
    auto owner = m_recordOfFile.find(fileId);
    if (owner != m_recordOfFile.end())
        return stringReply(owner->second == recordId ? "1" : "0");
    m_recordOfFile.emplace(fileId, recordId);
    m_files[recordId].push_back(fileId);
    return stringReply("1");
}

Reply SuggestionService::feedInfo(const StandInServer& server, const RecordedRequest& request)
{
    Suggestion received;
    received.userId = request.param("user_id").value_or("");
    received.projectId = request.param("projectId").value_or("");
    received.orderId = request.param("orderId").value_or("");
    received.content = request.param("content").value_or("");
    received.suggestType = request.param("suggestType").value_or("");
    // Only an arbitration keeps picId. It returns here before the checks below, because
    // arbitration makes its own.
    if (received.suggestType == "3") {
        received.picId = request.param("picId").value_or("");
        return arbitration(server, std::move(received));
    }
    if (received.projectId.empty() || received.orderId.empty() || received.content.empty())
        return listReply("0");

    // An order with no files gives an empty list, which all_of accepts.
    received.fileIds = filesOf(received.orderId);
    // Asked without the lock: the server answers from its own folder.
    bool photosHeld = std::all_of(received.fileIds.begin(), received.fileIds.end(),
        [&server](const std::string& fileId) { return server.hasUpload(fileId); });
    if (!photosHeld || !isKnownResident(received.userId))
        return listReply("0");

    std::lock_guard lock(m_mutex);
    // Any kept suggestion for this order decides, whatever its type, so this path keeps at most
    // one suggestion per order.
    for (auto& kept : m_suggestions) {
        if (kept.orderId != received.orderId)
            continue;
        // A repeat of a suggestion already kept (its answer may have been lost) is accepted once more.
        bool same = kept.userId == received.userId && kept.content == received.content;
        // The same order with a different user or content is refused.
        return listReply(same ? "1" : "0");
    }
    m_suggestions.push_back(std::move(received));
    return listReply("1");
}

Reply SuggestionService::arbitration(const StandInServer& server, Suggestion received)
{
    if (received.projectId.empty() || received.orderId.empty() || received.content.empty())
        return stringReply("0");
    // When no ownsOrder is set, every arbitration is refused.
    if (!ownsOrder || !ownsOrder(received.orderId, received.userId))
        return stringReply("0");
    received.fileIds = filesOf(received.orderId);
    // Asked without the lock: the server answers from its own folder.
    bool photosHeld = std::all_of(received.fileIds.begin(), received.fileIds.end(),
        [&server](const std::string& fileId) { return server.hasUpload(fileId); });
    if (!photosHeld || !isKnownResident(received.userId))
        return stringReply("0");

    std::lock_guard lock(m_mutex);
    // A repeat whose answer was lost is accepted once more without a second record.
    for (auto& kept : m_suggestions) {
        // Several arbitrations may be kept for one order, as long as their user or content differ.
        if (kept.suggestType == "3" && kept.orderId == received.orderId && kept.userId == received.userId
            && kept.content == received.content)
            return stringReply("1");
    }
    m_suggestions.push_back(std::move(received));
    return stringReply("1");
}

}
