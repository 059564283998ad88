#pragma once

#include "platform/ui/Image.h"

#include <memory>
#include <vector>

class ImageDetailViewDelegate;

namespace ui {
class ViewController;
}

// Opens a photo form's photos in the viewer, pushed onto the form's navigation stack; the delegate hears of
// the photos deleted there.
class PhotoViewer {
public:
    static void push(
        ui::ViewController& page, std::vector<ui::Image> photos, std::weak_ptr<ImageDetailViewDelegate> delegate);
};
