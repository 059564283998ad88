#pragma once

#include "tests/support/Program.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One start of the brellisk-operator program on the demo data, keeping its store in the file given, on a port of
// its own; its console goes to files in a folder of this start's own (never on the disk under test).
class OperatorProgram {
public:
    struct Options {
        std::filesystem::path program;
        std::filesystem::path demoData;
        std::filesystem::path store;
        std::filesystem::path uploads;
        Program::Environment environment;
        // File modes bind it as they bind any user (OwnRightsOnly).
        bool ownRightsOnly { false };
        int port { 0 };
        // No file it writes grows past this many bytes (Program).
        std::optional<rlim_t> fileSizeLimit;
    };

    OperatorProgram(const std::filesystem::path& folder, const Options& options)
    {
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments { "--port", std::to_string(options.port), "--data",
            options.demoData.string(), "--store", options.store.string() };
        if (!options.uploads.empty())
            arguments.insert(arguments.end(), { "--uploads", options.uploads.string() });
        m_program = std::make_unique<Program>(folder, std::move(arguments), options.environment, options.program,
            std::filesystem::path(), options.ownRightsOnly, options.fileSizeLimit);
    }

    // The address it listens on once it does; nothing when it ends first or does not listen within the bound.
    std::optional<std::string> baseURL(std::chrono::steady_clock::duration bound = Program::runBound)
    {
        const std::string marker = "listening on ";
        auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            auto text = m_program->output();
            if (auto at = text.find(marker); at != std::string::npos) {
                auto line = text.substr(at + marker.size());
                if (auto eol = line.find('\n'); eol != std::string::npos)
                    return line.substr(0, eol);
            }
            // Waits a moment for it to end.
            if (m_program->waitForExit(std::chrono::milliseconds(1)))
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Stops it as the demo's Ctrl+C does; its exit status.
    std::optional<int> stop()
    {
        m_program->signal(SIGTERM);
        return m_program->waitForExit();
    }

    // Ends it at once, as a power cut of the process would: nothing of its own runs.
    void kill()
    {
        m_program->signal(SIGKILL);
        m_program->waitForExit();
    }

    std::optional<int> waitForExit() { return m_program->waitForExit(); }
    pid_t pid() const { return m_program->pid(); }
    std::string console() const { return m_program->output() + m_program->error(); }

private:
    std::unique_ptr<Program> m_program;
};

}
