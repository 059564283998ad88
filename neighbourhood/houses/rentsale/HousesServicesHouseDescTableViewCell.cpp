/*
 * Builds a facts row of four labels and fills it from one or two label and value pairs.
 * loadCellData shows or hides the second column, and layoutSubviews reads that hidden state to
 * size the first value, so the row must be loaded before it is laid out.
 */
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescTableViewCell.h"

#include "platform/ui/Label.h"

HousesServicesHouseDescTableViewCell::HousesServicesHouseDescTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "HousesServicesHouseDescTableViewCell")
{
}

std::shared_ptr<HousesServicesHouseDescTableViewCell> HousesServicesHouseDescTableViewCell::make()
{
    std::shared_ptr<HousesServicesHouseDescTableViewCell> cell(new HousesServicesHouseDescTableViewCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The loop goes through pointers to the members, so each of the four labels gets the same
    // 14-point font and joins the content view.
    for (auto* slot : { &cell->m_title1, &cell->m_text1, &cell->m_title2, &cell->m_text2 }) {
        *slot = ui::make<ui::Label>();
        (*slot)->setFont(ui::Font::systemFont(14));
        cell->contentView()->addSubview(*slot);
    }
    for (auto& title : { cell->m_title1, cell->m_title2 })
        title->setTextColor(ui::Color::rgb255(120, 120, 120));
    for (auto& text : { cell->m_text1, cell->m_text2 })
        text->setTextColor(ui::Color::rgb255(57, 57, 57));
    return cell;
}

void HousesServicesHouseDescTableViewCell::loadCellData(const std::vector<Pair>& row)
{
    if (row.empty())
        return;
    m_title1->setText(row[0].first + ":");
    m_text1->setText(row[0].second);
    bool second = row.size() > 1;
    m_title2->setHidden(!second);
    m_text2->setHidden(!second);
    if (second) {
        m_title2->setText(row[1].first + ":");
        m_text2->setText(row[1].second);
    }
}

void HousesServicesHouseDescTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // On a 375-point width, half is 187.5: the first value starts at x 60 and is 122.5 points wide
    // with two pairs or 310 with one, and the second title starts at x 192.5.
    auto half = bounds.width() / 2;
    // A row with one pair gives its value the whole width.
    auto firstWidth = m_title2->isHidden() ? bounds.width() - 65 : half - 65;
    m_title1->setFrame(ui::Rect(15, 0, 45, bounds.height()));
    m_text1->setFrame(ui::Rect(60, 0, firstWidth, bounds.height()));
    m_title2->setFrame(ui::Rect(half + 5, 0, 45, bounds.height()));
    m_text2->setFrame(ui::Rect(half + 50, 0, half - 60, bounds.height()));
}
