#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace foundation {

// Configuration read from a settings file of "key = value" lines (a line starting with '#' is a comment)
// and from the environment: BRELLISK_<KEY IN UPPER CASE> overrides the file. Keys are lower case with
// underscores. Safe to use from any thread.
class Settings {
public:
    static Settings& shared();

    // Replaces the file layer with the given file. Returns false (and logs) when it cannot be read. A file
    // that others may read or write is first made private to its owner (mode 0600).
    bool loadFile(const std::filesystem::path& file);

    std::optional<std::string> get(const std::string& key) const;
    std::string get(const std::string& key, const std::string& fallback) const;

    // Sets a value above the file and the environment; for tests and command-line options.
    void set(const std::string& key, const std::string& value);
    void clear(); // forgets the file layer and the set values

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_file;
    std::map<std::string, std::string> m_overrides;
};

}
