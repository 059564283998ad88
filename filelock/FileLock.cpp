/*
 * Opens a lock's file as a plain file only, takes flock's exclusive lock on it without waiting,
 * and names whoever holds that lock by reading the system's lists under /proc. A descriptor from
 * openPlain is what tryLock locks and what holderOf and stillAt examine. When tryLock is refused,
 * holderOf stats that descriptor, and holderIn matches its device and inode against the lines of
 * /proc/locks. programOf then turns the pid found into a program name. stillAt compares what the
 * path now leads to with the open file, so a rename or replacement can be noticed.
 */
#include "filelock/FileLock.h"

#include "filelock/ListWords.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace filelock {

namespace {

    using listwords::nextWord;
    using listwords::parse;

    // One lock of the list: "<n>: FLOCK ADVISORY WRITE <pid> <major hex>:<minor hex>:<inode> <start> <end>". A
    // process waiting for a lock is listed as "<n>: -> FLOCK …", and holds nothing.
    struct Listed {
        pid_t pid { 0 };
        unsigned major { 0 };
        unsigned minor { 0 };
        ino_t inode { 0 };
    };

    // Skips the "<n>:" word; a waiting lock has "->" as its next word, so it fails the FLOCK
    // check. Example: "1: FLOCK ADVISORY WRITE 412 fd:01:1234 0 EOF" gives pid 412, major 0xfd
    // (253), minor 1 and inode 1234.
    std::optional<Listed> heldWriteLock(std::string_view line)
    {
        nextWord(line);
        if (nextWord(line) != "FLOCK" || nextWord(line) != "ADVISORY" || nextWord(line) != "WRITE")
            return std::nullopt;
        Listed listed;
        auto pid = nextWord(line);
        auto file = nextWord(line);
        auto first = file.find(':');
        // The second colon is sought only after a first; otherwise npos carries through and the
        // line is dropped.
        auto second = first == std::string_view::npos ? first : file.find(':', first + 1);
        // Every part must parse completely, and a pid of zero or below is refused.
        if (second == std::string_view::npos || !parse(pid, listed.pid) || listed.pid <= 0
            || !parse(file.substr(0, first), listed.major, 16)
            || !parse(file.substr(first + 1, second - first - 1), listed.minor, 16)
            || !parse(file.substr(second + 1), listed.inode))
            return std::nullopt;
        return listed;
    }

}

std::string Opened::why(const std::string& shown) const
{
    switch (refusal) {
    case Refusal::Folder:
        return shown + " is a folder";
    case Refusal::Link:
        return shown + " is a symbolic link";
    case Refusal::NotPlainFile:
        return shown + " is not a plain file";
    case Refusal::System:
    case Refusal::None:
        break;
    }
    // A System refusal is told as strerror of the saved errno.
    return std::strerror(error);
}

Opened openPlain(const std::filesystem::path& file, int access, Links links, mode_t mode)
{
    Opened opened;
    const bool create = (access & O_CREAT) != 0;
    // A pipe does not hold the open up; a link is not followed unless told.
    const int flags
        = (access & ~(O_CREAT | O_EXCL)) | O_CLOEXEC | O_NONBLOCK | (links == Links::NotFollowed ? O_NOFOLLOW : 0);
    // O_CREAT and O_EXCL are stripped so this first open never creates. Creating is a separate
    // exclusive try, so made is true only when this very call made the file.
    int descriptor = ::open(file.c_str(), flags);
    if (descriptor < 0 && errno == ENOENT && create) {
        descriptor = ::open(file.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (descriptor >= 0)
            opened.made = true;
        // Made meanwhile, or a link to nothing that is followed: the file is made where it leads, or opened.
        else if (errno == EEXIST)
            descriptor = ::open(file.c_str(), flags | O_CREAT, mode);
    }
    if (descriptor < 0) {
        opened.error = errno;
        opened.refusal = Opened::Refusal::System;
        // The status only sharpens the refusal. When it cannot be read, the refusal stays System
        // with the open's own errno, such as ENOENT.
        std::error_code ignored;
        auto status = links == Links::NotFollowed ? std::filesystem::symlink_status(file, ignored)
                                                  : std::filesystem::status(file, ignored);
        if (std::filesystem::is_symlink(status)) {
            opened.refusal = Opened::Refusal::Link;
            opened.error = ELOOP;
        } else if (std::filesystem::is_directory(status)) {
            opened.refusal = Opened::Refusal::Folder;
            opened.error = EISDIR;
        }
        return opened;
    }
    // A folder opens for reading, and a pipe or a device of that name opens too: only a plain file is taken.
    struct stat status { };
    if (::fstat(descriptor, &status) != 0) {
        opened.error = errno;
        opened.refusal = Opened::Refusal::System;
    } else if (S_ISDIR(status.st_mode)) {
        opened.error = EISDIR;
        opened.refusal = Opened::Refusal::Folder;
    } else if (!S_ISREG(status.st_mode)) {
        opened.error = EINVAL;
        opened.refusal = Opened::Refusal::NotPlainFile;
    }
    // Any refusal closes the descriptor and clears made, so a refused Opened never carries a
    // descriptor.
    if (opened.refusal != Opened::Refusal::None) {
        ::close(descriptor);
        opened.made = false;
        return opened;
    }
    opened.descriptor = descriptor;
    return opened;
}

// Gives errno rather than -1, so the caller can tell EWOULDBLOCK (held elsewhere) from a real
// failure.
int tryLock(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

std::optional<pid_t> holderIn(std::string_view locks, dev_t device, ino_t inode)
{
    std::optional<pid_t> onlyOfInode;
    int ofInode = 0;
    // A lock on the same device and inode is returned at once. Locks on other devices with that
    // inode are only counted. Example: inode 1234 listed on 00:2a and 00:2b, neither matching,
    // counts 2, so nothing is named.
    while (!locks.empty()) {
        auto line = listwords::nextLine(locks);
        auto listed = heldWriteLock(line);
        if (!listed || listed->inode != inode)
            continue;
        if (listed->major == major(device) && listed->minor == minor(device))
            return listed->pid;
        ++ofInode;
        onlyOfInode = listed->pid;
    }
    if (ofInode == 1)
        return onlyOfInode;
    return std::nullopt;
}

std::optional<pid_t> holderOf(int descriptor)
{
    struct stat status { };
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    // An unreadable list reads as empty and so names no holder.
    std::ifstream in("/proc/locks");
    std::string locks { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    return holderIn(locks, status.st_dev, status.st_ino);
}

std::optional<std::string> programOf(pid_t pid)
{
    const auto folder = std::filesystem::path("/proc") / std::to_string(pid);
    std::error_code error;
    // When the link cannot be read, the name is empty and error is set, so the code falls back to
    // comm.
    auto executable = std::filesystem::read_symlink(folder / "exe", error).filename().string();
    // A program whose file was replaced or removed since it started is shown with this after its name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (executable.ends_with(kDeleted))
        executable.resize(executable.size() - kDeleted.size());
    if (!error && !executable.empty())
        return executable;
    std::ifstream in(folder / "comm");
    std::string name;
    if (std::getline(in, name) && !name.empty())
        return name;
    return std::nullopt;
}

bool stillAt(const std::filesystem::path& file, int descriptor)
{
    struct stat named { };
    struct stat opened { };
    // stat follows links. Both device and inode must match, so another file put at the name gives
    // false.
    return ::stat(file.c_str(), &named) == 0 && ::fstat(descriptor, &opened) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
}

}
