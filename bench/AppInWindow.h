#pragma once

#include "bench/SpawnedProgram.h"
#include "boot/RegisterScreens.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// For benchmarks that drive the whole app in a desktop window against the stand-in operator with its demo data.
// They need BRELLISK_OPERATOR_PROGRAM and BRELLISK_DEMO_DATA defined.

// What the program does before its first screen, as brellisk does it with a window: the allocator, a quiet log,
// the picture decoders, the window's libraries loading on their thread, every screen's maker. Call first in main.
inline void startAsTheProgramDoes()
{
    foundation::Memory::configureForTheApp();
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    ui::Image::startDecodingThreads();
    render::HostWindow::prepare();
    registerAllScreens();
}

// The stand-in operator as scripts/run.sh starts it, on a free port, with a store of its own: a process of its
// own, so that only the app is counted.
class OperatorProcess {
public:
    explicit OperatorProcess(const std::filesystem::path& folder)
    {
        using namespace std::chrono_literals;
        auto log = folder / "operator.log";
        FILE* out = std::fopen(log.c_str(), "w");
        if (!out)
            return;
        m_pid = spawnProgram({ BRELLISK_OPERATOR_PROGRAM, "--port", "0", "--data", BRELLISK_DEMO_DATA, "--store",
                                 (folder / "operator.db").string(), "--uploads", (folder / "uploads").string() },
            fileno(out), fileno(out));
        std::fclose(out);
        // It prints its address once it listens.
        for (int tries = 0; m_pid > 0 && tries < 200 && m_url.empty(); ++tries) {
            std::this_thread::sleep_for(50ms);
            std::ifstream in(log);
            std::string line;
            while (std::getline(in, line)) {
                auto at = line.find("listening on ");
                if (at != std::string::npos)
                    m_url = line.substr(at + 13);
            }
        }
    }
    ~OperatorProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    OperatorProcess(const OperatorProcess&) = delete;
    OperatorProcess& operator=(const OperatorProcess&) = delete;

    const std::string& url() const { return m_url; }

private:
    pid_t m_pid { -1 };
    std::string m_url;
};

// Runs the window as run() does until the replies and pictures under way have come, and a little more for
// what they start, within a bound.
inline void settle(render::HostWindow& host)
{
    using namespace std::chrono_literals;
    auto quietSince = std::chrono::steady_clock::now();
    auto end = quietSince + 8s;
    while (std::chrono::steady_clock::now() < end && host.runOnce(16ms)) {
        bool busy = net::HttpClient::inFlight() > 0 || net::ImageLoader::shared().pendingDownloads() > 0;
        auto now = std::chrono::steady_clock::now();
        if (busy)
            quietSince = now;
        else if (now - quietSince > 150ms)
            break;
    }
    ui::View::finishAllAnimations();
    host.runOnce(16ms);
}
