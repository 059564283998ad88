#pragma once

#include "platform/media/ImagePickerControllerDelegate.h"
#include "platform/ui/ViewController.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace media {

// The system's photo picker. The photo library shows the pictures of the folder in the setting
// "photo_library_dir" (default "DemoPhotos" among the resources) and the album; the saved-photos album
// only the album; the camera shows what media::Camera sees, with a shutter button. A tap on a picture,
// the shutter, or a test's pick() hands the picture to the delegate.
class ImagePickerController : public ui::ViewController {
public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

    std::string className() const override { return "ImagePickerController"; }

    // The camera only when media::Camera is available; the library and album always.
    static bool isSourceTypeAvailable(SourceType type);

    SourceType sourceType() const { return m_sourceType; }
    // An unavailable source is refused (the platform would throw) and the current one kept.
    bool setSourceType(SourceType type);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The person picks a picture; an empty one is ignored.
    void pick(const ui::Image& image);
    // Picks the picture in a file; false when it does not decode.
    bool pickFile(const std::filesystem::path& file);
    void cancel();
    // The back keys cancel as the picker's 取消 does, telling the delegate.
    bool goBackByKey() override
    {
        cancel();
        return true;
    }

    // The pictures the library or album shows, sorted by name.
    std::vector<std::filesystem::path> photos() const;

    void loadView() override;

private:
    void addLibrary(ui::View& root, double top);
    void addCamera(ui::View& root, double top);

    SourceType m_sourceType { SourceType::PhotoLibrary };
    bool m_allowsEditing { false };
    std::weak_ptr<ImagePickerControllerDelegate> m_delegate;
};

}
