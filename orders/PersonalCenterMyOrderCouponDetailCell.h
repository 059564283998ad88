#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class ticketModel;

namespace ui {
class Button;
class Label;
class View;
}

// A ticket of a group-buy order on the order detail: its ordinal, number and state, and a check box for the
// tickets still unused, which the resident ticks for a refund. Every fill starts from the empty row, so a
// reused row keeps neither the state text nor the check box of the ticket it showed before.
class PersonalCenterMyOrderCouponDetailCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyOrderCouponDetailCell";
    static constexpr double CheckBoxWidth = 36;

    explicit PersonalCenterMyOrderCouponDetailCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<PersonalCenterMyOrderCouponDetailCell> make();

    const char* className() const override { return "PersonalCenterMyOrderCouponDetailCell"; }

    // The ticket, its 1-based position and whether it is the last row.
    void loadCellData(const ticketModel& ticket, long index, bool isButtom);
    void checkBoxBtnClickHandler();

    // Told the check box's new state.
    std::function<void(bool)> selectGrouponsBlock;

    std::shared_ptr<ui::Label> ticketId() const { return m_ticketId; }
    std::shared_ptr<ui::Label> ticketNo() const { return m_ticketNo; }
    std::shared_ptr<ui::Label> state() const { return m_state; }
    std::shared_ptr<ui::Button> checkBoxBtn() const { return m_checkBoxBtn; }
    double checkBoxWidth() const { return m_checkBoxWidth; }
    std::shared_ptr<ui::View> bg() const { return m_bg; }
    std::shared_ptr<ui::View> bg1() const { return m_bg1; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void reset();

    std::shared_ptr<ui::View> m_bg;
    std::shared_ptr<ui::View> m_bg1;
    std::shared_ptr<ui::Label> m_ticketId;
    std::shared_ptr<ui::Label> m_ticketNo;
    std::shared_ptr<ui::Label> m_state;
    std::shared_ptr<ui::Button> m_checkBoxBtn;
    double m_checkBoxWidth { 0 };
};
