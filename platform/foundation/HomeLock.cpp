#include "platform/foundation/HomeLock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

    // The process id the holder wrote, if the file holds one.
    std::optional<pid_t> writtenHolder(int file)
    {
        char text[32] {};
        auto length = ::pread(file, text, sizeof text - 1, 0);
        if (length <= 0)
            return std::nullopt;
        pid_t pid { 0 };
        auto [end, error] = std::from_chars(text, text + length, pid);
        if (error != std::errc() || end == text || pid <= 0)
            return std::nullopt;
        return pid;
    }

    // Best effort: a holder that could not write itself down is still the holder.
    bool writeHolder(int file)
    {
        auto text = std::to_string(::getpid()) + "\n";
        return ::ftruncate(file, 0) == 0
            && ::pwrite(file, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }

}

HomeLock HomeLock::take(const std::filesystem::path& home)
{
    HomeLock lock;
    auto path = home / fileName;
    // Close-on-exec: a program the app starts must not keep the home locked after the app has ended.
    lock.m_file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock.m_file < 0) {
        lock.m_problem = std::strerror(errno);
        return lock;
    }
    if (::flock(lock.m_file, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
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
    writeHolder(lock.m_file);
    lock.m_state = State::Held;
    return lock;
}

HomeLock::HomeLock(HomeLock&& other) noexcept
    : m_file(std::exchange(other.m_file, -1))
    , m_state(std::exchange(other.m_state, State::Failed))
    , m_holder(std::exchange(other.m_holder, std::nullopt))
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
