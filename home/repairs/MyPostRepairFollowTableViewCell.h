/*
 * Declares the handling-step row: reuse identifier and 70-point height constants, a factory that
 * builds its dot and labels, a loader that takes an OrderTrackModel, and accessors to the two
 * labels while the dot stays private.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class OrderTrackModel;

namespace ui {
class Label;
}

// One handling step of a post: what was done and when.
class MyPostRepairFollowTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "MyPostRepairFollowTableViewCell";
    static constexpr double Height = 70;

    // No default identifier; make() passes ReuseIdentifier.
    explicit MyPostRepairFollowTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<MyPostRepairFollowTableViewCell> make();

    const char* className() const override { return "MyPostRepairFollowTableViewCell"; }

    void loadCellData(const OrderTrackModel& step);

    std::shared_ptr<ui::Label> postRepairDetail() const { return m_postRepairDetail; }
    std::shared_ptr<ui::Label> postRepairDate() const { return m_postRepairDate; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_dot;
    std::shared_ptr<ui::Label> m_postRepairDetail;
    std::shared_ptr<ui::Label> m_postRepairDate;
};
