#pragma once

// What the app's home lock and the stand-in operator's store lock share: a lock's file opened as a plain file only,
// and an advisory lock (flock) on it taken without waiting. The store lock names the process that holds its file as
// the system lists it (holderOf); the home lock names its holder by the process id that holder wrote into its file.
// It depends on nothing but the standard library and the system's calls, so every layer may use it.
//
// The lock is flock's, not fcntl's: it belongs to the opened file, so it is independent of the record locks a
// database takes on the same file, and closing another descriptor of the file (the process's own included) leaves
// it held. The system drops it with the last descriptor of the opened file, however the process ends.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace filelock {

enum class Links { NotFollowed, Followed };

// A lock's file, opened or not, and why not.
struct Opened {
    enum class Refusal { None, Folder, Link, NotPlainFile, System };

    // Close-on-exec, so that no program the process starts keeps the lock after it; -1 when refused.
    int descriptor { -1 };
    Refusal refusal { Refusal::None };
    // The system's error when refused: EISDIR for a folder, ELOOP for a link not followed, EINVAL for anything else
    // that is not a plain file.
    int error { 0 };
    // The file was missing and this open made it.
    bool made { false };

    explicit operator bool() const { return descriptor >= 0; }
    // Why it was refused, naming the file as `shown` where what stands there is at fault ("<shown> is a folder"),
    // else in the system's words.
    std::string why(const std::string& shown) const;
};

// Opens the file for `access` (O_RDONLY or O_RDWR, with O_CREAT to make a missing one with `mode`), refusing a
// folder, a symbolic link when links are not followed, and anything else that is not a plain file (a pipe is never
// waited for). The caller closes the descriptor.
Opened openPlain(const std::filesystem::path& file, int access, Links links, mode_t mode = 0600);

// 0 when this opened file now holds the lock, EWOULDBLOCK when another holds it, else the system's error. Never
// waits. Another opened file of the same file is another holder, in this process too.
int tryLock(int descriptor);

// The process that holds a lock on the file open as `descriptor` (not through it), as the system lists it; nothing
// when none is listed, or the holder has ended meanwhile.
std::optional<pid_t> holderOf(int descriptor);

// The holder of a write lock (flock's) on the file of that device and inode in the system's list of locks, in the
// form of /proc/locks. Where the list numbers the file's device otherwise than stat does (as some file systems do),
// a single lock on a file of that inode names its holder.
std::optional<pid_t> holderIn(std::string_view locks, dev_t device, ino_t inode);

// The program the process runs, as the system shows it to this one: the name of the file /proc/<pid>/exe leads to,
// else the process's own name in /proc/<pid>/comm (which the system cuts to 15 characters, and which the process may
// have set itself). Nothing when neither may be read: the process has ended, or another user's is not shown. It says
// what runs, not what the process is: any program may hold a lock.
std::optional<std::string> programOf(pid_t pid);

// Whether the path leads (links followed) to the file open as `descriptor`: false once the file was removed or
// renamed, or another put in its place.
bool stillAt(const std::filesystem::path& file, int descriptor);

}
