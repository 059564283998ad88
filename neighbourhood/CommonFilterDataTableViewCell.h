/*
 * Declares the option row of the filter drop-down, which exposes its one label.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// One option of a filter bar's drop-down list.
class CommonFilterDataTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<CommonFilterDataTableViewCell> make();

    const char* className() const override { return "CommonFilterDataTableViewCell"; }

    void loadCellData(const std::string& text);
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    void layoutSubviews() override;

private:
    // Private, so cells come only from make, which also builds the label loadCellData writes to.
    CommonFilterDataTableViewCell();

    std::shared_ptr<ui::Label> m_label;
};
