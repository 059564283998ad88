#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace foundation {

// One app to a home at a time: an advisory lock (flock) on the file "brellisk.lock" in the home, held while
// the lock lives. The system drops it with the process however the process ends, so a crashed app leaves
// its home free. The holder writes its process id into the file, so that the one refused can name it.
// The lock is only ever taken on a plain file of that name: a folder, a symbolic link or anything else standing
// there fails the take, and the caller is not to run unlocked.
class HomeLock {
public:
    enum class State { Held, InUse, Failed };

    static constexpr const char* fileName { "brellisk.lock" };

    // Tries once, without waiting. `handedOver`: a descriptor of the home's lock file that the program which started
    // this one holds the lock through and left open in it (scripts/run.sh does, from its check of the home on), so
    // that the home is never free between the two: the lock is then taken through it, and kept from programs this
    // one starts. Another descriptor, or one of another file, is not used.
    static HomeLock take(const std::filesystem::path& home, std::optional<int> handedOver = std::nullopt);

    HomeLock(HomeLock&& other) noexcept;
    HomeLock& operator=(HomeLock&& other) noexcept;
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;
    ~HomeLock();

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // InUse: the process that holds the home, when it has written itself down yet.
    std::optional<pid_t> holder() const { return m_holder; }
    // Failed: why the lock could not be tried.
    const std::string& problem() const { return m_problem; }
    // Held: 0 when the process id was written whole, else the system's error (the file is then left empty).
    int holderError() const { return m_holderError; }

private:
    HomeLock() = default;
    void release();

    int m_file { -1 };
    State m_state { State::Failed };
    std::optional<pid_t> m_holder;
    int m_holderError { 0 };
    std::string m_problem;
};

}
