/*
 * Starts a program as a forked child whose standard output and error go to files, with an
 * environment built from this process's own plus the changes given, and optionally with
 * file-overriding rights dropped and a file size limit set. The parent checks on the child with
 * non-blocking waitpid and keeps the raw status in m_status, so later waits and the destructor
 * know it was already reaped. output() and error() reread the files on each call, so they show
 * whatever the child has written so far.
 */
#include "tests/support/Program.h"

#include "tests/support/OwnRightsOnly.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

    // An unopenable file gives an empty string, because both iterators are then at end.
    std::string fileText(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

}

Program::Program(const std::filesystem::path& folder, std::vector<std::string> arguments,
    const Environment& environment, const std::filesystem::path& path, const std::filesystem::path& workingDirectory,
    bool ownRightsOnly, std::optional<rlim_t> fileSizeLimit)
    : m_out(folder / "stdout.txt")
    , m_err(folder / "stderr.txt")
{
    // The map keeps one value per name and sorts names; a given name with no value erases the
    // inherited one, e.g. {"HOME", nullopt} leaves HOME unset.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (auto& [name, value] : environment) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> environmentText;
    for (auto& [name, value] : variables)
        environmentText.push_back(name + "=" + value);
    // execve runs argv[0] as the file itself, with no PATH search, so the path must name the
    // program's file.
    arguments.insert(arguments.begin(), path.string());

    // Everything the child needs is made before it is forked.
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& variable : environmentText)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string directory = workingDirectory.string();
    // O_CLOEXEC keeps these descriptors out of the program; the dup2 copies onto 1 and 2 lack that
    // flag and stay open.
    int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // The child exits with 126 when its setup fails and 127 when exec fails, and waitForExit
        // reports those codes.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0)
            ::_exit(126);
        if (ownRightsOnly)
            OwnRightsOnly::forGood();
        // Both kept across the exec: the limit, and the signal ignored, which would otherwise end the program at
        // the first write past it.
        if (fileSizeLimit) {
            struct sigaction ignore { };
            ignore.sa_handler = SIG_IGN;
            rlimit limit { *fileSizeLimit, *fileSizeLimit };
            if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
}

Program::~Program()
{
    // A child already reaped is not signalled again, since its pid may have been given to another
    // process.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

std::optional<int> Program::waitForExit(std::chrono::steady_clock::duration bound)
{
    auto end = std::chrono::steady_clock::now() + bound;
    while (!m_status && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal has a status but no exit code, so this gives nothing.
    if (!m_status || !WIFEXITED(*m_status))
        return std::nullopt;
    return WEXITSTATUS(*m_status);
}

bool Program::waitForError(const std::string& text, std::chrono::steady_clock::duration bound)
{
    auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        if (error().find(text) != std::string::npos)
            return true;
        int status = 0;
        if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        // Once the child has ended, its error file is complete, so one last read decides instead
        // of waiting out the bound.
        if (m_status)
            return error().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Program::signal(int number) { ::kill(m_pid, number); }

std::string Program::output() const { return fileText(m_out); }

std::string Program::error() const { return fileText(m_err); }

}
