#pragma once

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "server/StandInServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace imageloadertest {

// Holds server handlers back until the test lets them go (or ten seconds pass, so a failing test ends).
class Gate {
public:
    void wait()
    {
        std::unique_lock lock { m_mutex };
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock { m_mutex };
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open { false };
};

// A picture whose pixels tell it apart from others made with another seed.
inline ui::Image picture(int width, int height, uint32_t seed = 1)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (auto& pixel : pixels) {
        seed = seed * 1103515245 + 12345;
        pixel = 0xFF000000 | (seed >> 8 & 0xFFFFFF);
    }
    return ui::Image::fromPixels(width, height, std::move(pixels));
}

inline operatorstub::Reply reply(int status, std::string contentType, std::string body)
{
    operatorstub::Reply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

inline operatorstub::Reply pngReply(const ui::Image& image) { return reply(200, "image/png", image.pngData()); }

// One loader with its disk cache in a fresh home, the stand-in operator on loopback, and the log captured.
class ImageLoaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        loader = makeLoader();
        foundation::Log::setSink([this](foundation::Log::Level, const std::string& line) {
            std::lock_guard lock { m_logMutex };
            m_log.push_back(line);
        });
    }

    void TearDown() override
    {
        gate.open();
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        // No transfer of this test may still be running when the next one starts.
        foundation::RunLoop::main().runUntil([] { return net::HttpClient::inFlight() == 0; });
        foundation::Log::setSink(nullptr);
    }

    std::unique_ptr<net::ImageLoader> makeLoader() const
    {
        auto made = std::make_unique<net::ImageLoader>();
        made->setCacheDirectory(cacheDir);
        return made;
    }

    std::string url(const std::string& path) const { return server.baseURL() + path; }

    // Starts a load and returns where its answer lands.
    std::shared_ptr<std::optional<ui::Image>> start(net::ImageLoader& from, const std::string& address)
    {
        auto answer = std::make_shared<std::optional<ui::Image>>();
        from.load(address, [answer](const ui::Image& image) {
            EXPECT_FALSE(answer->has_value()) << "answered twice";
            *answer = image;
        });
        return answer;
    }

    // Loads and waits on the main loop for the answer.
    ui::Image loadNow(net::ImageLoader& from, const std::string& address)
    {
        auto answer = start(from, address);
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return answer->has_value(); })) << address;
        return answer->value_or(ui::Image());
    }

    // Lets the main loop run for a while, for checks that something does not happen.
    static void runFor(std::chrono::milliseconds time)
    {
        foundation::RunLoop::main().runUntil([] { return false; }, time);
    }

    size_t requestsTo(const std::string& path) const { return server.requestsTo(path).size(); }

    std::vector<std::string> log() const
    {
        std::lock_guard lock { m_logMutex };
        return m_log;
    }

    testsupport::TestHome home;
    std::filesystem::path cacheDir { home.path() / "picture-cache" };
    // Opened in TearDown, so the server's handlers are free by the time it stops; it outlives them.
    Gate gate;
    operatorstub::StandInServer server;
    std::unique_ptr<net::ImageLoader> loader;

private:
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

}
