#pragma once

#include "platform/ui/Image.h"

namespace media {

class ImagePickerController;

// The receiver of the picker's answer. Without an override of its own each call dismisses the picker, as
// the platform does for a delegate that does not answer.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // The picture as taken or chosen (never an edited crop).
    virtual void didFinishPickingImage(ImagePickerController& picker, const ui::Image& image);
    virtual void didCancel(ImagePickerController& picker);
};

}
