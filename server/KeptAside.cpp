#include "server/KeptAside.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace operatorstub::KeptAside {

namespace fs = std::filesystem;

namespace {

    std::string stamp()
    {
        auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local {};
        ::localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        return text;
    }

    bool standsAt(const fs::path& path)
    {
        struct stat status { };
        return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
    }

    // Renames without replacing: fails with EEXIST when the new name is taken, whatever took it meanwhile. A file
    // system that cannot rename so takes a second link and drops the first, which cannot replace either.
    bool renameNoReplace(const fs::path& from, const fs::path& to)
    {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        if (::link(from.c_str(), to.c_str()) != 0)
            return false;
        if (::unlink(from.c_str()) != 0) {
            int error = errno;
            ::unlink(to.c_str());
            errno = error;
            return false;
        }
        return true;
    }

    // The first of the file, its companions and its folder that this process may not read and write, when one is.
    std::optional<fs::path> withoutRights(const fs::path& file, const std::vector<std::string>& companions)
    {
        std::vector<fs::path> candidates { file };
        for (auto& suffix : companions)
            candidates.emplace_back(file.string() + suffix);
        auto folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        // Asked with the rights this process has, not those of its user.
        auto mayUse
            = [](const fs::path& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; };
        for (auto& each : candidates) {
            if (standsAt(each) && !mayUse(each, R_OK | W_OK) && errno != ENOENT)
                return each;
        }
        if (!mayUse(folder, R_OK | W_OK | X_OK))
            return folder;
        return std::nullopt;
    }

}

std::string whyUnusable(const fs::path& file, const std::vector<std::string>& companions, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return "no room left on the disk that holds it";
    if (error == EROFS)
        return "the disk that holds it only reads";
    if (error == EACCES || error == EPERM) {
        auto denied = withoutRights(file, companions);
        return denied && *denied != file ? "no rights to " + denied->string() : "no rights to it";
    }
    if (error == EISDIR) {
        // The file, or the one beside it that is a folder.
        std::error_code ignored;
        for (auto& suffix : companions) {
            fs::path beside = file.string() + suffix;
            if (!fs::is_directory(fs::symlink_status(file, ignored))
                && fs::is_directory(fs::symlink_status(beside, ignored)))
                return beside.string() + " beside it is a folder";
        }
        return "it is a folder";
    }
    if (error == 0)
        return "it cannot be read or written";
    return std::strerror(error);
}

std::optional<fs::path> setAside(const fs::path& file, const std::vector<std::string>& companions, std::string& why)
{
    auto base = file.string() + ".damaged-" + stamp();
    // A name is free when neither it nor any companion's name beside it is taken.
    auto free = [&companions](const std::string& name) {
        if (standsAt(name))
            return false;
        for (auto& suffix : companions) {
            if (standsAt(name + suffix))
                return false;
        }
        return true;
    };
    for (int n = 1; n < 1000; ++n) {
        auto aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (!free(aside))
            continue;
        if (!renameNoReplace(file, aside)) {
            if (errno == EEXIST)
                continue; // taken meanwhile
            why = "it cannot be set aside as " + aside + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // The companions belong to the damaged file: a new file beside one would read it as its own. One that
        // cannot follow takes the file back with it, and the file stands where it stood.
        std::vector<std::string> moved;
        for (auto& suffix : companions) {
            fs::path beside = file.string() + suffix;
            if (!standsAt(beside))
                continue;
            if (!renameNoReplace(beside, aside + suffix)) {
                why = "its " + beside.string() + " cannot be set aside beside it: " + std::strerror(errno);
                for (auto& back : moved)
                    renameNoReplace(aside + back, file.string() + back);
                renameNoReplace(aside, file);
                return std::nullopt;
            }
            moved.push_back(suffix);
        }
        return fs::path(aside);
    }
    why = "no free name beside it to set it aside under";
    return std::nullopt;
}

}
