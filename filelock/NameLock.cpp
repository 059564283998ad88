#include "filelock/NameLock.h"

#include "filelock/ListWords.h"

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace filelock {

namespace fs = std::filesystem;

namespace {

    // As many links as the system itself follows in one path.
    constexpr int kMostLinks = 40;

    // "brellisk-name/<device>/<inode>/<name's hash>": of one length whatever the name, well within the room of a
    // socket's address. Two names of one folder with one hash (FNV-1a, 64 bits) would only refuse each other.
    std::string keyOf(dev_t device, ino_t inode, const std::string& name)
    {
        uint64_t hash = 14695981039346656037ULL;
        for (unsigned char c : name) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
        char key[80];
        std::snprintf(key, sizeof key, "brellisk-name/%" PRIx64 "/%" PRIx64 "/%016" PRIx64,
            static_cast<uint64_t>(device), static_cast<uint64_t>(inode), hash);
        return key;
    }

    // The process with a descriptor of the socket of that inode, the first listed; one that ended meanwhile, or whose
    // descriptors this process may not see, is passed over.
    std::optional<pid_t> processWithSocket(ino_t inode)
    {
        const auto wanted = "socket:[" + std::to_string(inode) + "]";
        DIR* processes = ::opendir("/proc");
        if (!processes)
            return std::nullopt;
        std::optional<pid_t> found;
        while (!found) {
            auto* process = ::readdir(processes);
            if (!process)
                break;
            pid_t pid { 0 };
            if (!listwords::parse(std::string_view(process->d_name), pid))
                continue;
            auto folder = "/proc/" + std::string(process->d_name) + "/fd";
            DIR* descriptors = ::opendir(folder.c_str());
            if (!descriptors)
                continue;
            while (auto* descriptor = ::readdir(descriptors)) {
                char target[64];
                auto link = folder + "/" + descriptor->d_name;
                auto length = ::readlink(link.c_str(), target, sizeof target);
                if (length > 0 && std::string_view(target, static_cast<size_t>(length)) == wanted) {
                    found = pid;
                    break;
                }
            }
            ::closedir(descriptors);
        }
        ::closedir(processes);
        return found;
    }

}

fs::path followLinks(const fs::path& file)
{
    std::error_code error;
    auto at = fs::absolute(file, error);
    if (error)
        return file;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status { };
        if (::lstat(at.c_str(), &status) != 0) {
            if (errno != ENOENT || !at.has_filename())
                return file;
            auto folder = fs::canonical(at.parent_path(), error);
            return error ? file : folder / at.filename();
        }
        if (!S_ISLNK(status.st_mode)) {
            auto real = fs::canonical(at, error);
            return error ? file : real;
        }
        auto target = fs::read_symlink(at, error);
        if (error)
            return file;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return file;
}

NameHeld holdName(const fs::path& file)
{
    NameHeld held;
    auto folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0) {
        held.error = errno;
        return held;
    }
    auto key = keyOf(status.st_dev, status.st_ino, file.filename().string());
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        held.error = errno;
        return held;
    }
    // An abstract name: a first byte of zero, then the key, its length given by the address's.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        held.error = errno;
        ::close(descriptor);
        if (held.error == EADDRINUSE) {
            std::ifstream in("/proc/net/unix");
            std::string sockets { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
            if (auto inode = socketIn(sockets, key))
                held.holder = processWithSocket(*inode);
        }
        return held;
    }
    held.descriptor = descriptor;
    return held;
}

std::optional<ino_t> socketIn(std::string_view sockets, std::string_view name)
{
    // "<slot>: <references> <protocol> <flags> <type> <state> <inode> <path>", the path as the rest of the line.
    while (!sockets.empty()) {
        auto line = listwords::nextLine(sockets);
        for (int word = 0; word < 6; ++word)
            listwords::nextWord(line);
        auto inodeWord = listwords::nextWord(line);
        ino_t inode { 0 };
        if (line.size() == name.size() + 2 && line.starts_with(" @") && line.substr(2) == name
            && listwords::parse(inodeWord, inode))
            return inode;
    }
    return std::nullopt;
}

}
