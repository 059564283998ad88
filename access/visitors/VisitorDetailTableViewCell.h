/*
 * Declares the detail row cell. Callers fill its two labels through the accessors, and the cell
 * itself only lays them out.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A row of "访客详情": the title at the left, the value at the right.
class VisitorDetailTableViewCell : public ui::TableViewCell {
public:
    // The constructor's default, so a plain make_shared gives a cell with this identifier.
    static constexpr const char* ReuseIdentifier { "VisitorDetailTableViewCell" };

    explicit VisitorDetailTableViewCell(std::string reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "VisitorDetailTableViewCell"; }

    std::shared_ptr<ui::Label> leftlabel() const { return m_leftlabel; }
    std::shared_ptr<ui::Label> rightlabel() const { return m_rightlabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_leftlabel;
    std::shared_ptr<ui::Label> m_rightlabel;
};
