#pragma once

// How a damaged file is set aside under a name of its own, for the app's platform and the stand-in operator alike.
// It depends on nothing but the standard library and the system's calls, and takes the time a file was found
// damaged from its caller, so every layer may use it.
//
// The names: the first one the caller gives (damagedName() makes "<name>.damaged-<yyyyMMdd-HHmmss>"), then
// "<first>-2", "<first>-3", … up to "<first>-999" while one is taken. Nothing set aside ever replaces anything: a
// name that is taken, by an earlier damaged file or by anything else, even one taken between the choice and the
// move, is never reused. Only a taken name makes the next one tried: a name that cannot be used otherwise (longer
// than the disk allows, in a folder this process may not change, on a disk that only reads or has no room) ends
// the search with the system's error.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace aside {

struct Outcome {
    // The name the file now stands under; when it could not be set aside, the name last tried.
    std::filesystem::path name;
    // 0 when it was set aside, or the system's error. EEXIST only when every name was taken, or when a companion's
    // name was taken meanwhile and what had moved could not all be put back.
    int error { 0 };
    // The suffix of the companion that could not follow the file, when that is why it was not set aside: its name
    // beside `name` may be the one that could not be used (ENAMETOOLONG, say), and nothing was moved.
    std::string companion;
    // When a companion cannot follow, what had moved is put back, the file first. What cannot be put back (something
    // new stands at its old name by then) stays under the new name, and the error of that move back is kept: the
    // file (then nothing more is moved, its companions that followed stay beside it as `name` with their suffix),
    // or companions alone, each as `name` with its suffix. Anything not told here stands where it stood.
    bool fileStaysAside { false };
    std::vector<std::string> companionsStayAside;
    int backError { 0 };

    explicit operator bool() const { return error == 0; }
    // Whether anything was left under the new name though the file was not set aside.
    bool leftAside() const { return fileStaysAside || !companionsStayAside.empty(); }
};

// "<file>.damaged-<yyyyMMdd-HHmmss>", with the time as the local clock reads it.
std::string damagedName(const std::filesystem::path& file, std::chrono::system_clock::time_point found);

// Renames the thing at `file` (a file, a folder, a link, anything) to the first free name, as it is: a rename never
// reads it. Each companion (the file's name with the suffix, as "-wal") that stands beside it follows to the new
// name with the same suffix; a name is free only when the companions' names beside it are free too (or cannot be
// at all, being too long, where that companion does not stand beside the file). A companion that cannot follow
// takes the file back with it, and the file stands where it stood unless the outcome tells otherwise.
Outcome moveAside(
    const std::filesystem::path& file, const std::string& first, const std::vector<std::string>& companions = {});

// Makes a new file (read and written by the user alone) under the first free name and fills it by `write`, which
// answers 0 or the system's error; the copy is flushed to disk. A copy that cannot be made whole is removed. A
// name that cannot be made for another reason than being taken ends the search, as for a move.
Outcome copyAside(const std::string& first, const std::function<int(int file)>& write);

// The call through which every rename is made: renameat2 with RENAME_NOREPLACE unless replaced. It fails with
// EEXIST when the new name is taken, and with EINVAL or ENOSYS where the file system cannot rename so; a second
// link is then taken instead (a folder, which takes none, is renamed onto an empty folder made for it). A test puts
// in a call that takes the name first or fails as such a file system does. Null puts the first back. Gives the call
// it replaced.
using RenameCall = int (*)(const char* from, const char* to);
RenameCall replaceRenameCall(RenameCall call);

}
