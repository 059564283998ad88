#pragma once

#include "platform/ui/Geometry.h"

namespace ui {
class Image;
}

// Sizes for showing a picture whole.
namespace ZOUtil {

// The picture's aspect-fit size within size: its own shape, filling size in one direction (it may be larger
// than the picture). A picture or a size with no area gives zero by zero.
ui::Size sizeThatFits(const ui::Image& image, ui::Size size);

}
