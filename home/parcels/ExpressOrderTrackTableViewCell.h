/*
 * Declares the tracking-step row: a factory that builds its labels and hairline, a loader that
 * fills them from one step, and a layout that stacks them. The tracking page registers make under
 * ReuseIdentifier and dequeues by that key; the constructor alone builds no subviews.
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

// One tracking step: its description over its time, with a hairline below.
class ExpressOrderTrackTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "ExpressOrderTrackTableViewCell";

    explicit ExpressOrderTrackTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<ExpressOrderTrackTableViewCell> make();

    const char* className() const override { return "ExpressOrderTrackTableViewCell"; }

    void loadCellData(const OrderTrackModel& step);

    std::shared_ptr<ui::Label> descLabel() const { return m_descLabel; }
    std::shared_ptr<ui::Label> timeLabel() const { return m_timeLabel; }
    std::shared_ptr<ui::View> hLine() const { return m_hLine; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_dot;
    std::shared_ptr<ui::Label> m_descLabel;
    std::shared_ptr<ui::Label> m_timeLabel;
    std::shared_ptr<ui::View> m_hLine;
};
