#include "platform/foundation/AppHome.h"

#include "platform/foundation/KeptFile.h"
#include "platform/foundation/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>

namespace foundation::AppHome {

namespace {

    struct State {
        std::mutex mutex;
        std::optional<std::filesystem::path> root;
        unsigned generation { 0 };
    };

    State& state()
    {
        static State* s = new State;
        return *s;
    }

    std::filesystem::path defaultRoot()
    {
        if (char const* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            return std::filesystem::path(xdg) / "brellisk";
        if (char const* home = std::getenv("HOME"); home && *home)
            return std::filesystem::path(home) / ".local" / "share" / "brellisk";
        return std::filesystem::temp_directory_path() / "brellisk";
    }

    // The home holds the user's data, so its own folders are private; missing ancestors get the usual mode.
    void makePrivateFolder(const std::filesystem::path& folder)
    {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            return;
        if (folder.has_parent_path())
            std::filesystem::create_directories(folder.parent_path(), error);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            Log::error("cannot create folder " + folder.string() + ": " + std::strerror(errno));
    }

    std::filesystem::path rootLocked(State& s)
    {
        if (!s.root) {
            s.root = defaultRoot();
            makePrivateFolder(*s.root);
        }
        return *s.root;
    }

    std::set<std::string>& damagedFolders()
    {
        static auto* folders = new std::set<std::string>;
        return *folders;
    }

    // A kept folder is checked as the kept files are: anything in its place that is not a folder (a file, a pipe, a
    // link, wherever it leads) is damage, kept aside as it was, and a new folder takes its place. Each folder on the
    // way from the home down is checked so, so that no link above the folder leads it elsewhere.
    // The settings' folder is checked by the settings' store, which tells what it lost in its own words (checked is
    // false for it).
    std::filesystem::path subfolder(const std::filesystem::path& relative, bool checked = true)
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        auto folder = rootLocked(s);
        std::filesystem::path name;
        for (auto& part : relative) {
            folder /= part;
            name /= part;
            struct stat status { };
            if (checked && ::lstat(folder.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
                Log::warning("the home's folder " + folder.string() + " is not a folder");
                if (KeptFile::moveAside(folder))
                    damagedFolders().insert(name.generic_string());
            }
            makePrivateFolder(folder);
        }
        return folder;
    }

}

std::filesystem::path root()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return rootLocked(s);
}

void setRoot(const std::filesystem::path& root)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.root = root;
    damagedFolders().clear();
    makePrivateFolder(root);
    ++s.generation;
}

std::filesystem::path documents() { return subfolder("Documents"); }

std::filesystem::path caches() { return subfolder("Caches"); }

std::filesystem::path preferences() { return subfolder("Preferences", false); }

std::filesystem::path keptFolder(const std::filesystem::path& relative) { return subfolder(relative); }

bool takeDamagedFolder(const std::string& name)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return damagedFolders().erase(name) > 0;
}

unsigned generation()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

}
