#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// One run of a program with its output in files of the folder given: the environment is this process's, with the
// variables given set (or, for nothing, removed). The program is ended when the run is dropped before it exits.
class Program {
public:
    using Environment = std::map<std::string, std::optional<std::string>>;

    // The bound on a run only keeps a hanging program from hanging the suite; a sanitizer build starts slowly.
    static constexpr std::chrono::seconds runBound { 90 };

    // `ownRightsOnly`: file modes bind the program as they bind any user, though the suite runs as root
    // (OwnRightsOnly). `fileSizeLimit`: no file the program writes grows past that many bytes, as under `ulimit -f`;
    // a write past it fails (EFBIG) rather than ending the program, as on a disk without room.
    Program(const std::filesystem::path& folder, std::vector<std::string> arguments, const Environment& environment,
        const std::filesystem::path& path, const std::filesystem::path& workingDirectory = {},
        bool ownRightsOnly = false, std::optional<rlim_t> fileSizeLimit = std::nullopt);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit code once the program ended by itself within the bound.
    std::optional<int> waitForExit(std::chrono::steady_clock::duration bound = runBound);
    bool waitForError(const std::string& text, std::chrono::steady_clock::duration bound = runBound);
    void signal(int number);
    pid_t pid() const { return m_pid; }

    std::string output() const;
    std::string error() const;

private:
    std::filesystem::path m_out;
    std::filesystem::path m_err;
    pid_t m_pid { -1 };
    std::optional<int> m_status;
};

}
