#pragma once

#include "platform/ui/TableViewCell.h"

#include <map>
#include <memory>
#include <string>

namespace ui {
class Label;
}

// A row of a label and a text that wraps over as many lines as it needs; the row grows with its text.
class BuildingsServicesBuildingInfoTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kTextFontSize { 15 };
    static constexpr double kTitleHeight { 21 };

    static std::shared_ptr<BuildingsServicesBuildingInfoTableViewCell> make();

    const char* className() const override { return "BuildingsServicesBuildingInfoTableViewCell"; }

    // The top and bottom margin of the text.
    static double textHeightOrgin() { return 5; }
    // The width of the text column.
    static double textWidth();
    // The height the text needs in the column, without the margins.
    static double textHeight(const std::string& text);
    // The row's height: the text's with its margins, and never less than the title's, so that a row of an
    // empty or one-line text does not run under the next one.
    static double rowHeight(const std::string& text);

    // Either the keys "title" and "text", or one label key with its value.
    void loadCellData(const std::map<std::string, std::string>& row);

    const std::shared_ptr<ui::Label>& title() const { return m_title; }
    const std::shared_ptr<ui::Label>& text() const { return m_text; }

private:
    BuildingsServicesBuildingInfoTableViewCell();

    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_text;
};
