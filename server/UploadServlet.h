#pragma once

#include "server/StandInServer.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace operatorstub {

// The file server's upload servlet: keeps each upload's body under its "fileid" header in the upload folder, and
// answers the text "1". Anyone may upload, without signing in, so what it keeps is bounded: one file, what one
// client address has stored (less what it replaced of its own), and the files of the folder in all, those kept
// before this server started among them. An upload past a bound writes nothing and is answered with the servlet's
// failure (413 for a file too large, 507 past an address's or the folder's bytes), which the app takes as an
// upload that failed.
class UploadServlet {
public:
    // Far above what the app uploads, one photo of a few megabytes at a time.
    struct Bounds {
        size_t perFile { 8 * 1024 * 1024 };
        size_t perAddress { 64 * 1024 * 1024 };
        size_t inAll { 256 * 1024 * 1024 };
    };

    static bool validFileId(const std::string& fileId);

    void setBounds(Bounds bounds);
    // Stores the upload in the folder (made when missing).
    Reply store(const RecordedRequest& request, const std::filesystem::path& folder);

private:
    struct Kept {
        std::optional<std::string> address; // none for a file kept before this server started
        size_t bytes { 0 };
    };

    // Counts the files in the folder, once for each folder uploads go to.
    void countFolder(const std::filesystem::path& folder);
    // Whether the bytes fit the bounds, for an upload from the address replacing what the file id holds.
    bool fits(const std::string& address, const std::string& fileId, size_t bytes) const;
    void forget(const std::string& fileId);

    std::mutex m_mutex;
    Bounds m_bounds;
    std::filesystem::path m_folder; // the folder the counts are of
    std::map<std::string, Kept> m_files; // by file id
    std::map<std::string, size_t> m_byAddress; // bytes kept from each address
    size_t m_inAll { 0 }; // bytes of the files in the folder
    size_t m_underWay { 0 }; // bytes of uploads being written, taken from the bounds until they are kept
    std::map<std::string, size_t> m_underWayByAddress;
};

}
