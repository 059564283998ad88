/*
 * Keeps each upload's body in a folder under its validated "fileid", within byte bounds counted in
 * memory under one mutex. `store` checks the name and the per-file bound, has `countFolder` rescan
 * when uploads go to a folder other than the one counted, asks `fits` against those counts plus
 * bytes still being written, and reserves its own bytes. The body is written without the lock;
 * under the lock again the reservation is released, the temporary file is renamed into place, and
 * `forget` drops what the id held before its new size is counted.
 */
#include "server/UploadServlet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace operatorstub {

namespace fs = std::filesystem;

namespace {

    constexpr size_t maximumFileIdLength = 200;

    Reply servletAnswer(int status, std::string body)
    {
        Reply reply;
        reply.status = status;
        reply.contentType = "text/plain;charset=UTF-8";
        reply.body = std::move(body);
        return reply;
    }

    // Writes the contents to a new file in the folder, under a name no upload takes; nothing when it cannot.
    std::optional<fs::path> writeTemporary(const fs::path& folder, const std::string& contents)
    {
        // mkstemp replaces the six X's in place and creates the file exclusively, so `pattern`
        // then holds the real name.
        std::string pattern = (folder / ".upload-XXXXXX").string();
        int descriptor = mkstemp(pattern.data());
        if (descriptor < 0)
            return std::nullopt;
        size_t written = 0;
        while (written < contents.size()) {
            auto count = ::write(descriptor, contents.data() + written, contents.size() - written);
            // A write cut short by a signal is retried; a zero count or any other error ends the
            // loop with `written` short.
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            written += static_cast<size_t>(count);
        }
        bool closed = ::close(descriptor) == 0;
        // A short write or a failed close removes the partial file, so no temporary is left
        // behind.
        if (written != contents.size() || !closed) {
            std::error_code ignored;
            fs::remove(pattern, ignored);
            return std::nullopt;
        }
        return fs::path(pattern);
    }

}

bool UploadServlet::validFileId(const std::string& fileId)
{
    // Only letters, digits, '.', '_' and '-' pass, and "." and ".." are refused, so a file id
    // holds no separator and names an entry directly inside the folder.
    if (fileId.empty() || fileId.size() > maximumFileIdLength || fileId == "." || fileId == "..")
        return false;
    return std::all_of(fileId.begin(), fileId.end(),
        [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

void UploadServlet::setBounds(Bounds bounds)
{
    std::lock_guard lock(m_mutex);
    m_bounds = bounds;
}

Reply UploadServlet::store(const RecordedRequest& request, const fs::path& folder)
{
    auto fileId = request.header("fileid").value_or("");
    if (!validFileId(fileId))
        return servletAnswer(400, "bad fileid\n");
    std::error_code error;
    fs::create_directories(folder, error);
    if (folder.empty() || error)
        return servletAnswer(500, "cannot store the file\n");
    const auto& address = request.remoteAddress;
    const size_t bytes = request.body.size();
    {
        std::lock_guard lock(m_mutex);
        if (bytes > m_bounds.perFile)
            return servletAnswer(413, "the file is too large\n");
        countFolder(folder);
        if (!fits(address, fileId, bytes))
            return servletAnswer(507, "no room for the file\n");
        // Taken from the bounds while it is written, so that uploads at once cannot pass them together.
        m_underWay += bytes;
        m_underWayByAddress[address] += bytes;
    }
    // Written next to its final name and renamed, so that a picture is never served half written.
    auto written = writeTemporary(folder, request.body);
    std::lock_guard lock(m_mutex);
    m_underWay -= bytes;
    // Address entries are erased at zero, so the map holds only addresses with bytes under way.
    if ((m_underWayByAddress[address] -= bytes) == 0)
        m_underWayByAddress.erase(address);
    if (written)
        fs::rename(*written, folder / fileId, error);
    if (!written || error) {
        if (written)
            fs::remove(*written, error);
        return servletAnswer(500, "cannot store the file\n");
    }
    // If another upload moved the counts to a different folder while this one was written, this
    // file is not counted here; the next upload to this folder rescans it.
    if (folder == m_folder) {
        forget(fileId);
        m_files[fileId] = Kept { address, bytes };
        m_byAddress[address] += bytes;
        m_inAll += bytes;
    }
    return servletAnswer(200, "1");
}

void UploadServlet::countFolder(const fs::path& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_files.clear();
    m_byAddress.clear();
    m_inAll = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator each(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && each != end; each.increment(error)) {
        std::error_code ignored;
        if (!each->is_regular_file(ignored))
            continue;
        auto bytes = static_cast<size_t>(each->file_size(ignored));
        // Keys are paths relative to the folder with '/' separators; files in subfolders add to
        // the total, but no valid file id can match them.
        m_files[fs::relative(each->path(), folder, ignored).generic_string()] = Kept { std::nullopt, bytes };
        m_inAll += bytes;
    }
}

bool UploadServlet::fits(const std::string& address, const std::string& fileId, size_t bytes) const
{
    // With the default bounds, 250 MiB kept, nothing under way and an 8 MiB upload replacing a 4
    // MiB file give 258 <= 256 + 4, so it fits; the per-address side credits replaced bytes only
    // when the same address stored them, never for files found by the scan.
    size_t replaced { 0 }, ownReplaced { 0 };
    if (auto kept = m_files.find(fileId); kept != m_files.end()) {
        replaced = kept->second.bytes;
        if (kept->second.address == address)
            ownReplaced = replaced;
    }
    auto held = [](const std::map<std::string, size_t>& counts, const std::string& key) {
        auto found = counts.find(key);
        return found == counts.end() ? size_t { 0 } : found->second;
    };
    // Each side is a sum of counts far below the range of size_t.
    return m_inAll + m_underWay + bytes <= m_bounds.inAll + replaced
        && held(m_byAddress, address) + held(m_underWayByAddress, address) + bytes <= m_bounds.perAddress + ownReplaced;
}

void UploadServlet::forget(const std::string& fileId)
{
    auto kept = m_files.find(fileId);
    if (kept == m_files.end())
        return;
    // A file found by the scan has no address, so it leaves only the folder total.
    m_inAll -= kept->second.bytes;
    if (kept->second.address) {
        auto found = m_byAddress.find(*kept->second.address);
        if (found != m_byAddress.end() && (found->second -= kept->second.bytes) == 0)
            m_byAddress.erase(found);
    }
    m_files.erase(kept);
}

}
