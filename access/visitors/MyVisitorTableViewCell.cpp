/*
 * Builds a visitor row's four labels once and places them on each layout, sized from the content
 * view's current width.
 */
#include "access/visitors/MyVisitorTableViewCell.h"

#include "platform/ui/Label.h"

MyVisitorTableViewCell::MyVisitorTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    // Each label starts with an empty frame and is added to the content view; its real frame comes
    // in layoutSubviews.
    auto label = [this](double size, const ui::Color& color) {
        auto made = ui::make<ui::Label>(ui::Rect {});
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(color);
        contentView()->addSubview(made);
        return made;
    };
    m_VisitorName = label(16, ui::Color::black());
    m_YorNlabel = label(14, ui::Color::orange());
    m_YorNlabel->setTextAlignment(ui::TextAlignment::Right);
    m_startTimeLabel = label(13, ui::Color::darkGray());
    m_endTimeLabel = label(13, ui::Color::darkGray());
}

void MyVisitorTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().size.width;
    // With a 375-point width the name spans 15 to 290 and the state 295 to 360; the two time lines
    // sit at 36 and 56 and end at 74, inside the 80-point row.
    m_VisitorName->setFrame({ 15, 10, width - 100, 24 });
    m_YorNlabel->setFrame({ width - 80, 10, 65, 24 });
    m_startTimeLabel->setFrame({ 15, 36, width - 30, 18 });
    m_endTimeLabel->setFrame({ 15, 56, width - 30, 18 });
}
