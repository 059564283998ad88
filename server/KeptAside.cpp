#include "server/KeptAside.h"

#include "aside/SetAside.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace operatorstub::KeptAside {

namespace fs = std::filesystem;

namespace {

    bool standsAt(const fs::path& path)
    {
        struct stat status { };
        return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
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
    auto moved = aside::moveAside(file, aside::damagedName(file, std::chrono::system_clock::now()), companions);
    if (moved)
        return moved.name;
    // Why a name could not be taken, in the words of whyUnusable where the disk or the rights are the reason.
    auto reason = [&](int error) -> std::string {
        if (error == ENAMETOOLONG)
            return "the name is longer than its disk allows";
        if (error == EEXIST)
            return "the name was taken meanwhile";
        if (error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM)
            return whyUnusable(file, companions, error);
        return std::strerror(error);
    };
    if (!moved.companion.empty())
        why = "its " + file.string() + moved.companion + " cannot be set aside beside it as " + moved.name.string()
            + moved.companion + ": " + reason(moved.error);
    else if (moved.error == EEXIST)
        why = "no free name beside it to set it aside under";
    else
        why = "it cannot be set aside as " + moved.name.string() + ": " + reason(moved.error);
    if (!moved.leftAside()) {
        why += "; it is left as it was";
        return std::nullopt;
    }
    // What had moved could not all be put back: where each now stands is told, and no new store is made beside
    // what stayed.
    auto back = [&](const fs::path& at) {
        return moved.backError == EEXIST ? "something new stands at " + at.string() : reason(moved.backError);
    };
    if (moved.fileStaysAside) {
        why += ", and it cannot be put back (" + back(file) + "): it stands as " + moved.name.string();
        for (auto& suffix : moved.companionsStayAside)
            why += ", its " + file.string() + suffix + " as " + moved.name.string() + suffix;
        why += ", and what else stood beside it stands where it stood";
    } else {
        why += "; it is put back, but not all that followed it";
        const char* between = ": ";
        for (auto& suffix : moved.companionsStayAside) {
            fs::path at = file.string() + suffix;
            why += between + ("its " + at.string() + " cannot be put back (" + back(at) + ") and stands as ")
                + moved.name.string() + suffix;
            between = "; ";
        }
    }
    return std::nullopt;
}

}
