/*
 * Builds the two labels once in the constructor and places them on each layout: the title fixed at
 * the left, the value filling the rest, right-aligned.
 */
#include "access/visitors/VisitorDetailTableViewCell.h"

#include "platform/ui/Label.h"

VisitorDetailTableViewCell::VisitorDetailTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    m_leftlabel = ui::make<ui::Label>(ui::Rect {});
    m_leftlabel->setFont(ui::Font::systemFont(15));
    contentView()->addSubview(m_leftlabel);
    m_rightlabel = ui::make<ui::Label>(ui::Rect {});
    m_rightlabel->setFont(ui::Font::systemFont(15));
    m_rightlabel->setTextAlignment(ui::TextAlignment::Right);
    m_rightlabel->setTextColor(ui::Color::darkGray());
    contentView()->addSubview(m_rightlabel);
}

void VisitorDetailTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().size.width;
    m_leftlabel->setFrame({ 15, 0, 100, 50 });
    // The value starts at 120 and stops 10 short of the right edge; a width of 375 gives it 245
    // points.
    m_rightlabel->setFrame({ 120, 0, width - 130, 50 });
}
