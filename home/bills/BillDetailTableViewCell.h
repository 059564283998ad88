/*
 * Declares the bill line cell with its reuse identifier and a fixed row height. The detail page
 * registers the cell under that identifier and returns that height for every row.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class BillListModel;

namespace ui {
class Label;
}

// One bill line of a month: the charge item and month, its amount and the part paid.
class BillDetailTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "BillDetailTableViewCell";
    // The labels' frames and the controller's row height both use this value, so the two stay in
    // step.
    static constexpr double Height = 44;

    explicit BillDetailTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<BillDetailTableViewCell> make();
    const char* className() const override { return "BillDetailTableViewCell"; }

    // Needs labels built by make. It overwrites all three texts, so a reused cell keeps no earlier
    // line.
    void loadCellData(const BillListModel& model);
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::Label> currentCost() const { return m_currentCost; }
    std::shared_ptr<ui::Label> paidCost() const { return m_paidCost; }

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_currentCost;
    std::shared_ptr<ui::Label> m_paidCost;
};
