#pragma once

#include "server/StandInServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace testsupport {

// Keeps the stand-in's answers to one path back until opened (at most ten seconds), so that a test can look at
// a page while that request is under way. Other paths answer as usual. Given to the server as its request
// observer: server.setRequestObserver([held](const RecordedRequest& r) { held->onRequest(r); }).
class HeldPath {
public:
    explicit HeldPath(std::string path)
        : m_path(std::move(path))
    {
    }

    void onRequest(const operatorstub::RecordedRequest& request)
    {
        if (request.path != m_path)
            return;
        std::unique_lock lock(m_mutex);
        m_opened.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }

    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open { false };
};

}
