#pragma once

// A lock on a name in a folder, whatever stands at it: while its holder lives, a second one is refused even once the
// file at the name was moved away, removed or another put in its place, which a lock on the file cannot tell. It is
// a socket in the system's abstract namespace, bound to a key made of the folder's device and inode and the name, so
// it makes no file (a folder that only reads, or a disk without room, is held as any other), and the system lets it
// go with the process however the process ends. The holder is named by matching the socket's inode in the system's
// list of sockets against the processes' descriptors. The namespace is the network namespace's: processes in two of
// them are not kept apart by it.

#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace filelock {

// The path with every symbolic link on its way followed: the real path of what stands there, or, where nothing does,
// the real path of its folder with the name the last link leads to. A path that cannot be followed (its folder is
// missing or may not be searched, or its links go round) is given back as it was, for the open to say why.
std::filesystem::path followLinks(const std::filesystem::path& file);

struct NameHeld {
    // Close-on-exec; -1 when not held.
    int descriptor { -1 };
    // 0 when held, EADDRINUSE when another holds it, else the system's error (ENOENT when the folder is missing).
    int error { 0 };
    // EADDRINUSE: the holder, when the system names it.
    std::optional<pid_t> holder;

    explicit operator bool() const { return descriptor >= 0; }
};

// Holds the name `file` stands at in its folder, taken as it is written (follow its links first). Never waits. The
// caller closes the descriptor to let it go.
NameHeld holdName(const std::filesystem::path& file);

// The inode of the socket bound to the abstract name in a list of the form of /proc/net/unix, which shows such a
// name with an '@' before it.
std::optional<ino_t> socketIn(std::string_view sockets, std::string_view name);

}
