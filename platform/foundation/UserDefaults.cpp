#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

    std::string errorText() { return std::strerror(errno); }

    bool writeAll(int fd, const std::string& bytes)
    {
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += static_cast<size_t>(n);
        }
        return true;
    }

}

UserDefaults& UserDefaults::standard()
{
    static std::mutex mutex;
    static UserDefaults* store = nullptr;
    static unsigned generation = 0;
    std::lock_guard lock(mutex);
    unsigned current = AppHome::generation();
    if (!store) {
        // Never destroyed, so no exit-time ordering issue with AppHome or Log; callers synchronize.
        store = new UserDefaults(AppHome::preferences() / "defaults.json");
        generation = current;
    } else if (generation != current) {
        store->rebind(AppHome::preferences() / "defaults.json");
        generation = current;
    }
    return *store;
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    load();
}

UserDefaults::~UserDefaults()
{
    try {
        std::lock_guard lock(m_mutex);
        // A home that is gone (a removed test folder) has nothing left to keep, so no error is logged for it.
        std::error_code error;
        auto folder = m_file.parent_path();
        bool reachable = std::filesystem::is_directory(folder, error)
            || std::filesystem::is_directory(folder.parent_path(), error);
        if (m_dirty && reachable)
            write();
    } catch (...) {
    }
}

void UserDefaults::rebind(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
    m_registered.clear();
    load();
}

void UserDefaults::load()
{
    m_values.clear();
    m_dirty = false;
    std::error_code error;
    if (!std::filesystem::exists(m_file, error))
        return;
    std::ifstream stream(m_file, std::ios::binary);
    if (!stream) {
        Log::warning("cannot read user defaults " + m_file.string() + "; starting empty");
        return;
    }
    std::stringstream text;
    text << stream.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::warning("damaged user defaults " + m_file.string() + "; starting empty");
        return;
    }
    for (auto& [key, value] : json.items()) {
        if (value.is_string())
            m_values[key] = value.get<std::string>();
        else if (value.is_boolean())
            m_values[key] = value.get<bool>();
        else if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            m_values[key] = value.get<double>();
        else if (value.is_number_integer())
            m_values[key] = value.get<int64_t>();
        else if (value.is_number_float())
            m_values[key] = value.get<double>();
        else
            Log::warning("ignoring user default \"" + key + "\" of unknown type in " + m_file.string());
    }
}

// Written to a private temporary file beside the store, flushed and renamed over it, so a crash leaves
// either the old or the new file, never a torn one.
bool UserDefaults::write()
{
    nlohmann::json json = nlohmann::json::object();
    for (auto& entry : m_values)
        std::visit([&json, &entry](auto& v) { json[entry.first] = v; }, entry.second);
    // Text that is not UTF-8 cannot be stored in JSON; its bad bytes become U+FFFD rather than failing.
    std::string bytes = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    auto folder = m_file.parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error) && ::mkdir(folder.c_str(), 0700) != 0) {
        Log::error("cannot create folder for user defaults " + folder.string() + ": " + errorText());
        return false;
    }
    std::string temporary = m_file.string() + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Log::error("cannot write user defaults " + m_file.string() + ": " + errorText());
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::string failure = ok ? std::string() : errorText();
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errorText();
    }
    if (ok && ::rename(temporary.c_str(), m_file.c_str()) != 0) {
        ok = false;
        failure = errorText();
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        Log::error("cannot write user defaults " + m_file.string() + ": " + failure);
        return false;
    }
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_dirty = false;
    return true;
}

std::optional<Value> UserDefaults::object(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    if (auto it = m_registered.find(key); it != m_registered.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    auto value = object(key);
    if (!value)
        return std::nullopt;
    return valueAsString(*value);
}

int64_t UserDefaults::integer(const std::string& key) const
{
    auto value = object(key);
    return value ? valueAsInteger(*value) : 0;
}

double UserDefaults::doubleValue(const std::string& key) const
{
    auto value = object(key);
    return value ? valueAsDouble(*value) : 0;
}

bool UserDefaults::boolean(const std::string& key) const
{
    auto value = object(key);
    return value ? valueAsBool(*value) : false;
}

void UserDefaults::set(const std::string& key, Value value)
{
    std::lock_guard lock(m_mutex);
    m_values[key] = std::move(value);
    m_dirty = true;
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    if (m_values.erase(key) > 0)
        m_dirty = true;
}

void UserDefaults::registerDefaults(const ValueMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto& [key, value] : defaults)
        m_registered[key] = value;
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    if (!m_dirty)
        return true;
    return write();
}

void UserDefaults::reload()
{
    std::lock_guard lock(m_mutex);
    load();
}

}
