// The whole program against an operator that answers every request only after 30 seconds: from starting the
// process to the first frame of the home tab in its window, and from SIGTERM to the process's clean exit.
// The goals are a first frame within 100 ms of start-up and an exit within 1 s of SIGTERM: a slow server never
// delays either. The same run against an operator that answers at once shows what start-up costs by itself.
//
// The window opens on SDL's offscreen driver, so no display is needed. The operator runs in this process;
// stopping it ends its replies' wait, so the benchmark itself never waits the 30 seconds.

#include "bench/BenchSupport.h"
#include "bench/ResidentHome.h"
#include "bench/SpawnedProgram.h"
#include "platform/foundation/Log.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto slowDelay = 30s;
// Only keeps a broken program from hanging the run.
constexpr auto bound = 20s;

fs::path temporaryFolder(const char* name)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// One run of the program with its log read through a pipe as it is written.
class Program {
public:
    Program(const fs::path& home, const std::string& operatorURL)
    {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            std::abort();
        std::vector<std::string> arguments { BRELLISK_PROGRAM, "--home", home.string(), "--operator", operatorURL,
            "--verbose" };
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        m_started = Clock::now();
        m_pid = spawnProgram(arguments, null, pipeEnds[1], { "SDL_VIDEODRIVER=offscreen" });
        close(null);
        if (m_pid < 0)
            std::abort();
        close(pipeEnds[1]);
        m_log = pipeEnds[0];
    }
    ~Program()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_log);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Clock::time_point started() const { return m_started; }

    // When the text appeared in the log, or nothing when the program ended or the bound passed first.
    std::optional<Clock::time_point> waitForLog(const std::string& text)
    {
        auto end = Clock::now() + bound;
        while (m_text.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd wait { m_log, POLLIN, 0 };
            if (left <= 0ms || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            auto got = read(m_log, buffer, sizeof buffer);
            if (got <= 0)
                return std::nullopt;
            m_text.append(buffer, static_cast<size_t>(got));
        }
        return Clock::now();
    }

    // Sends SIGTERM; answers the time until the program exited with code 0, or nothing.
    std::optional<Clock::duration> terminate()
    {
        auto sent = Clock::now();
        kill(m_pid, SIGTERM);
        // The log is drained meanwhile so that the program never blocks writing it.
        char buffer[4096];
        while (read(m_log, buffer, sizeof buffer) > 0) { }
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid)
            return std::nullopt;
        m_exited = true;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::nullopt;
        return Clock::now() - sent;
    }

private:
    pid_t m_pid { -1 };
    int m_log { -1 };
    bool m_exited { false };
    std::string m_text;
    Clock::time_point m_started;
};

struct Operator {
    explicit Operator(std::chrono::milliseconds delay)
        : data(temporaryFolder("brellisk-bench-operator"))
        , services(copyDemo(data))
    {
        server.setDataDirectory(data);
        services.install(server);
        server.setRecording(false);
        server.setReplyDelay(delay);
        if (!server.start())
            std::abort();
    }
    ~Operator()
    {
        server.stop();
        std::error_code ignored;
        fs::remove_all(data, ignored);
    }

    static fs::path copyDemo(const fs::path& folder)
    {
        fs::copy(BRELLISK_DEMO_DATA, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return folder;
    }

    fs::path data;
    operatorstub::OperatorServices services;
    operatorstub::StandInServer server;
};

double firstFrameSeconds { 0 };
double exitSeconds { 0 };

void BM_FirstFrameAndSigterm(benchmark::State& state)
{
    bool slowOperator = state.range(0) != 0;
    state.SetLabel(slowOperator ? "operator answers after 30 s" : "operator answers at once");
    Operator slow(slowOperator ? std::chrono::milliseconds(slowDelay) : 0ms);
    double frames = 0, exits = 0;
    for (auto _ : state) {
        auto home = temporaryFolder("brellisk-bench-home");
        writeResidentHome(home);
        Program program(home, slow.server.baseURL());
        auto shown = program.waitForLog("HostWindow: first frame shown");
        if (!shown) {
            state.SkipWithError("the program showed no frame");
            break;
        }
        auto frame = std::chrono::duration<double>(*shown - program.started()).count();
        auto exit = program.terminate();
        if (!exit) {
            state.SkipWithError("the program did not end cleanly on SIGTERM");
            break;
        }
        state.SetIterationTime(frame);
        frames += frame;
        exits += std::chrono::duration<double>(*exit).count();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    if (state.iterations() > 0) {
        state.counters["sigterm_to_exit_ms"] = exits / static_cast<double>(state.iterations()) * 1e3;
        if (slowOperator) {
            firstFrameSeconds = frames / static_cast<double>(state.iterations());
            exitSeconds = exits / static_cast<double>(state.iterations());
        }
    }
}
BENCHMARK(BM_FirstFrameAndSigterm)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("operator answering after %lld s: first frame %.1f ms after start (goal: within 100 ms), exit %.1f ms "
                "after SIGTERM (goal: within 1000 ms)\n",
        static_cast<long long>(slowDelay.count()), firstFrameSeconds * 1e3, exitSeconds * 1e3);
    benchmark::Shutdown();
}
