#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class ticketModel;

namespace ui {
class ImageView;
class Label;
class View;
}

// One ticket of an order in the resident's tickets: its position, number and state, on the middle or,
// for the order's last ticket, the bottom picture of the ticket card.
class MyCouponsTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "MyCouponsTableViewCell";
    static constexpr double Height = 44;

    explicit MyCouponsTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<MyCouponsTableViewCell> make();

    const char* className() const override { return "MyCouponsTableViewCell"; }

    // index counts from 1; isButtom marks the order's last ticket.
    void loadCellData(const ticketModel& ticket, int64_t index, bool isButtom);

    const std::string& bgImgName() const { return m_bgImgName; }
    std::shared_ptr<ui::View> buttomLine() const { return m_buttomLine; }
    std::shared_ptr<ui::Label> ticketId() const { return m_ticketId; }
    std::shared_ptr<ui::Label> ticketNo() const { return m_ticketNo; }
    std::shared_ptr<ui::Label> state() const { return m_state; }

    void layoutSubviews() override;

private:
    std::string m_bgImgName;
    std::shared_ptr<ui::ImageView> m_bgImg;
    std::shared_ptr<ui::View> m_buttomLine;
    std::shared_ptr<ui::Label> m_ticketId;
    std::shared_ptr<ui::Label> m_ticketNo;
    std::shared_ptr<ui::Label> m_state;
};
