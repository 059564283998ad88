#include "aside/SetAside.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aside {

namespace {

    // "<first>-999" is the last name tried: a thousand damaged copies of one file is a loop, not bad luck.
    constexpr int kLastNumber = 999;

    int renameNoReplace(const char* from, const char* to)
    {
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    }

    std::atomic<RenameCall> s_renameCall { &renameNoReplace };

    std::string numbered(const std::string& first, int number)
    {
        return number == 1 ? first : first + "-" + std::to_string(number);
    }

    // 0 when nothing stands at the path, EEXIST when something does, or the system's error of the name: one too long
    // for its disk, or in a folder this process may not look into, names nothing a file could be set aside under.
    int lookAt(const std::string& path)
    {
        struct stat status { };
        if (::lstat(path.c_str(), &status) == 0)
            return EEXIST;
        return errno == ENOENT ? 0 : errno;
    }

    // Whether anything stands at the path; one that cannot be looked at may stand there, but not one whose name is
    // too long to be.
    bool standsAt(const std::string& path)
    {
        int error = lookAt(path);
        return error != 0 && error != ENAMETOOLONG;
    }

    // Renames without replacing: false with errno, EEXIST when the new name is taken, whatever took it meanwhile.
    // Where the file system cannot rename so, a second link is taken and the first dropped, which cannot replace
    // either. A folder takes no second link: it is renamed onto an empty folder made for it, which only a name that
    // is free lets be made, and which holds nothing to lose.
    bool rename(const std::string& from, const std::string& to)
    {
        if (s_renameCall.load()(from.c_str(), to.c_str()) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        struct stat status { };
        if (::lstat(from.c_str(), &status) != 0)
            return false;
        if (S_ISDIR(status.st_mode)) {
            if (::mkdir(to.c_str(), 0700) != 0)
                return false;
            if (::rename(from.c_str(), to.c_str()) == 0)
                return true;
            int error = errno;
            ::rmdir(to.c_str());
            // Something was put in the folder made for it: the name was taken meanwhile.
            errno = error == ENOTEMPTY ? EEXIST : error;
            return false;
        }
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
            return false;
        if (::unlink(from.c_str()) != 0) {
            int error = errno;
            ::unlink(to.c_str());
            errno = error;
            return false;
        }
        return true;
    }

}

std::string damagedName(const std::filesystem::path& file, std::chrono::system_clock::time_point found)
{
    auto time = std::chrono::system_clock::to_time_t(found);
    std::tm local {};
    ::localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return file.string() + ".damaged-" + stamp;
}

Outcome moveAside(
    const std::filesystem::path& file, const std::string& first, const std::vector<std::string>& companions)
{
    const std::string from = file.string();
    // 0 when the name and the companions' names beside it are free, EEXIST when one is taken, else why the name
    // cannot be used; `companion` names the companion whose name that is.
    auto lookAtName = [&](const std::string& name, std::string& companion) {
        if (int error = lookAt(name); error != 0)
            return error;
        for (auto& suffix : companions) {
            int error = lookAt(name + suffix);
            // Nothing can stand at a name too long to be: only a companion that has to follow needs it.
            if (error == ENAMETOOLONG && !standsAt(from + suffix))
                continue;
            if (error != 0) {
                if (error != EEXIST)
                    companion = suffix;
                return error;
            }
        }
        return 0;
    };
    Outcome outcome;
    for (int number = 1; number <= kLastNumber; ++number) {
        auto name = numbered(first, number);
        outcome.name = name;
        outcome.error = lookAtName(name, outcome.companion);
        if (outcome.error == EEXIST)
            continue;
        if (outcome.error != 0)
            return outcome;
        if (!rename(from, name)) {
            outcome.error = errno;
            if (outcome.error == EEXIST)
                continue;
            return outcome;
        }
        // The companions belong to the damaged file: a new file beside one would read it as its own. One that
        // cannot follow takes the file back with it; one whose new name was taken meanwhile makes the whole name
        // taken, and the next is tried.
        std::vector<std::string> moved;
        int error = 0;
        std::string stuck;
        for (auto& suffix : companions) {
            if (!standsAt(from + suffix))
                continue;
            if (!rename(from + suffix, name + suffix)) {
                error = errno;
                stuck = suffix;
                break;
            }
            moved.push_back(suffix);
        }
        if (error == 0) {
            outcome.error = 0;
            return outcome;
        }
        outcome.error = error;
        // The file goes back first. Something new at its name by then is not the damaged file, and is never moved:
        // the file stays under the new name with the companions that followed it, and nothing more moves.
        if (!rename(name, from)) {
            outcome.backError = errno;
            outcome.fileStaysAside = true;
            outcome.companionsStayAside = moved;
            outcome.companion = stuck;
            return outcome;
        }
        for (auto& back : moved) {
            if (!rename(name + back, from + back)) {
                outcome.backError = errno;
                outcome.companionsStayAside.push_back(back);
            }
        }
        if (error == EEXIST && outcome.companionsStayAside.empty())
            continue;
        outcome.companion = stuck;
        return outcome;
    }
    return outcome;
}

Outcome copyAside(const std::string& first, const std::function<int(int file)>& write)
{
    Outcome outcome;
    for (int number = 1; number <= kLastNumber; ++number) {
        outcome.name = numbered(first, number);
        int file = ::open(outcome.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0) {
            outcome.error = errno;
            if (outcome.error == EEXIST)
                continue;
            return outcome;
        }
        int error = write(file);
        if (error == 0 && ::fsync(file) != 0)
            error = errno;
        if (::close(file) != 0 && error == 0)
            error = errno;
        if (error != 0)
            ::unlink(outcome.name.c_str());
        outcome.error = error;
        return outcome;
    }
    return outcome;
}

RenameCall replaceRenameCall(RenameCall call) { return s_renameCall.exchange(call ? call : &renameNoReplace); }

}
