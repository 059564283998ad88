/*
 * Declares the ticket row cell; ticketModel and ui::Label are only forward-declared, so including
 * files need not pull in their headers.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class ticketModel;

namespace ui {
class Label;
}

// A ticket row of the group-buy orders page: its position, number and a state that is always "未使用".
class GrouponOrderListTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "GrouponOrderListTableViewCell";
    // The orders page returns this for every row's height.
    static constexpr double Height = 44;

    explicit GrouponOrderListTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<GrouponOrderListTableViewCell> make();

    const char* className() const override { return "GrouponOrderListTableViewCell"; }

    // num is the ticket's position shown after "团购券"; the state label is not taken from the
    // ticket.
    void loadCellData(const ticketModel& ticket, int64_t num);

    std::shared_ptr<ui::Label> grouponName() const { return m_grouponName; }
    std::shared_ptr<ui::Label> grouponNo() const { return m_grouponNo; }
    std::shared_ptr<ui::Label> grouponState() const { return m_grouponState; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_grouponName;
    std::shared_ptr<ui::Label> m_grouponNo;
    std::shared_ptr<ui::Label> m_grouponState;
};
