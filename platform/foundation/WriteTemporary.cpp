/*
 * Makes, fills, recognises and clears the hidden temporaries that writers fill before renaming
 * them into place. make builds the name from the kept file's name, kMark and six X's that mkostemp
 * replaces; isNameOf checks that same shape in reverse; removeLeftovers scans a folder with
 * isNameOf and unlinks only the regular files it accepts. writeAll loops a write call until every
 * byte is out.
 */
#include "platform/foundation/WriteTemporary.h"

#include "platform/foundation/KeptFile.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace foundation::WriteTemporary {

namespace {

    // ".<kept name>" + kMark + six characters of kAlphabet, as mkstemp puts them in place of the X's.
    constexpr std::string_view kMark { ".brellisk-write." };
    // mkostemp replaces a run of exactly six X's at the template's end, so this count is both how
    // many X's make appends and how many characters isNameOf takes off the end.
    constexpr size_t kChosenLength = 6;
    constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}

int make(const std::filesystem::path& file, std::filesystem::path& made)
{
    // For "/home/a/defaults.json" the pattern is "/home/a/.defaults.json" + kMark + "XXXXXX", in
    // the kept file's own folder so the later rename stays within one file system.
    auto name = "." + file.filename().string() + std::string(kMark) + std::string(kChosenLength, 'X');
    std::string pattern = (file.parent_path() / name).string();
    // mkostemp rewrites the X's inside pattern, so afterwards pattern holds the real path;
    // O_CLOEXEC keeps the descriptor out of any program started by exec.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        made = pattern;
    return fd;
}

bool writeAll(int fd, std::string_view bytes, WriteCall write)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends the loop with false, since retrying it would spin forever
        // without progress.
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool isNameOf(std::string_view name, const std::function<bool(std::string_view kept)>& kept)
{
    // The shortest accepted name is 24 characters: the leading dot, one character of kept name,
    // the 16 of kMark and the six chosen ones.
    if (name.size() < 1 + 1 + kMark.size() + kChosenLength || name.front() != '.')
        return false;
    auto chosen = name.substr(name.size() - kChosenLength);
    // For ".x.brellisk-write.Ab12cd", chosen is "Ab12cd" and rest is "x.brellisk-write.", which
    // leaves "x" as the kept name.
    auto rest = name.substr(1, name.size() - 1 - kChosenLength);
    if (!rest.ends_with(kMark) || !std::all_of(chosen.begin(), chosen.end(), [](char c) {
            return kAlphabet.find(c) != std::string_view::npos;
        }))
        return false;
    return kept(rest.substr(0, rest.size() - kMark.size()));
}

bool isName(std::string_view name)
{
    return isNameOf(name, [](std::string_view kept) { return !kept.empty(); });
}

size_t removeLeftovers(const std::filesystem::path& folder, const std::function<bool(std::string_view kept)>& kept)
{
    size_t removed = 0;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        // A missing folder holds no leftovers, so only other errors are worth a warning.
        if (error != std::errc::no_such_file_or_directory)
            Log::warning("cannot look for leftover temporary files in " + folder.string() + ": " + error.message());
        return 0;
    }
    // The error_code overloads never throw; the loop stops at the first failed step, and that
    // error is logged after it.
    for (auto end = std::filesystem::directory_iterator(); !error && entries != end; entries.increment(error)) {
        if (!isNameOf(entries->path().filename().string(), kept))
            continue;
        // Only a plain file is the writer's: a folder or a link of that name is someone else's, wherever it leads.
        if (KeptFile::stateOf(entries->path()) != KeptFile::State::Regular)
            continue;
        if (::unlink(entries->path().c_str()) == 0) {
            ++removed;
            Log::info("removed " + entries->path().string() + ", left by a write that did not end");
        } else if (errno != ENOENT) {
            Log::warning(
                "cannot remove the leftover temporary file " + entries->path().string() + ": " + std::strerror(errno));
        }
    }
    if (error)
        Log::warning("cannot look for leftover temporary files in " + folder.string() + ": " + error.message());
    return removed;
}

size_t removeLeftovers(const std::filesystem::path& file)
{
    auto name = file.filename().string();
    auto folder = file.parent_path();
    // A bare name such as "defaults.json" has an empty parent path, which cannot be iterated, so
    // the current folder is scanned instead.
    return removeLeftovers(
        folder.empty() ? "." : folder, [&name](std::string_view candidate) { return candidate == name; });
}

}
