#include "server/StoreLock.h"

#include "filelock/FileLock.h"
#include "filelock/NameLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace operatorstub {

namespace {

    // A file moved away from the name or replaced between its open and its lock is let go for the one at the name:
    // the take is tried again on that one, a few times at most.
    constexpr int kTries = 8;

}

StoreLock StoreLock::take(const std::filesystem::path& store, const std::function<void()>& meanwhile)
{
    StoreLock lock;
    // The store is its file's name: what a link leads to is what is held, opened and set aside.
    lock.m_file = filelock::followLinks(store);
    // The name first: an operator refused here has opened nothing, whatever stands at the name now.
    auto name = filelock::holdName(lock.m_file);
    if (!name) {
        if (name.error == EADDRINUSE) {
            lock.m_state = State::InUse;
            lock.m_holder = name.holder;
        } else {
            lock.m_error = name.error;
            lock.m_problem = std::strerror(name.error);
        }
        return lock;
    }
    lock.m_name = name.descriptor;
    lock.takeFile(meanwhile);
    return lock;
}

void StoreLock::takeFile(const std::function<void()>& meanwhile)
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Read only: the lock needs no more, and a store that may not be written is said to be so by the store
        // itself. A missing one is made with the rights SQLite gives the files it makes.
        auto opened = filelock::openPlain(m_file, O_RDONLY | O_CREAT, filelock::Links::Followed, 0644);
        if (!opened) {
            auto refusal = opened.refusal;
            m_state = State::Failed;
            m_error = refusal == filelock::Opened::Refusal::System || refusal == filelock::Opened::Refusal::Folder
                ? opened.error
                : 0;
            m_problem = opened.why(m_file.string());
            release();
            return;
        }
        if (meanwhile)
            meanwhile();
        int descriptor = opened.descriptor;
        if (int refused = filelock::tryLock(descriptor); refused != 0) {
            if (refused == EWOULDBLOCK) {
                m_state = State::InUse;
                // The holder may have ended meanwhile: then no one is named.
                m_holder = filelock::holderOf(descriptor);
            } else {
                m_state = State::Failed;
                m_error = refused;
                m_problem = std::strerror(refused);
                // A store this take made and cannot hold is taken away again, so that the start leaves things as
                // they were.
                if (opened.made && filelock::stillAt(m_file, descriptor))
                    ::unlink(m_file.c_str());
            }
            ::close(descriptor);
            release();
            return;
        }
        // The file held is the store only while the store's name leads to it: one moved away or removed between the
        // open and the lock, or replaced, is let go for the one at the name.
        if (!filelock::stillAt(m_file, descriptor)) {
            ::close(descriptor);
            continue;
        }
        struct stat status { };
        if (::fstat(descriptor, &status) == 0 && status.st_nlink > 1) {
            m_state = State::OtherNames;
            m_names = status.st_nlink;
            ::close(descriptor);
            release();
            return;
        }
        // The new file is held before the old one is let go.
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = descriptor;
        m_state = State::Held;
        m_made = opened.made;
        return;
    }
    m_state = State::Failed;
    m_problem = "another file stood at its name at every try";
    release();
}

std::string StoreLock::heldBy() const
{
    std::string words = "another process";
    if (!m_holder)
        return words;
    words += " (pid " + std::to_string(*m_holder);
    if (auto program = filelock::programOf(*m_holder))
        words += ", " + *program;
    return words + ")";
}

void StoreLock::takeAgain()
{
    if (held() && filelock::stillAt(m_file, m_descriptor))
        return;
    if (m_name < 0)
        return;
    takeFile({});
}

StoreLock::StoreLock(StoreLock&& other) noexcept
    : m_name(std::exchange(other.m_name, -1))
    , m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_file(std::move(other.m_file))
    , m_state(std::exchange(other.m_state, State::Failed))
    , m_made(std::exchange(other.m_made, false))
    , m_holder(std::exchange(other.m_holder, std::nullopt))
    , m_names(std::exchange(other.m_names, 0))
    , m_error(std::exchange(other.m_error, 0))
    , m_problem(std::move(other.m_problem))
{
}

StoreLock& StoreLock::operator=(StoreLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_name = std::exchange(other.m_name, -1);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_file = std::move(other.m_file);
        m_state = std::exchange(other.m_state, State::Failed);
        m_made = std::exchange(other.m_made, false);
        m_holder = std::exchange(other.m_holder, std::nullopt);
        m_names = std::exchange(other.m_names, 0);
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
    if (m_name >= 0)
        ::close(m_name);
    m_name = -1;
}

}
