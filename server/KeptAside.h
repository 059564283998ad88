#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

// The rules for a file the operator reads at start and would set aside (its store): only the file's own content
// makes it damaged. A file that cannot be read or written for a reason outside it (no room left on its disk, no
// rights to it or its folder, a disk that only reads) is left exactly as it is, and the operator says why.
//
// A damaged file is set aside under a name of its own, "<name>.damaged-<yyyyMMdd-HHmmss>" ("-2", "-3", … when that
// is taken), with the files that belong to it beside it under the same name and their own suffix. Nothing set
// aside replaces anything: a name that is taken, by an earlier damaged file or by anything else, is never reused.
namespace KeptAside {

    // The words for why a file could not be used, from the system's error number of the failure: "it" is the file,
    // and one of its companions (the file's name with the suffix) or its folder is named where that is the one this
    // process may not use, or the folder standing in a companion's place.
    std::string whyUnusable(const std::filesystem::path& file, const std::vector<std::string>& companions, int error);

    // Moves the file aside, and each of its companions (the file's name with the suffix) that stands beside it to
    // the new name with the same suffix. The new name, or nothing with why in `why`, which ends saying where the
    // files stand: "; it is left as it was" when each stands where it stood, or, when one that had moved could not
    // be put back, which stands under the new name.
    std::optional<std::filesystem::path> setAside(
        const std::filesystem::path& file, const std::vector<std::string>& companions, std::string& why);

}

}
