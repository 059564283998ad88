/*
 * Builds and styles a category row in code. make is the only way to create one, and it runs
 * awakeFromNib at once, so the three subviews exist before any data, selection or layout call
 * reaches them. Selection changes the mark, the title colour and the row background together.
 */
#include "mall/ParentCatagoryTableViewCell.h"

#include "mall/GoodsCategoryModel.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<ParentCatagoryTableViewCell> ParentCatagoryTableViewCell::make()
{
    // new is used here because the constructor is private, and std::make_shared cannot reach it.
    auto cell = std::shared_ptr<ParentCatagoryTableViewCell>(new ParentCatagoryTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void ParentCatagoryTableViewCell::awakeFromNib()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    m_title = ui::make<ui::Label>();
    m_title->setFont(ui::Font::systemFont(14));
    m_title->setTextColor(ui::Color::rgb255(48, 48, 48));
    contentView()->addSubview(m_title);
    m_checkBox = ui::make<ui::ImageView>();
    m_checkBox->setImage(ui::Image::named("checkBoxOK"));
    m_checkBox->setHidden(true);
    contentView()->addSubview(m_checkBox);
    m_bottomLine = ui::make<ui::View>();
    m_bottomLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    contentView()->addSubview(m_bottomLine);
}

void ParentCatagoryTableViewCell::loadCellData(const GoodsCategoryModel& category)
{
    // An absent name shows as empty text.
    m_title->setText(category.categoryName.value_or(""));
}

void ParentCatagoryTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    m_checkBox->setHidden(!selected);
    m_title->setTextColor(selected ? ui::Color::rgb255(246, 131, 29) : ui::Color::rgb255(48, 48, 48));
    // Selected rows stand out in white against the grey of unselected ones.
    contentView()->setBackgroundColor(selected ? ui::Color::whiteColor() : ui::Color::rgb255(243, 243, 243));
}

void ParentCatagoryTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The 14-point mark is centred vertically: in a 44-point row it sits at y 15.
    m_checkBox->setFrame(ui::Rect(6, (bounds.height() - 14) / 2, 14, 14));
    // The width is clamped at zero, so a row narrower than 28 points gives an empty title frame
    // instead of a negative width.
    m_title->setFrame(ui::Rect(24, 0, std::max(0.0, bounds.width() - 28), bounds.height()));
    m_bottomLine->setFrame(ui::Rect(0, bounds.height() - 0.5, bounds.width(), 0.5));
}
