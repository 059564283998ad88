#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
class View;
}

// The parts of a house or new-building row, added to a cell's content view: the picture (at its frame), the
// name, region and area, the price in red on the right and the kind in a red frame.
struct HouseRowViews {
    std::shared_ptr<ui::ImageView> image;
    std::shared_ptr<ui::Label> name, region, area, amount, status;

    static HouseRowViews addTo(ui::View& content, ui::Rect imageFrame);
};
