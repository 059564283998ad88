/*
 * Declares the filter row cell. Because the constructor is private, cells are built only through
 * make(), so each cell comes with its label already in place.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A row of the filter page: one category name.
class FilterTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<FilterTableViewCell> make();

    const char* className() const override { return "FilterTableViewCell"; }

    void loadCellData(const std::string& filter);
    const std::shared_ptr<ui::Label>& filterType() const { return m_filterType; }

    void layoutSubviews() override;

private:
    FilterTableViewCell();

    std::shared_ptr<ui::Label> m_filterType;
};
