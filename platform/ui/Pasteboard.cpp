/*
 * A single text store for the whole process behind a mutex. Each call locks it, so readers never
 * see a string half written.
 */
#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::general()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

std::optional<std::string> Pasteboard::string() const
{
    std::lock_guard lock(m_mutex);
    return m_string;
}

void Pasteboard::setString(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_string = text;
}

void Pasteboard::clear()
{
    std::lock_guard lock(m_mutex);
    m_string.reset();
}

}
