#pragma once

#include "platform/ui/Image.h"

#include <filesystem>

namespace ui {
class View;
}

namespace render {

// Lays the view out and paints it with its subtree at its own bounds size, scale pixels to the point.
// A window's snapshot shows everything in it: presented screens and alerts are its subviews.
ui::Image snapshot(const ui::View& view, double scale = 2);

// The same picture as a PNG file; false when it cannot be written.
bool writePNG(const ui::View& view, const std::filesystem::path& path, double scale = 2);

}
