/*
 * Declares the table cell that shows one after-sale reason's name in a single label.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class AfterSalesReason;

namespace ui {
class Label;
}

// One after-sale reason: its name.
class AfterSaleReasonTableViewCell : public ui::TableViewCell {
public:
    // The reason list registers its factory under this same string and dequeues cells with it.
    static constexpr const char* ReuseIdentifier = "AfterSaleReasonTableViewCell";

    AfterSaleReasonTableViewCell();
    static std::shared_ptr<AfterSaleReasonTableViewCell> make();

    const char* className() const override { return "AfterSaleReasonTableViewCell"; }

    void loadCellData(const AfterSalesReason& reason);
    std::shared_ptr<ui::Label> afterSaleReasonLabel() const { return m_label; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_label;
};
