#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace foundation {

// The file a writer of a kept file (the settings, the sign-in's ticket, an album picture, a cached picture, a
// snapshot) writes first and renames into place, so that a crash leaves the old file or the new one, never a torn
// one. A process that ends during the write (killed, a power cut) leaves it behind, and a start removes it.
//
// It is named ".<kept name>.brellisk-write.XXXXXX", the six characters chosen by mkostemp: hidden, and marked with the
// writer's own word, so that no file a resident keeps beside the kept one ("defaults.json.backup",
// "IMG_0001.JPG.edited") is ever taken for one. Only a name of this shape is ever removed as a leftover.
namespace WriteTemporary {

    // Makes the temporary of `file` in file's folder: a new file, private to the user, open for writing (and closed
    // on exec). Its descriptor, with its path in `made`; -1 with errno set when it cannot be made.
    int make(const std::filesystem::path& file, std::filesystem::path& made);

    // Writes all the bytes to the descriptor through `write`, going on after an interruption. False when a write
    // failed (errno tells why) or wrote nothing (errno untouched: the storage took no more).
    using WriteCall = ssize_t (*)(int file, const void* bytes, size_t count);
    bool writeAll(int fd, std::string_view bytes, WriteCall write = &::write);

    // Whether `name` is a temporary's name as make() gives it, of a kept file whose name `kept` answers true for.
    bool isNameOf(std::string_view name, const std::function<bool(std::string_view kept)>& kept);
    // Whether `name` is a temporary's name of any kept file.
    bool isName(std::string_view name);

    // Removes the temporaries that writes of the folder's kept files (those whose names `kept` answers true for)
    // left when they did not end. Only a plain file of a temporary's name goes: a kept file itself, a folder or a
    // link of that name, and any other name are left as they are. Run only while no other process writes in the
    // folder (the app holds its home): a temporary being written is no leftover. The number removed.
    size_t removeLeftovers(const std::filesystem::path& folder, const std::function<bool(std::string_view kept)>& kept);
    // The same for the one kept file.
    size_t removeLeftovers(const std::filesystem::path& file);

}

}
