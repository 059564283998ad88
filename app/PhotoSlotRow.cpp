/*
 * Makes a row of tappable square image views and refreshes them from a list of photos. build must
 * run before show or slot, because both only read the slots that build kept. A new build replaces
 * the kept list of slots.
 */
#include "app/PhotoSlotRow.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

void PhotoSlotRow::build(
    ui::View& parent, int count, ui::Point origin, double size, double gap, std::function<void(int tag)> onTap)
{
    m_slots.clear();
    // One heap copy of the handler is shared by every slot's recognizer. Each tap checks that it
    // is set, so an empty onTap makes taps do nothing.
    auto tapped = std::make_shared<std::function<void(int)>>(std::move(onTap));
    for (int i = 0; i < count; ++i) {
        // Slot i starts at origin.x + i * (size + gap). With size 70 and gap 10, the third slot (i
        // = 2) starts 160 points right of the origin.
        auto slot = ui::make<ui::ImageView>(ui::Rect(origin.x + i * (size + gap), origin.y, size, size));
        slot->setTag(i + 1);
        slot->setContentMode(ui::ContentMode::ScaleAspectFill);
        slot->setClipsToBounds(true);
        slot->setUserInteractionEnabled(true);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        int tag = i + 1;
        tap->onAction = [tapped, tag](ui::GestureRecognizer&) {
            if (*tapped)
                (*tapped)(tag);
        };
        slot->addGestureRecognizer(tap);
        parent.addSubview(slot);
        m_slots.push_back(slot);
    }
}

void PhotoSlotRow::show(const std::vector<ui::Image>& photos)
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        auto& slot = m_slots[i];
        if (i < photos.size()) {
            slot->setImage(photos[i]);
            slot->setHidden(false);
        } else if (i == photos.size()) {
            slot->setImage(ui::Image::named("PlusIconNor"));
            slot->setHidden(false);
        } else {
            slot->setHidden(true);
        }
    }
}

std::shared_ptr<ui::ImageView> PhotoSlotRow::slot(int tag) const
{
    // Tag 1 maps to index 0. A tag of 0, a negative tag or a tag past count gives null.
    return tag >= 1 && tag <= count() ? m_slots[static_cast<size_t>(tag - 1)] : nullptr;
}
