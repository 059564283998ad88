#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace ui {
class GestureRecognizer;
class ImageView;
class View;
}

// Zooms the picture of an image view on screen up to the screen's width over a black backdrop, and back
// down to where it came from when the backdrop is tapped or a back key is pressed.
class TapViewController {
public:
    TapViewController() = delete;

    // Does nothing when there is no key window to show it in.
    static void showImage(const std::shared_ptr<ui::ImageView>& imageView);
    // The recogniser is the backdrop's tap; its view is the backdrop.
    static void hideImage(ui::GestureRecognizer& tap);

    // The backdrop's tap and the back keys take the picture back down this way.
    static void hideBackdrop(const std::shared_ptr<ui::View>& backdrop);

    // Where the last picture shown came from, in window coordinates; a second showImage overwrites it.
    static ui::Rect oldframe();

    static constexpr int ZoomedImageTag = 1;
    static constexpr double AnimationSeconds = 0.3;
};
