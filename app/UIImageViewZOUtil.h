#pragma once

#include "platform/ui/Geometry.h"

namespace ui {
class ImageView;
}

namespace ZOUtil {

// The size the view's picture takes when fitted whole into the view's bounds; zero by zero without one.
ui::Size contentSize(const ui::ImageView& imageView);

}
