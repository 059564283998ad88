#include "server/StoreLock.h"

#include "filelock/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace operatorstub {

namespace {

    // A file set aside under the lock, or a new store made empty and removed again by an operator that could not
    // use it, is let go for the one at its name: the take is tried again on that one, a few times at most.
    constexpr int kTries = 8;

}

StoreLock StoreLock::take(const std::filesystem::path& store)
{
    StoreLock lock;
    lock.m_file = store;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Read only: the lock needs no more, and a store that may not be written is said to be so by the store
        // itself. A missing one is made with the rights SQLite gives the files it makes.
        auto opened = filelock::openPlain(store, O_RDONLY | O_CREAT, filelock::Links::Followed, 0644);
        if (!opened) {
            auto refusal = opened.refusal;
            lock.m_error = refusal == filelock::Opened::Refusal::System || refusal == filelock::Opened::Refusal::Folder
                ? opened.error
                : 0;
            lock.m_problem = opened.why(store.string());
            return lock;
        }
        lock.m_descriptor = opened.descriptor;
        if (int refused = filelock::tryLock(lock.m_descriptor); refused != 0) {
            if (refused == EWOULDBLOCK) {
                lock.m_state = State::InUse;
                // The holder may have ended meanwhile: then no one is named.
                lock.m_holder = filelock::holderOf(lock.m_descriptor);
            } else {
                lock.m_error = refused;
                lock.m_problem = std::strerror(refused);
            }
            lock.release();
            return lock;
        }
        // The file held is the store only while the store's name leads to it: one set aside or removed between the
        // open and the lock was let go by its holder for another.
        if (filelock::stillAt(store, lock.m_descriptor)) {
            lock.m_state = State::Held;
            lock.m_made = opened.made;
            return lock;
        }
        lock.release();
    }
    lock.m_problem = "another file stood at its name at every try";
    return lock;
}

void StoreLock::takeAgain()
{
    if (held() && filelock::stillAt(m_file, m_descriptor))
        return;
    // The new file is held before the old one is let go, so that no other operator holds the store meanwhile.
    *this = take(m_file);
}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_file(std::move(other.m_file))
    , m_state(std::exchange(other.m_state, State::Failed))
    , m_made(std::exchange(other.m_made, false))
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
        m_made = std::exchange(other.m_made, false);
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
