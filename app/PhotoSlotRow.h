#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class ImageView;
class View;
}

// The row of square photo slots that forms with photos show: the photos in the first slots, the plus icon in
// the slot after them and the rest hidden. A tap on a slot reports its tag, 1 for the first.
class PhotoSlotRow {
public:
    PhotoSlotRow() = default;

    // Adds `count` slots of side `size`, `gap` apart, from `origin` in the parent.
    void build(ui::View& parent, int count, ui::Point origin, double size, double gap, std::function<void(int tag)> onTap);

    void show(const std::vector<ui::Image>& photos);

    // The slot of a tag, or null outside 1 to count.
    std::shared_ptr<ui::ImageView> slot(int tag) const;
    int count() const { return static_cast<int>(m_slots.size()); }

private:
    std::vector<std::shared_ptr<ui::ImageView>> m_slots;
};
