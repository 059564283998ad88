#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class Label;
}

// A facts row of the house detail: one or two label and value pairs side by side.
class HousesServicesHouseDescTableViewCell : public ui::TableViewCell {
public:
    using Pair = std::pair<std::string, std::string>;

    static std::shared_ptr<HousesServicesHouseDescTableViewCell> make();

    const char* className() const override { return "HousesServicesHouseDescTableViewCell"; }

    // No pair, nothing changes; one pair hides the second column.
    void loadCellData(const std::vector<Pair>& row);

    const std::shared_ptr<ui::Label>& title1() const { return m_title1; }
    const std::shared_ptr<ui::Label>& text1() const { return m_text1; }
    const std::shared_ptr<ui::Label>& title2() const { return m_title2; }
    const std::shared_ptr<ui::Label>& text2() const { return m_text2; }

    void layoutSubviews() override;

private:
    HousesServicesHouseDescTableViewCell();

    std::shared_ptr<ui::Label> m_title1, m_text1, m_title2, m_text2;
};
