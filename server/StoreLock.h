#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace operatorstub {

// One operator to a store: the store's name and its file are both held while the lock lives, and the system lets
// both go with the process however it ends, a kill included, and names the process that holds them, so nothing is
// written anywhere.
//
// A symbolic link is followed to the file it leads to before anything else, so that the store is its file's name:
// the store is opened, set aside and made again there, and the link is left as it is. The name (the folder the file
// stands in, and the name in it) is held as a name (filelock/NameLock), whatever stands at it: a second operator on
// it is refused once the file held was moved away, or another put in its place. The file is held by an advisory lock
// (flock) on itself, so that an operator on another name of it is refused too; SQLite's own locks on the file are of
// another kind and go on working beside it, and SQLite closing one of its descriptors of the file leaves it held (a
// record lock of fcntl's would be dropped). A file with another name (a second link) is not taken at all: SQLite
// keeps a store's log beside the name it opens the store by, so one store would keep a log under each name. A store
// that is not there yet is made, empty as SQLite makes one, so that there is a file to hold before anything is
// written to it.
class StoreLock {
public:
    enum class State { Held, InUse, OtherNames, Failed };

    // Tries once, without waiting; touches nothing of a store that is there. `meanwhile`, when given, is called between
    // the file's open and its lock, as another process could act there.
    static StoreLock take(const std::filesystem::path& store, const std::function<void()>& meanwhile = {});

    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    // Held, once the file held no longer stands at the store's name (it was set aside): the file that stands there
    // now is held instead, made when missing, before the one set aside is let go. The name stays held throughout, so
    // that no other operator on it takes the new file meanwhile.
    void takeAgain();

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // The store's file, its links followed: where it is opened, set aside and made again.
    const std::filesystem::path& file() const { return m_file; }
    // Held: the store was not there and this lock made it (empty).
    bool made() const { return m_made; }
    // InUse: the process that holds it (its name or its file), as the system says.
    std::optional<pid_t> holder() const { return m_holder; }
    // InUse: who holds it, in words: "another process", with its id and the program it runs where the system names
    // them ("another process (pid 812, brellisk-operator)"). Any process may hold a store's name or its file, so the
    // holder is not called an operator.
    std::string heldBy() const;
    // OtherNames: how many names the file has.
    nlink_t names() const { return m_names; }
    // Failed: the system's error (EISDIR for a folder), or 0 when something other than a plain file stands there (see
    // problem()).
    int error() const { return m_error; }
    const std::string& problem() const { return m_problem; }

private:
    StoreLock() = default;
    void takeFile(const std::function<void()>& meanwhile);
    void release();

    int m_name { -1 };
    int m_descriptor { -1 };
    std::filesystem::path m_file;
    State m_state { State::Failed };
    bool m_made { false };
    std::optional<pid_t> m_holder;
    nlink_t m_names { 0 };
    int m_error { 0 };
    std::string m_problem;
};

}
