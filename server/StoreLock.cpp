#include "server/StoreLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace operatorstub {

namespace {

    struct flock wholeFile(short type)
    {
        struct flock range { };
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 0;
        return range;
    }

}

StoreLock StoreLock::take(const std::filesystem::path& store)
{
    StoreLock lock;
    lock.m_file = store.string() + ".lock";
    // Close-on-exec, so that no program this one starts holds the store after it; a link is not followed and a pipe
    // does not hold the start up.
    lock.m_descriptor = ::open(lock.m_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (lock.m_descriptor < 0) {
        lock.m_error = errno;
        std::error_code ignored;
        auto status = std::filesystem::symlink_status(lock.m_file, ignored);
        if (std::filesystem::is_symlink(status)) {
            lock.m_error = 0;
            lock.m_problem = lock.m_file.string() + " is a symbolic link";
        } else if (std::filesystem::is_directory(status)) {
            lock.m_error = 0;
            lock.m_problem = lock.m_file.string() + " is a folder";
        } else {
            lock.m_problem = std::strerror(lock.m_error);
        }
        return lock;
    }
    struct stat status { };
    if (::fstat(lock.m_descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        lock.m_problem = lock.m_file.string() + " is not a plain file";
        lock.release();
        return lock;
    }
    auto range = wholeFile(F_WRLCK);
    if (::fcntl(lock.m_descriptor, F_SETLK, &range) != 0) {
        lock.m_error = errno;
        if (lock.m_error == EAGAIN || lock.m_error == EACCES) {
            lock.m_state = State::InUse;
            lock.m_error = 0;
            // The holder may have ended meanwhile: then no one is named.
            auto asked = wholeFile(F_WRLCK);
            if (::fcntl(lock.m_descriptor, F_GETLK, &asked) == 0 && asked.l_type != F_UNLCK && asked.l_pid > 0)
                lock.m_holder = asked.l_pid;
        } else {
            lock.m_problem = std::strerror(lock.m_error);
        }
        lock.release();
        return lock;
    }
    lock.m_state = State::Held;
    return lock;
}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_file(std::move(other.m_file))
    , m_state(std::exchange(other.m_state, State::Failed))
    , m_holder(std::exchange(other.m_holder, std::nullopt))
    , m_error(std::exchange(other.m_error, 0))
    , m_problem(std::move(other.m_problem))
{
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_file = std::move(other.m_file);
        m_state = std::exchange(other.m_state, State::Failed);
        m_holder = std::exchange(other.m_holder, std::nullopt);
        m_error = std::exchange(other.m_error, 0);
        m_problem = std::move(other.m_problem);
    }
    return *this;
}

StoreLock::~StoreLock() { release(); }

void StoreLock::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

}
