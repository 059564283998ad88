/*
 * Test helper that routes every Log line into a vector while it lives, keeping each line's level
 * and text in order.
 */
#pragma once

#include "platform/foundation/Log.h"

#include <string>
#include <vector>

// Collects log lines for the life of the object instead of writing them to stderr.
class LogCapture {
public:
    LogCapture()
    {
        foundation::Log::setSink([this](foundation::Log::Level level, const std::string& message) {
            m_lines.push_back({ level, message });
        });
    }
    // Removes the sink, whose lambda captures this, so no line is pushed into a destroyed object.
    // Copying is deleted for the same captured pointer.
    ~LogCapture() { foundation::Log::setSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        foundation::Log::Level level;
        std::string message;
    };
    const std::vector<Line>& lines() const { return m_lines; }

    bool anyContains(const std::string& text) const
    {
        for (auto& line : m_lines) {
            if (line.message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::vector<Line> m_lines;
};
