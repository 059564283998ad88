/*
 * Declares the neighbourhood picker row, which shows one project name at a fixed height. Only make
 * creates the title label that loadCellData writes to, so rows must be built through make.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class NeighBorHoodModel;

namespace ui {
class Label;
}

// A row of the neighbourhood search: the project's name.
class NeighBoorHoodViewCellTableViewCell : public ui::TableViewCell {
public:
    // Also the title label's starting height in make.
    static constexpr double Height = 40;

    explicit NeighBoorHoodViewCellTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<NeighBoorHoodViewCellTableViewCell> make(
        const std::string& reuseIdentifier = "NeighBoorHoodViewCellTableViewCell");

    const char* className() const override { return "NeighBoorHoodViewCellTableViewCell"; }

    // Null when the cell was built with the bare constructor.
    std::shared_ptr<ui::Label> title() const { return m_title; }
    void loadCellData(const NeighBorHoodModel& model);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_title;
};
