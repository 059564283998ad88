/*
 * Declares the table cell for one tracking step. make returns a cell whose description, time and
 * rule are already added to the content view; the constructor alone adds none of them.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class OrderTrackModel;

namespace ui {
class Label;
class View;
}

// One handling step of an order: its text over its time.
class PersonalCenterMyOrderTrackCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyOrderTrackCell";

    // Defaults to ReuseIdentifier, the identifier the tracking page registers and dequeues with.
    explicit PersonalCenterMyOrderTrackCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<PersonalCenterMyOrderTrackCell> make();

    const char* className() const override { return "PersonalCenterMyOrderTrackCell"; }

    void setCellText(const OrderTrackModel& step);

    std::shared_ptr<ui::Label> service() const { return m_service; }
    std::shared_ptr<ui::Label> time() const { return m_time; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_dot;
    std::shared_ptr<ui::Label> m_service;
    std::shared_ptr<ui::Label> m_time;
    std::shared_ptr<ui::View> m_line;
};
