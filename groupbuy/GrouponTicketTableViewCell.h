/*
 * Declares the paid-order ticket row, with its reuse identifier, a fixed 44-point height and the
 * factory that builds its two labels.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class ticketModel;

namespace ui {
class Label;
}

// A ticket of a paid group-buy order: its position ("团购券1") and its number.
class GrouponTicketTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "GrouponTicketTableViewCell";
    static constexpr double Height = 44;

    explicit GrouponTicketTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<GrouponTicketTableViewCell> make();

    const char* className() const override { return "GrouponTicketTableViewCell"; }

    // Takes the zero-based table row, not the number to display.
    void loadCellData(const ticketModel& ticket, int row);

    std::shared_ptr<ui::Label> positionLabel() const { return m_positionLabel; }
    std::shared_ptr<ui::Label> ticketNoLabel() const { return m_ticketNoLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_positionLabel;
    std::shared_ptr<ui::Label> m_ticketNoLabel;
};
