/*
 * Applies the kept-file rules with plain POSIX calls. stateOf only looks, with lstat, and never
 * opens. read opens without following a link or waiting, checks with fstat what it opened before
 * reading a byte, and reads in fixed chunks up to the bound. read calls stateOf only to tell a
 * vanished name from something else standing there. moveAside leaves the renaming to the aside
 * module and turns its result into a log line and a path.
 */
#include "platform/foundation/KeptFile.h"

#include "aside/SetAside.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation::KeptFile {

State stateOf(const std::filesystem::path& path)
{
    // A link is never followed: whatever it leads to (another home's file, a device, nothing) is not the app's file.
    struct stat status { };
    // lstat describes the link itself, so a link to a regular file is NotAFile.
    if (::lstat(path.c_str(), &status) == 0)
        return S_ISREG(status.st_mode) ? State::Regular : State::NotAFile;
    // Any lstat failure, not only a missing name, is told as Absent.
    return State::Absent;
}

Bytes read(const std::filesystem::path& path, size_t maxBytes)
{
    Bytes result;
    // O_NONBLOCK keeps a pipe from stalling the open; O_NOFOLLOW refuses a link, with ELOOP.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        result.error = errno;
        // The name is gone, so stateOf looks again: something standing there that is not a regular
        // file is NotAFile, not Absent. Other errors keep the default Failed, with errno kept.
        if (errno == ENOENT)
            result.kind = stateOf(path) == State::NotAFile ? Bytes::Kind::NotAFile : Bytes::Kind::Absent;
        else if (errno == ENXIO || errno == ELOOP)
            result.kind = Bytes::Kind::NotAFile;
        return result;
    }
    // errno is taken before close, which may change it, and any bytes read so far are dropped.
    auto fail = [&] {
        result.error = errno;
        ::close(fd);
        result.bytes.clear();
        result.kind = Bytes::Kind::Failed;
        return result;
    };
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return fail();
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    // A pipe, device or socket is closed unread, with error left 0. With maxBytes 10000, a
    // 20000-byte file is TooLarge before any read.
    if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_size) > maxBytes) {
        ::close(fd);
        result.kind = S_ISREG(status.st_mode) ? Bytes::Kind::TooLarge : Bytes::Kind::NotAFile;
        return result;
    }
    char buffer[16384];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read broken by a signal is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail();
        if (n == 0)
            break;
        result.bytes.append(buffer, static_cast<size_t>(n));
        // A file that grows while it is read is read no further than the bound either.
        if (result.bytes.size() > maxBytes) {
            ::close(fd);
            // Say stat gave 10000 with maxBytes 10000 but the file has grown to 12000: the first
            // chunk brings 12000 bytes, so the result is TooLarge.
            result.bytes.clear();
            result.kind = Bytes::Kind::TooLarge;
            return result;
        }
    }
    ::close(fd);
    result.kind = Bytes::Kind::Read;
    return result;
}

std::optional<std::filesystem::path> moveAside(
    const std::filesystem::path& path, const std::vector<std::string>& companions)
{
    // The new name is the damaged name for the current clock, and the companions are passed on to
    // follow it.
    auto moved = aside::moveAside(path, aside::damagedName(path, Clock::now()), companions);
    // A failure that names a companion means that this companion could not follow the file to its
    // new name.
    if (!moved && !moved.companion.empty()) {
        std::string stands;
        // What had moved and could not be put back is told where it stands now.
        if (moved.fileStaysAside) {
            // When even the file could not come back, the message names where it and each
            // companion left aside are kept.
            stands = "; it cannot be put back (" + std::string(std::strerror(moved.backError)) + ") and is kept as "
                + moved.name.string();
            for (auto& suffix : moved.companionsStayAside)
                stands += ", its " + path.string() + suffix + " as " + moved.name.string() + suffix;
        } else {
            for (auto& suffix : moved.companionsStayAside)
                stands += "; its " + path.string() + suffix + " cannot be put back (" + std::strerror(moved.backError)
                    + ") and is kept as " + moved.name.string() + suffix;
        }
        // With path cart.db and companion -wal, this reads "cannot move the damaged cart.db aside:
        // its cart.db-wal cannot follow it to" the new name plus -wal, then the error.
        Log::error("cannot move the damaged " + path.string() + " aside: its " + path.string() + moved.companion
            + " cannot follow it to " + moved.name.string() + moved.companion + ": " + std::strerror(moved.error)
            + stands);
        return std::nullopt;
    }
    if (!moved) {
        // A failure that names no companion is logged with the new name and errno alone.
        Log::error("cannot move the damaged " + path.string() + " aside as " + moved.name.string() + ": "
            + std::strerror(moved.error));
        return std::nullopt;
    }
    Log::warning("the damaged " + path.string() + " is kept as " + moved.name.string());
    // On success a warning tells where the file now stands, and that path is returned.
    return moved.name;
}

}
