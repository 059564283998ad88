/*
 * Links uploads held by the file server to known residents and answers the upload call with one
 * XML list item. The constructor seeds the set of known owner ids by scanning the seed owners file
 * and the three sign-in replies for their <userId> elements; addOwner and the optional register
 * extend it. uploadOwnerFiles checks, in order, that the server holds the upload, that the path
 * and name are both "<fileId>.jpg", and that the owner is known. It then records or replaces the
 * file under the mutex, and m_order keeps first-registration order for filesOf.
 */
#include "server/OwnerFilesService.h"

#include "server/SignInService.h"
#include "server/StandInServer.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

namespace operatorstub {

namespace fs = std::filesystem;

namespace {

    // The route that install hands to the server; the handler answers only under this path.
    constexpr const char* kPath = "kvtapp/rest/crmServiceInfo/uploadOwnerFiles";
    // The sign-in replies of the demo data; every user they name is a known resident, as is every one of
    // the residents' seed (seed/owners.xml).
    constexpr std::array<std::string_view, 3> kSignInReplies { "registerOwnerByOpenid.xml", "login.xml",
        "register.xml" };

    // Only &, < and > are replaced, so quotes pass through unchanged; the result is only ever
    // placed inside element text.
    std::string escapeXml(std::string_view text)
    {
        std::string escaped;
        escaped.reserve(text.size());
        for (char c : text) {
            switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
            }
        }
        return escaped;
    }

    // Without a filePath the item holds just the result; listReply("1", "42.jpg") adds a filePath
    // element with 42.jpg.
    Reply listReply(const std::string& result, const std::optional<std::string>& filePath = std::nullopt)
    {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <list>\n    <result>" + result
            + "</result>\n";
        if (filePath)
            body += "    <filePath>" + escapeXml(*filePath) + "</filePath>\n";
        body += "  </list>\n</root>\n";
        Reply reply;
        reply.body = std::move(body);
        return reply;
    }

    Reply refused() { return listReply("0"); }

    // The texts of every <userId> element of a small, trusted demo file.
    std::vector<std::string> userIdsIn(const fs::path& file)
    {
        // A file that cannot be opened leaves the contents empty, so it adds no ids and seeding
        // goes on with the rest.
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream contents;
        contents << stream.rdbuf();
        auto text = contents.str();
        std::vector<std::string> ids;
        const std::string open = "<userId>";
        const std::string close = "</userId>";
        // Each search resumes at the close tag just found. An empty element is skipped, and an
        // open tag with no close ends the scan: "<userId>a</userId><userId></userId>" yields only
        // "a".
        for (auto start = text.find(open); start != std::string::npos; start = text.find(open, start)) {
            start += open.size();
            auto end = text.find(close, start);
            if (end == std::string::npos)
                break;
            if (end > start)
                ids.push_back(text.substr(start, end - start));
            start = end;
        }
        return ids;
    }

}

OwnerFilesService::OwnerFilesService(const fs::path& dataDir) { seed(dataDir); }

// Runs only from the constructor, before any handler exists, so m_owners is filled without the
// lock; an id named in several files is kept once by the set.
void OwnerFilesService::seed(const fs::path& dataDir)
{
    auto folder = dataDir / "kvtapp" / "rest" / "crmServiceInfo";
    std::vector<fs::path> files { dataDir / "seed" / "owners.xml" };
    for (auto name : kSignInReplies)
        files.push_back(folder / std::string(name));
    for (auto& file : files) {
        for (auto& id : userIdsIn(file))
            m_owners.insert(id);
    }
}

void OwnerFilesService::install(StandInServer& server)
{
    // The handler runs on the server's threads and asks the server about its uploads; the server
    // outlives its handlers.
    const StandInServer* files = &server;
    server.handle(kPath, [this, files](const RecordedRequest& request) { return uploadOwnerFiles(*files, request); });
}

void OwnerFilesService::addOwner(const std::string& ownerId)
{
    std::lock_guard lock(m_mutex);
    m_owners.insert(ownerId);
}

// The register is asked first, without m_mutex; only then is the seeded and added set checked
// under the lock.
bool OwnerFilesService::isKnownOwner(const std::string& ownerId) const
{
    if (m_register && m_register->isResident(ownerId))
        return true;
    std::lock_guard lock(m_mutex);
    return m_owners.contains(ownerId);
}

std::optional<OwnerFile> OwnerFilesService::file(const std::string& fileId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_files.find(fileId);
    if (found == m_files.end())
        return std::nullopt;
    return found->second;
}

std::vector<OwnerFile> OwnerFilesService::filesOf(const std::string& ownerId) const
{
    std::lock_guard lock(m_mutex);
    std::vector<OwnerFile> owned;
    // m_order and m_files gain a key together and neither loses one, so at() always finds the id.
    for (auto& id : m_order) {
        auto& each = m_files.at(id);
        if (each.ownerId == ownerId)
            owned.push_back(each);
    }
    return owned;
}

Reply OwnerFilesService::uploadOwnerFiles(const StandInServer& server, const RecordedRequest& request)
{
    OwnerFile registered;
    registered.fileId = request.param("fileId").value_or("");
    registered.ownerId = request.param("ownerId").value_or("");
    registered.fileType = request.param("fileType").value_or("");
    registered.fileSize = request.param("fileSize").value_or("");
    registered.fileName = request.param("fileName").value_or("");
    registered.filePath = request.param("filePath").value_or("");

    // Asked before taking the lock: the server answers from its own folder.
    if (!server.hasUpload(registered.fileId))
        return refused();
    // For fileId "42" both filePath and fileName must be exactly "42.jpg".
    auto servedAs = registered.fileId + ".jpg";
    if (registered.filePath != servedAs || registered.fileName != servedAs)
        return refused();

    // isKnownOwner locks m_mutex itself, so it must run before this lock is taken; std::mutex is
    // not recursive.
    if (!isKnownOwner(registered.ownerId))
        return refused();
    std::lock_guard lock(m_mutex);
    auto existing = m_files.find(registered.fileId);
    // The same owner sending a file again replaces its record but keeps its first place in
    // m_order.
    if (existing != m_files.end()) {
        if (existing->second.ownerId != registered.ownerId)
            return refused();
        existing->second = registered;
    } else {
        m_files.emplace(registered.fileId, registered);
        m_order.push_back(registered.fileId);
    }
    return listReply("1", registered.filePath);
}

}
