#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace ui {

// The system-wide pasteboard, text only: what copy puts there and paste takes. It lives as long as the
// process; nothing is written to disk.
class Pasteboard {
public:
    static Pasteboard& general();

    // None until something is copied.
    std::optional<std::string> string() const;
    void setString(const std::string& text);
    void clear();

private:
    Pasteboard() = default;

    mutable std::mutex m_mutex;
    std::optional<std::string> m_string;
};

}
