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

// The same picture as a PNG file, in place of an older one; false when it cannot be written, or when something other
// than a regular file (a device, a pipe, a folder, a link) stands at the path, which is left as it was.
bool writePNG(const ui::View& view, const std::filesystem::path& path, double scale = 2);

// Starts clearing, on a thread of its own, the memory that the next snapshot or PNG of a view of this size and
// scale will be painted on (4 MB for a phone's screen at 2x, cleared and given pages in some milliseconds), so
// that a program that starts only to picture its first screen does this while it starts. A later picture of
// another size, or a second one, gets memory of its own as before; one prepared and never used is freed at
// exit.
void prepareSnapshot(ui::Size size, double scale = 2);

}
