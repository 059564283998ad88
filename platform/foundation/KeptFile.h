#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// The rules for a file the app keeps in its home (the settings, the cart database, the sign-in's ticket, cached
// pictures): only a regular file is ever opened, and never in a way that waits. A pipe in a file's place would
// block the open or the first read; a device (or a link to one) reads without end; a folder reads nothing. Such a
// thing is damage: it is renamed aside under the time it was found, never read, and a new file takes its place.
namespace KeptFile {

    enum class State {
        Absent,
        Regular,
        // Anything else: a folder, a pipe, a socket, a device, or a link, wherever it leads.
        NotAFile,
    };

    // What stands at the path, found without opening it. A link is not followed: it is no file of the app's.
    State stateOf(const std::filesystem::path& path);

    struct Bytes {
        enum class Kind { Read, Absent, Failed, NotAFile, TooLarge };
        Kind kind { Kind::Failed };
        std::string bytes;
        // errno for Failed.
        int error { 0 };
    };

    // The whole file, read no further than maxBytes. It is opened without waiting, never through a link (NotAFile),
    // and read only when the opened thing is a regular file. A folder cannot be read: Failed (EISDIR); stateOf()
    // tells it as no file.
    Bytes read(const std::filesystem::path& path, size_t maxBytes);

    // Renames the thing at the path aside as "<name>.damaged-<yyyyMMdd-HHmmss>" ("-2", "-3", … when that is taken),
    // as it is: a rename never reads it, and never replaces anything, even a name taken just before the move. Each
    // companion (the name with the suffix, as "-wal") that stands beside it follows under the new name; when one
    // cannot, the thing is put back where it was. The new path, or nothing (logged) when it cannot be moved; the log
    // then tells what could not be put back (something new standing at its name) and where it is kept.
    std::optional<std::filesystem::path> moveAside(
        const std::filesystem::path& path, const std::vector<std::string>& companions = {});

}

}
