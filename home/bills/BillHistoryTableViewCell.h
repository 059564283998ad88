/*
 * Declares the payment record cell with its reuse identifier and row height.
 * BillHistoryViewController registers the cell under that identifier and returns that height for
 * every row.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class PaymentHistoryModel;

namespace ui {
class Label;
}

// One payment record: its payment type, "￥" amount, date and confirmation state.
class BillHistoryTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "BillHistoryTableViewCell";
    // The lower labels end at 34 + 20 = 54, which fits inside 64.
    static constexpr double Height = 64;

    explicit BillHistoryTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<BillHistoryTableViewCell> make();
    const char* className() const override { return "BillHistoryTableViewCell"; }

    // Needs labels built by make. It sets all four texts and the state color each time.
    void loadCellData(const PaymentHistoryModel& model);
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> payType() const { return m_payType; }
    std::shared_ptr<ui::Label> money() const { return m_money; }
    std::shared_ptr<ui::Label> date() const { return m_date; }
    std::shared_ptr<ui::Label> state() const { return m_state; }

private:
    std::shared_ptr<ui::Label> m_payType;
    std::shared_ptr<ui::Label> m_money;
    std::shared_ptr<ui::Label> m_date;
    std::shared_ptr<ui::Label> m_state;
};
