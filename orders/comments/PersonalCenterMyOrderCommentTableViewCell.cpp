/*
 * Table row for one goods line. make builds the image, the two-line name, the bordered comment
 * button and two bottom separators once. layoutSubviews places them by the content width, and
 * loadCellData fills the row and chooses which separator shows. setCanComment switches the button
 * between enabled orange and disabled grey. A button tap reaches toComment through a weak pointer,
 * which forwards the row to the delegate if it still exists.
 */
#include "orders/comments/PersonalCenterMyOrderCommentTableViewCell.h"

#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kLightGrey = ui::Color::white(190.0 / 255);

}

PersonalCenterMyOrderCommentTableViewCell::PersonalCenterMyOrderCommentTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMyOrderCommentTableViewCell> PersonalCenterMyOrderCommentTableViewCell::make()
{
    // Owned by a shared_ptr from the start, so the button's closure can hold a weak pointer to the
    // cell.
    auto cell = std::make_shared<PersonalCenterMyOrderCommentTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    auto content = cell->contentView();
    cell->m_wareImg = ui::make<ui::ImageView>();
    cell->m_wareImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_wareImg->setClipsToBounds(true);
    cell->m_wareName = ui::make<ui::Label>();
    cell->m_wareName->setFont(ui::Font::systemFont(14));
    cell->m_wareName->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_wareName->setNumberOfLines(2);
    cell->m_commentBtn = ui::Button::make();
    cell->m_commentBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    cell->m_commentBtn->setCornerRadius(5);
    cell->m_commentBtn->setBorderWidth(1);
    std::weak_ptr<PersonalCenterMyOrderCommentTableViewCell> weak = cell;
    cell->m_commentBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto row = weak.lock())
            row->toComment();
    });
    cell->m_bottomLine = ui::make<ui::View>();
    cell->m_bottomLine->setBackgroundColor(ui::Color::white(212.0 / 255));
    cell->m_bottomLine1 = ui::make<ui::View>();
    cell->m_bottomLine1->setBackgroundColor(ui::Color::white(230.0 / 255));
    content->addSubview(cell->m_wareImg);
    content->addSubview(cell->m_wareName);
    content->addSubview(cell->m_commentBtn);
    content->addSubview(cell->m_bottomLine);
    content->addSubview(cell->m_bottomLine1);
    // New cells start commentable; the list sets each row's real state when it fills the row.
    cell->setCanComment(true);
    return cell;
}

void PersonalCenterMyOrderCommentTableViewCell::setCanComment(bool canComment)
{
    // Title and border share one colour, and both button states get the same title and colour, so
    // the look is right whether the button is enabled or disabled.
    const auto& colour = canComment ? kOrange : kLightGrey;
    m_commentBtn->setEnabled(canComment);
    m_commentBtn->setTitle(canComment ? "评价" : "已评价", ui::Normal);
    m_commentBtn->setTitle(canComment ? "评价" : "已评价", ui::Disabled);
    m_commentBtn->setTitleColor(colour, ui::Normal);
    m_commentBtn->setTitleColor(colour, ui::Disabled);
    m_commentBtn->setBorderColor(colour);
}

void PersonalCenterMyOrderCommentTableViewCell::loadCellData(
    const std::string& name, const std::string& picturePath, bool isButtom)
{
    // The last row shows the full-width line; other rows show the inset line that starts under the
    // name, at x = 80.
    m_bottomLine->setHidden(!isButtom);
    m_bottomLine1->setHidden(isButtom);
    m_wareName->setText(name);
    // The picture path goes through Common::setCorrectURL before loading.
    m_wareImg->setImageURL(Common::setCorrectURL(picturePath), ui::Image::named("DefaultImg"));
}

void PersonalCenterMyOrderCommentTableViewCell::toComment()
{
    // When the delegate is gone, the tap does nothing.
    if (auto list = delegate.lock())
        list->toComment(*this);
}

void PersonalCenterMyOrderCommentTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_wareImg->setFrame(ui::Rect(10, 10, 60, 60));
    // The name runs from x = 80 to 90 points before the right edge: on a 375-wide row that is 205
    // points, and it never goes below 0.
    m_wareName->setFrame(ui::Rect(80, 10, std::max(0.0, width - 170), 40));
    // The button starts 80 points from the right edge and is 66 wide, leaving 14 points to the
    // edge.
    m_commentBtn->setFrame(ui::Rect(width - 80, 25, 66, 30));
    m_bottomLine->setFrame(ui::Rect(0, bounds.height() - 0.5, width, 0.5));
    m_bottomLine1->setFrame(ui::Rect(80, bounds.height() - 0.5, std::max(0.0, width - 80), 0.5));
}
