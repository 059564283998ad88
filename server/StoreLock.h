#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace operatorstub {

// One operator to a store: a lock (fcntl) on the file "<store>.lock" beside it, held while the lock lives. The
// system drops it with the process however the process ends, a kill included, and says which process holds it,
// so nothing is written into the file. The file stays after the operator: removing it would let a newcomer lock a
// new file while another holds the old one. It is only taken on a plain file of that name, never through a link.
class StoreLock {
public:
    enum class State { Held, InUse, Failed };

    // Tries once, without waiting; touches nothing of the store.
    static StoreLock take(const std::filesystem::path& store);

    StoreLock(StoreLock&& other) noexcept;
    StoreLock& operator=(StoreLock&& other) noexcept;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    const std::filesystem::path& file() const { return m_file; }
    // InUse: the process that holds it, as the system says.
    std::optional<pid_t> holder() const { return m_holder; }
    // Failed: the system's error, or 0 when something other than a plain file stands there (see problem()).
    int error() const { return m_error; }
    const std::string& problem() const { return m_problem; }

private:
    StoreLock() = default;
    void release();

    int m_descriptor { -1 };
    std::filesystem::path m_file;
    State m_state { State::Failed };
    std::optional<pid_t> m_holder;
    int m_error { 0 };
    std::string m_problem;
};

}
