#pragma once

#include "platform/ui/Image.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace media {

// The phone's photo album: the folder "Album" in the app's home. Saving writes a JPEG there and answers
// on the main run loop with nothing, or with why it could not (no picture, access denied by the setting
// "photo_album_access" = "denied", a write error).
class PhotoAlbum {
public:
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    static void save(const ui::Image& image, Completion completion = {});
    // The album's folder, checked as the home's other kept folders are (anything in its place that is not a
    // folder, a link included, is kept aside and a new folder made) and made when missing.
    static std::filesystem::path folder();
    // Whether the album's folder was found damaged and made anew since the home was set; true once, so that the
    // resident is told that the pictures saved before were kept aside.
    static bool takeDamaged();
    // The saved files, oldest first.
    static std::vector<std::filesystem::path> savedPhotos();
    // Removes what saves left in the album when the app ended during them (WriteTemporary::removeLeftovers);
    // run at the start, once the app holds its home.
    static void removeLeftoverTemporaries();
};

}
