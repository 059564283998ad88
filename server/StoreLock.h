#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace operatorstub {

// One operator to a store: an advisory lock (flock) on the store's file itself, held while the lock lives. It is the
// file's, however its path is written: a symbolic link is followed to the file it leads to, and two names of one file
// (a hard link) are one store. SQLite's own locks on the file are of another kind and go on working beside it, and
// SQLite closing one of its descriptors of the file leaves it held (a record lock of fcntl's would be dropped). The
// system drops it with the process however the process ends, a kill included, and names the process that holds it,
// so nothing is written anywhere. A store that is not there yet is made, empty as SQLite makes one, so that there is
// a file to hold before anything is written to it.
class StoreLock {
public:
    enum class State { Held, InUse, Failed };

    // Tries once, without waiting; touches nothing of a store that is there.
    static StoreLock take(const std::filesystem::path& store);

    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    // Held, once the file held no longer stands at the store's name (it was set aside): the file that stands there
    // now is held instead, made when missing, before the one set aside is let go. Another operator that finds the
    // name free meanwhile and takes the new file first makes this lock InUse.
    void takeAgain();

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // The store's path, as it was given.
    const std::filesystem::path& file() const { return m_file; }
    // Held: the store was not there and this lock made it (empty).
    bool made() const { return m_made; }
    // InUse: the process that holds it, as the system says.
    std::optional<pid_t> holder() const { return m_holder; }
    // Failed: the system's error (EISDIR for a folder), or 0 when something other than a plain file stands there (see
    // problem()).
    int error() const { return m_error; }
    const std::string& problem() const { return m_problem; }

private:
    StoreLock() = default;
    void release();

    int m_descriptor { -1 };
    std::filesystem::path m_file;
    State m_state { State::Failed };
    bool m_made { false };
    std::optional<pid_t> m_holder;
    int m_error { 0 };
    std::string m_problem;
};

}
