/*
 * Declares the visitor row cell: its reuse identifier, its fixed height, and accessors to the
 * labels the list page fills in cellForRowAtIndexPath.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A row of "我的访客": the visitor's name and state on top, the pass's start and end below.
class MyVisitorTableViewCell : public ui::TableViewCell {
public:
    // The list page registers and dequeues the cell under this identifier; the two must match for
    // its cast to hold.
    static constexpr const char* ReuseIdentifier { "MyVisitorTableViewCell" };
    // Returned by the list page for every row; the lowest label laid out in layoutSubviews ends at
    // 74.
    static constexpr double Height { 80 };

    explicit MyVisitorTableViewCell(std::string reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "MyVisitorTableViewCell"; }

    std::shared_ptr<ui::Label> VisitorName() const { return m_VisitorName; }
    std::shared_ptr<ui::Label> startTimeLabel() const { return m_startTimeLabel; }
    std::shared_ptr<ui::Label> endTimeLabel() const { return m_endTimeLabel; }
    std::shared_ptr<ui::Label> YorNlabel() const { return m_YorNlabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_VisitorName;
    std::shared_ptr<ui::Label> m_startTimeLabel;
    std::shared_ptr<ui::Label> m_endTimeLabel;
    std::shared_ptr<ui::Label> m_YorNlabel;
};
