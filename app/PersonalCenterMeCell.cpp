/*
 * Builds one menu row and places its parts. make creates the icon, the title label, the arrow
 * button m_sweag and two hairlines, 0.5 points high, on the content view. setName sets the title
 * and picks which hairline shows. layoutSubviews then places all five views against the content
 * view's bounds on each layout pass.
 */
#include "app/PersonalCenterMeCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kIconSize = 22;
constexpr double kMargin = 15;
// The title starts 12 points right of the icon's edge: 15 + 22 + 12 = 49. The short line under the
// title starts at the same x.
constexpr double kTitleX = kMargin + kIconSize + 12;
constexpr double kArrowWidth = 20;
// Both hairlines take this colour; setName decides which one shows.
const ui::Color kLine = ui::Color::rgb255(221, 221, 221);

}

PersonalCenterMeCell::PersonalCenterMeCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMeCell> PersonalCenterMeCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<PersonalCenterMeCell>(reuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    auto content = cell->contentView();

    // The subviews are made here, not in the constructor, so a cell built by the constructor alone
    // has none.
    cell->m_icon = ui::make<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(cell->m_icon);

    cell->m_label = ui::make<ui::Label>();
    cell->m_label->setFont(ui::Font::systemFont(15));
    cell->m_label->setTextColor(ui::Color::rgb255(51, 51, 51));
    content->addSubview(cell->m_label);

    // An arrow of the layout: the row, not the arrow, takes the tap.
    cell->m_sweag = ui::Button::make();
    cell->m_sweag->setTitle("›", ui::Normal);
    cell->m_sweag->setTitleColor(ui::Color::rgb255(190, 190, 190), ui::Normal);
    cell->m_sweag->titleLabel()->setFont(ui::Font::systemFont(22));
    cell->m_sweag->setUserInteractionEnabled(false);
    content->addSubview(cell->m_sweag);

    cell->m_bottomImg = ui::make<ui::View>();
    cell->m_bottomImg->setBackgroundColor(kLine);
    content->addSubview(cell->m_bottomImg);
    cell->m_bottomImg1 = ui::make<ui::View>();
    cell->m_bottomImg1->setBackgroundColor(kLine);
    content->addSubview(cell->m_bottomImg1);
    return cell;
}

void PersonalCenterMeCell::setIconPath(const std::string& name) { m_icon->setImage(ui::Image::named(name)); }

void PersonalCenterMeCell::setName(const std::string& name, bool isBottom)
{
    m_label->setText(name);
    // Exactly one hairline shows: isBottom true hides the short line and shows the full-width one,
    // and false does the opposite.
    m_bottomImg->setHidden(isBottom);
    m_bottomImg1->setHidden(!isBottom);
}

void PersonalCenterMeCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // A cell that did not come from make has no subviews, and this return keeps layout from
    // touching null pointers.
    if (!m_icon)
        return;
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    double height = bounds.height();
    // The icon is centred vertically: in a row of Height 46, its top is (46 - 22) / 2 = 12.
    m_icon->setFrame(ui::Rect(kMargin, (height - kIconSize) / 2, kIconSize, kIconSize));
    // The title fills the width up to the arrow. On a 375-point content view it is 375 - 49 - 15 -
    // 20 = 291 wide and ends at x 340, where the arrow begins.
    m_label->setFrame(ui::Rect(kTitleX, 0, width - kTitleX - kMargin - kArrowWidth, height));
    m_sweag->setFrame(ui::Rect(width - kMargin - kArrowWidth, 0, kArrowWidth, height));
    // The short line runs from under the title to the right edge, along the bottom half-point of
    // the row.
    m_bottomImg->setFrame(ui::Rect(kTitleX, height - 0.5, width - kTitleX, 0.5));
    m_bottomImg1->setFrame(ui::Rect(0, height - 0.5, width, 0.5));
}
