/*
 * Builds the views of one house row inside a cell's content view and returns them for the cell to
 * fill and lay out. Only the picture gets a frame here; the labels are made without one. The
 * picture fills its frame, is clipped, and shows "DefaultImg" until replaced. A style table gives
 * each label its font size and colour in one loop. After that, the price and kind labels get their
 * alignment, and the kind label its border, rounded corners and white background.
 */
#include "neighbourhood/houses/HouseRowViews.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HouseRowViews HouseRowViews::addTo(ui::View& content, ui::Rect imageFrame)
{
    HouseRowViews row;
    row.image = ui::make<ui::ImageView>(imageFrame);
    row.image->setContentMode(ui::ContentMode::ScaleAspectFill);
    row.image->setClipsToBounds(true);
    row.image->setImage(ui::Image::named("DefaultImg"));
    content.addSubview(row.image);
    struct Style {
        // A pointer into row, so the loop fills row's own members.
        std::shared_ptr<ui::Label>* slot;
        double size;
        ui::Color color;
    };
    for (auto& style : { Style { &row.name, 15, ui::Color::rgb255(57, 57, 57) },
             Style { &row.region, 12, ui::Color::rgb255(120, 120, 120) },
             Style { &row.area, 12, ui::Color::rgb255(120, 120, 120) },
             Style { &row.amount, 14, ui::Color::rgb255(236, 68, 17) },
             Style { &row.status, 11, ui::Color::rgb255(236, 68, 17) } }) {
        *style.slot = ui::make<ui::Label>();
        (*style.slot)->setFont(ui::Font::systemFont(style.size));
        (*style.slot)->setTextColor(style.color);
        content.addSubview(*style.slot);
    }
    row.amount->setTextAlignment(ui::TextAlignment::Right);
    row.status->setTextAlignment(ui::TextAlignment::Center);
    row.status->setBorderWidth(0.5);
    row.status->setBorderColor(ui::Color::rgb255(236, 68, 17));
    row.status->setCornerRadius(4);
    row.status->setBackgroundColor(ui::Color::whiteColor());
    return row;
}
