/*
 * Saves pictures as numbered JPEG files in the album folder and lists them. save does the whole
 * write on the calling thread through write, which checks the picture, the access setting and the
 * folder, then takes the first free name counting up from IMG_0001.JPG. Only the completion is
 * deferred: it is posted to the main run loop with the error text or nothing. Leftover temporaries
 * are matched with isPhotoName, while savedPhotos picks regular files by prefix and suffix and
 * sorts them by name.
 */
#include "platform/media/PhotoAlbum.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteTemporary.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace media {

namespace {

    constexpr double savedQuality = 0.9;

    // A saved picture's name: "IMG_", its number of four digits or more, ".JPG".
    bool isPhotoName(std::string_view name)
    {
        // For example "IMG_0042.JPG" passes, "IMG_42.JPG" fails the length check (10 characters
        // against the 12 needed), and "IMG_12a4.JPG" fails the digit check.
        constexpr std::string_view head = "IMG_";
        constexpr std::string_view tail = ".JPG";
        if (name.size() < head.size() + 4 + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
            return false;
        auto number = name.substr(head.size(), name.size() - head.size() - tail.size());
        return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    std::optional<std::string> write(const ui::Image& image)
    {
        if (image.isEmpty())
            return "There is no picture to save";
        if (foundation::Settings::shared().get("photo_album_access", "granted") == "denied")
            return "Photo album access is denied";
        auto folder = PhotoAlbum::folder();
        std::error_code error;
        // symlink_status makes a link to a folder count as no folder. A failed status, reported
        // through error, also reads as not a directory.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)))
            return "Cannot make the album folder";
        auto bytes = image.jpegData(savedQuality);
        if (bytes.empty())
            return "The picture does not encode";
        // Numbers run from 1 to 99999. %04d pads to four digits and gives five from 10000 on,
        // which the 32-byte buffer holds with room to spare.
        for (int number = 1; number < 100000; ++number) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", number);
            auto file = folder / name;
            // Whatever stands at the name, a link included, holds the number.
            if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found)
                continue;
            // Written to a new private file of its own (never through whatever stands at a name) and renamed
            // into place.
            if (foundation::UserDefaults::writeFileAtomically(file, bytes))
                return "Cannot write the picture";
            return std::nullopt;
        }
        return "The album is full";
    }

}

std::filesystem::path PhotoAlbum::folder() { return foundation::AppHome::keptFolder("Album"); }

bool PhotoAlbum::takeDamaged() { return foundation::AppHome::takeDamagedFolder("Album"); }

void PhotoAlbum::save(const ui::Image& image, Completion completion)
{
    // Every failure is logged here, even when the caller passed no completion.
    auto error = write(image);
    if (error)
        foundation::Log::warning("PhotoAlbum: " + *error);
    if (!completion)
        return;
    // The completion is moved into the task and the error copied, so the answer always comes later
    // from the main run loop, even when save was called on it.
    foundation::RunLoop::main().post([completion = std::move(completion), error] { completion(error); });
}

void PhotoAlbum::removeLeftoverTemporaries() { foundation::WriteTemporary::removeLeftovers(folder(), isPhotoName); }

std::vector<std::filesystem::path> PhotoAlbum::savedPhotos()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder(), error)) {
        auto name = entry.path().filename().string();
        // A link is no picture of the album's, wherever it leads.
        if (entry.symlink_status(error).type() == std::filesystem::file_type::regular && name.starts_with("IMG_")
            && name.ends_with(".JPG"))
            files.push_back(entry.path());
    }
    // Names are compared as strings, which puts four-digit numbers in counting order.
    std::sort(files.begin(), files.end());
    return files;
}

}
