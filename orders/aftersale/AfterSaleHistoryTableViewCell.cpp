/*
 * Lays out one handling step of an after-sale application inside a bordered box, with the title,
 * time, wrapped text and a strip of up to three pictures. make builds the views once. loadCellData
 * computes the heights and sets each picture slot, then asks for layout. layoutSubviews places the
 * views from those stored heights. rowHeight works out the row height from the step alone, so the
 * table can size rows before any cell exists.
 */
#include "orders/aftersale/AfterSaleHistoryTableViewCell.h"

#include "app/Common.h"
#include "orders/aftersale/AfterSaleDealRecordDetail.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <limits>
#include <sstream>

namespace {

// Horizontal inset of every text line and of the picture strip; the measuring width is the screen
// width less twice this.
constexpr double kTextInset = 15;
// Row height without pictures before text growth; it is 165 less the 50-point strip, so both
// formulas below agree.
constexpr double kPlainHeight = 115;
constexpr double kPictureHeight = 165;
// Text height already counted in the two base heights; only taller text adds to a row.
constexpr double kTextBase = 43;

}

AfterSaleHistoryTableViewCell::AfterSaleHistoryTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<AfterSaleHistoryTableViewCell> AfterSaleHistoryTableViewCell::make()
{
    auto cell = std::make_shared<AfterSaleHistoryTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_bgView = ui::make<ui::View>();
    cell->m_bgView->setBackgroundColor(ui::Color::whiteColor());
    cell->m_bgView->setBorderWidth(0.5);
    cell->m_bgView->setBorderColor(ui::Color::rgb255(220, 220, 220));
    cell->m_operationName = ui::make<ui::Label>();
    cell->m_operationName->setFont(ui::Font::systemFont(15));
    cell->m_operationName->setTextColor(ui::Color::rgb255(246, 131, 29));
    cell->m_operationTime = ui::make<ui::Label>();
    cell->m_operationTime->setFont(ui::Font::systemFont(12));
    cell->m_operationTime->setTextColor(ui::Color::rgb255(150, 150, 150));
    cell->m_content = ui::make<ui::Label>();
    cell->m_content->setFont(ui::Font::systemFont(14));
    cell->m_content->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_content->setNumberOfLines(0);
    cell->m_footerView = ui::make<ui::View>();
    // All three slots exist from the start and are only hidden or shown, so a reused cell never
    // adds views.
    for (auto& image : cell->m_images) {
        image = ui::make<ui::ImageView>();
        image->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
        cell->m_footerView->addSubview(image);
    }
    cell->contentView()->addSubview(cell->m_bgView);
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_operationName, cell->m_operationTime, cell->m_content, cell->m_footerView })
        cell->m_bgView->addSubview(view);
    return cell;
}

double AfterSaleHistoryTableViewCell::contentTextHeight(const std::string& content)
{
    // Measured against the screen, not the cell, so rowHeight can be called without a cell; the
    // height is unbounded.
    double width = ui::Window::screenSize().width - 2 * kTextInset;
    return Common::labelDemandHeightWithText(
        content, ui::Font::systemFont(14), ui::Size { width, std::numeric_limits<double>::max() });
}

double AfterSaleHistoryTableViewCell::rowHeight(const AfterSaleDealRecordDetail& step)
{
    // Example: a step with pictures whose text needs 60 points gets 165 + 60 - 43 = 182; the same
    // step without pictures gets 132.
    return (step.hasAttachment() ? kPictureHeight : kPlainHeight) + contentTextHeight(step.content.value_or(""))
        - kTextBase;
}

std::shared_ptr<ui::ImageView> AfterSaleHistoryTableViewCell::cellImageView(int number) const
{
    // Slots are numbered from 1; any other number gives null.
    return number >= 1 && number <= 3 ? m_images[static_cast<size_t>(number - 1)] : nullptr;
}

void AfterSaleHistoryTableViewCell::loadCellData(const AfterSaleDealRecordDetail& step)
{
    bool pictures = step.hasAttachment();
    // With no pictures the strip is hidden and has zero height, so it takes no space.
    m_footerViewHeight = pictures ? PictureStripHeight : 0;
    m_footerView->setHidden(!pictures);
    m_operationName->setText(step.operationName.value_or(""));
    m_operationTime->setText(step.operationTime.value_or(""));
    m_content->setText(step.content.value_or(""));
    m_contentHeight = contentTextHeight(step.content.value_or(""));
    // This always equals rowHeight for the same step. With pictures and 60 points of text it is 50
    // - 50 + 165 + 17 = 182; without pictures it is 0 - 50 + 165 + 17 = 132.
    m_bgViewHeight = m_footerViewHeight - PictureStripHeight + kPictureHeight + (m_contentHeight - kTextBase);

    // The step's pictures are its attachment's paths, up to three.
    std::vector<std::string> paths;
    std::stringstream stream(step.attachment.value_or(""));
    // Empty pieces are skipped, so "a,,b" yields two paths. An attachment of only commas still
    // shows the strip, but with every slot hidden.
    for (std::string path; std::getline(stream, path, ',');) {
        if (!path.empty())
            paths.push_back(path);
    }
    // Paths past the third are ignored. Unused slots are hidden and their image is reset, so a
    // reused cell shows none of the previous step's pictures.
    for (size_t i = 0; i < m_images.size(); ++i) {
        m_images[i]->setHidden(i >= paths.size());
        if (i < paths.size())
            m_images[i]->setImageURL(Common::setCorrectURL(paths[i]));
        else
            m_images[i]->setImage(ui::Image {});
    }
    setNeedsLayout();
}

void AfterSaleHistoryTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    m_bgView->setFrame(ui::Rect(0, 0, width, m_bgViewHeight));
    m_operationName->setFrame(ui::Rect(kTextInset, 10, width - 2 * kTextInset, 22));
    m_operationTime->setFrame(ui::Rect(kTextInset, 34, width - 2 * kTextInset, 18));
    m_content->setFrame(ui::Rect(kTextInset, 60, width - 2 * kTextInset, m_contentHeight));
    // The strip starts 5 points below the text. With 60 points of text it ends at 175, inside the
    // 182-point box.
    m_footerView->setFrame(ui::Rect(kTextInset, 60 + m_contentHeight + 5, width - 2 * kTextInset, m_footerViewHeight));
    // Slots sit 55 points apart and are 50 wide. Their height follows the strip, so they are
    // zero-height when there are no pictures.
    for (size_t i = 0; i < m_images.size(); ++i)
        m_images[i]->setFrame(ui::Rect(static_cast<double>(i) * 55, 0, 50, m_footerViewHeight));
}
