/*
 * Lays out one fact row of the detail page: a grey label 65 wide at x 15 and a wrapping text
 * column from x 90 to 15 short of the screen's right edge. The static helpers measure text against
 * that same column width, so the controller can size rows before any cell exists. loadCellData
 * then sets frames straight from those helpers rather than waiting for a layout pass.
 */
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoTableViewCell.h"

#include "app/Common.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

BuildingsServicesBuildingInfoTableViewCell::BuildingsServicesBuildingInfoTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "BuildingsServicesBuildingInfoTableViewCell")
{
}

std::shared_ptr<BuildingsServicesBuildingInfoTableViewCell> BuildingsServicesBuildingInfoTableViewCell::make()
{
    // The constructor is private, so make_shared cannot reach it and the cell is built with new.
    std::shared_ptr<BuildingsServicesBuildingInfoTableViewCell> cell(new BuildingsServicesBuildingInfoTableViewCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(kTextFontSize));
    cell->m_title->setTextColor(ui::Color::rgb255(120, 120, 120));
    cell->contentView()->addSubview(cell->m_title);
    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(kTextFontSize));
    cell->m_text->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_text->setNumberOfLines(0);
    cell->contentView()->addSubview(cell->m_text);
    return cell;
}

// On a 375-wide screen the column is 375 - 90 - 15 = 270 points.
double BuildingsServicesBuildingInfoTableViewCell::textWidth() { return ui::Window::screenSize().width - 90 - 15; }

double BuildingsServicesBuildingInfoTableViewCell::textHeight(const std::string& text)
{
    // Measured with the same font size as the text label, so the frame set in loadCellData fits
    // the drawn text.
    return Common::labelDemandHeightWithText(text, ui::Font::systemFont(kTextFontSize), ui::Size { textWidth(), 2000 });
}

double BuildingsServicesBuildingInfoTableViewCell::rowHeight(const std::string& text)
{
    // A text measured at 18 gives max(18, 21) + 2 × 5 = 31; an empty text still gets 21 + 10 = 31.
    return std::max(textHeight(text), kTitleHeight) + 2 * textHeightOrgin();
}

void BuildingsServicesBuildingInfoTableViewCell::loadCellData(const std::map<std::string, std::string>& row)
{
    std::string label, text;
    // A row with a "title" key uses it and its "text", empty when absent; otherwise the map's
    // first entry in key order serves as label and value, and an empty map leaves both empty.
    if (auto title = row.find("title"); title != row.end()) {
        label = title->second;
        if (auto value = row.find("text"); value != row.end())
            text = value->second;
    } else if (!row.empty()) {
        label = row.begin()->first;
        text = row.begin()->second;
    }
    // The colon is added even to an empty label.
    m_title->setText(label + ":");
    m_title->setFrame(ui::Rect(15, textHeightOrgin(), 65, kTitleHeight));
    auto height = textHeight(text);
    m_text->setFrame(ui::Rect(90, textHeightOrgin(), textWidth(), height));
    m_text->setText(text);
    // The content view is stretched to the full screen width and to the same height the static
    // helper gives.
    contentView()->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, rowHeight(text)));
}
