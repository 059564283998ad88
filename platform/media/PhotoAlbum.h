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
    static std::filesystem::path folder();
    // The saved files, oldest first.
    static std::vector<std::filesystem::path> savedPhotos();
};

}
