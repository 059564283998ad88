/*
 * Answers a key from three layers in turn: values set in the process, then an environment variable
 * built from the key, then the last settings file loaded. loadFile parses into a local map and
 * swaps it in under the mutex only at the end, so a failed load keeps the previous file layer. The
 * mutex guards both maps; the environment is read outside it.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/TextBounds.h"

#include <cstdlib>
#include <fstream>

namespace foundation {

namespace {

    // Strips ASCII white space from both ends; a line of only spaces becomes empty and is skipped.
    std::string trimmed(const std::string& text)
    {
        auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && isSpace(text[begin]))
            ++begin;
        while (end > begin && isSpace(text[end - 1]))
            --end;
        return text.substr(begin, end - begin);
    }

    // "app_server" reads BRELLISK_APP_SERVER; characters a variable name cannot hold become '_'.
    std::string environmentName(const std::string& key)
    {
        std::string name = "BRELLISK_";
        // Digits are kept, so "api-key2" becomes BRELLISK_API_KEY2; keys that differ only in case
        // or punctuation, such as "a.b" and "a_b", share one variable.
        for (char c : key) {
            if (c >= 'a' && c <= 'z')
                name += static_cast<char>(c - 'a' + 'A');
            else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                name += c;
            else
                name += '_';
        }
        return name;
    }

}

Settings& Settings::shared()
{
    static Settings* instance = new Settings;
    return *instance;
}

// Values may hold secrets (keys, passwords), so messages name only the file, the line and the key.
// Only whole lines are comments: a value may contain '#' (a password, a URL fragment).
bool Settings::loadFile(const std::filesystem::path& file)
{
    // The file may hold keys and passwords: it is kept readable and writable by its owner only.
    std::error_code error;
    auto status = std::filesystem::status(file, error);
    auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    // Only a regular file with a group or other bit set is narrowed; a status that cannot be taken
    // skips this and the not-a-file check below.
    if (!error && std::filesystem::is_regular_file(status) && (status.permissions() & others) != std::filesystem::perms::none) {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::replace, error);
        if (error)
            Log::warning("settings file " + file.string() + " is readable by others and cannot be made private");
    }
    // A device or a pipe is never read (a pipe with no writer would block the start), nor a file past the bound.
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        Log::warning("settings file " + file.string() + " is not a file");
        return false;
    }
    if (auto size = std::filesystem::file_size(file, error); !error && size > TextBounds::maxSettingsFileBytes) {
        Log::warning("settings file " + file.string() + " is larger than "
            + std::to_string(TextBounds::maxSettingsFileBytes) + " bytes");
        return false;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        Log::warning("cannot read settings file " + file.string());
        return false;
    }
    std::map<std::string, std::string> values;
    std::string line;
    for (size_t number = 1; std::getline(stream, line); ++number) {
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        std::string text = trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        auto equals = text.find('=');
        // The key is the text before the first '=' and the value all after it, both trimmed: "url
        // = a=b" stores "a=b" under "url". A line with no '=' or nothing before it is logged and
        // skipped; a repeated key keeps its last value.
        std::string key = equals == std::string::npos ? std::string() : trimmed(text.substr(0, equals));
        if (key.empty()) {
            Log::warning("ignoring malformed line " + std::to_string(number) + " of settings file " + file.string());
            continue;
        }
        values[key] = trimmed(text.substr(equals + 1));
    }
    // A read error fails the whole load, so a partly read file never replaces the current layer.
    if (stream.bad()) {
        Log::warning("cannot read settings file " + file.string());
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_file = std::move(values);
    return true;
}

std::optional<std::string> Settings::get(const std::string& key) const
{
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_overrides.find(key); it != m_overrides.end())
            return it->second;
    }
    // The lock is released while the environment is read and taken again for the file layer.
    if (char const* value = std::getenv(environmentName(key).c_str()))
        return std::string(value);
    std::lock_guard lock(m_mutex);
    if (auto it = m_file.find(key); it != m_file.end())
        return it->second;
    return std::nullopt;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const
{
    // A key held by any layer is returned even when its value is empty.
    return get(key).value_or(fallback);
}

void Settings::set(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_overrides[key] = value;
}

void Settings::clear()
{
    // The environment is untouched, so get may still answer keys after this.
    std::lock_guard lock(m_mutex);
    m_file.clear();
    m_overrides.clear();
}

}
