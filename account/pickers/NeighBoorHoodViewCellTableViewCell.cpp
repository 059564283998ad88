/*
 * Fills and lays out one row of the neighbourhood picker. make builds the single title label at a
 * starting frame, loadCellData writes the project name into it, and layoutSubviews stretches it
 * across the content width.
 */
#include "account/pickers/NeighBoorHoodViewCellTableViewCell.h"

#include "account/pickers/NeighBorHoodModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

NeighBoorHoodViewCellTableViewCell::NeighBoorHoodViewCellTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<NeighBoorHoodViewCellTableViewCell> NeighBoorHoodViewCellTableViewCell::make(
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<NeighBoorHoodViewCellTableViewCell>(reuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    // A starting frame; the first layout replaces it with one fitted to the content view.
    cell->m_title = ui::make<ui::Label>(ui::Rect(15, 0, 345, Height));
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::white(0.2));
    cell->contentView()->addSubview(cell->m_title);
    return cell;
}

void NeighBoorHoodViewCellTableViewCell::loadCellData(const NeighBorHoodModel& model)
{
    // A model without a project name shows empty text, clearing a reused row.
    m_title->setText(model.projectName().value_or(""));
}

void NeighBoorHoodViewCellTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (m_title) {
        auto bounds = contentView()->bounds();
        // Keeps a 15-point inset on both sides: a 375-wide content view gives a 345-wide label,
        // the same as the starting frame.
        m_title->setFrame(ui::Rect(15, 0, std::max(0.0, bounds.width() - 30), bounds.height()));
    }
}
