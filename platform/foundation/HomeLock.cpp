#include "platform/foundation/HomeLock.h"

#include "filelock/FileLock.h"
#include "platform/foundation/Log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

    // The process id the holder wrote, if the file holds one whole: the digits and the line's end. A holder cut
    // short by a failed write names nobody rather than another process.
    std::optional<pid_t> writtenHolder(int file)
    {
        char text[32] {};
        auto length = ::pread(file, text, sizeof text - 1, 0);
        if (length <= 0)
            return std::nullopt;
        pid_t pid { 0 };
        auto [end, error] = std::from_chars(text, text + length, pid);
        if (error != std::errc() || end == text || end == text + length || *end != '\n' || pid <= 0)
            return std::nullopt;
        return pid;
    }

    // The holder writes its process id; 0, or the system's error when the id could not be written whole. A holder
    // that could not write itself down is still the holder; the file is then left empty, so that no part of an id
    // (its own, cut short, or an earlier holder's) names a process that does not hold the home.
    int writeHolder(int file)
    {
        auto text = std::to_string(::getpid()) + "\n";
        if (::ftruncate(file, 0) != 0)
            return errno;
        auto written = ::pwrite(file, text.data(), text.size(), 0);
        if (written == static_cast<ssize_t>(text.size()))
            return 0;
        int error = written < 0 ? errno : EFBIG;
        if (::ftruncate(file, 0) != 0)
            Log::warning("cannot empty the home lock after a failed write: " + std::string(std::strerror(errno)));
        return error;
    }

}

HomeLock HomeLock::take(const std::filesystem::path& home, std::optional<int> handedOver)
{
    HomeLock lock;
    auto path = home / fileName;
    // A link is not followed: the lock must be the home's own file, whatever the link points to. A pipe or a device
    // of that name cannot hold the process id; only a plain file is taken.
    auto opened = filelock::openPlain(path, O_RDWR | O_CREAT, filelock::Links::NotFollowed, 0600);
    if (!opened) {
        lock.m_problem = opened.why(fileName);
        return lock;
    }
    lock.m_file = opened.descriptor;
    struct stat status { };
    if (::fstat(lock.m_file, &status) != 0) {
        lock.m_problem = std::strerror(errno);
        ::close(lock.m_file);
        lock.m_file = -1;
        return lock;
    }
    // The descriptor handed over holds the lock when locking it again succeeds where this one's lock was refused.
    auto takenThroughHandedOver = [&]() {
        struct stat handed { };
        if (!handedOver || ::fstat(*handedOver, &handed) != 0 || handed.st_dev != status.st_dev
            || handed.st_ino != status.st_ino || filelock::tryLock(*handedOver) != 0)
            return false;
        ::close(lock.m_file);
        lock.m_file = *handedOver;
        ::fcntl(lock.m_file, F_SETFD, FD_CLOEXEC);
        return true;
    };
    int refused = filelock::tryLock(lock.m_file);
    if (refused == EWOULDBLOCK && takenThroughHandedOver())
        refused = 0;
    if (refused != 0) {
        int error = refused;
        if (error == EWOULDBLOCK) {
            lock.m_state = State::InUse;
            lock.m_holder = writtenHolder(lock.m_file);
        } else {
            lock.m_problem = std::strerror(error);
        }
        ::close(lock.m_file);
        lock.m_file = -1;
        return lock;
    }
    if (int error = writeHolder(lock.m_file)) {
        lock.m_holderError = error;
        Log::warning("cannot write this process into " + path.string() + ": " + std::strerror(error)
            + "; a second app on the home cannot be told which process holds it");
    }
    lock.m_state = State::Held;
    return lock;
}

HomeLock::HomeLock(HomeLock&& other) noexcept
    : m_file(std::exchange(other.m_file, -1))
    , m_state(std::exchange(other.m_state, State::Failed))
    , m_holder(std::exchange(other.m_holder, std::nullopt))
    , m_holderError(std::exchange(other.m_holderError, 0))
    , m_problem(std::move(other.m_problem))
{
}

HomeLock& HomeLock::operator=(HomeLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_file = std::exchange(other.m_file, -1);
        m_state = std::exchange(other.m_state, State::Failed);
        m_holder = std::exchange(other.m_holder, std::nullopt);
        m_holderError = std::exchange(other.m_holderError, 0);
        m_problem = std::move(other.m_problem);
    }
    return *this;
}

HomeLock::~HomeLock() { release(); }

// The file stays: removing it would let a newcomer lock a fresh file while a waiting one locks the old.
void HomeLock::release()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
}

}
