#pragma once

#include "platform/media/ImagePickerController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ActionSheetDelegate;
class View;
class ViewController;
}

// Where a photo form takes its next photo from: the sheet offering "拍照" (only on a phone with a camera) and
// "从相册中选取", what each button asks for, and the picker opened for it.
class PhotoSourceSheet {
public:
    using Source = media::ImagePickerController::SourceType;

    static constexpr const char* TakePhoto = "拍照";
    static constexpr const char* FromAlbum = "从相册中选取";

    // Shows the sheet in the view with the tag, its delegate told of the button pressed.
    static void show(const std::shared_ptr<ui::View>& in, std::weak_ptr<ui::ActionSheetDelegate> delegate, int tag);
    // The camera for "拍照"; for "从相册中选取" the photo library, or the saved album on a phone without a camera;
    // nothing for any other title.
    static std::optional<Source> sourceForTitle(const std::string& title);
    // Presents a picker of the source over the page; nothing opens when the source has gone since the sheet
    // was shown.
    static void openPicker(ui::ViewController& page, std::weak_ptr<media::ImagePickerControllerDelegate> delegate,
        Source source, bool allowsEditing);
};
