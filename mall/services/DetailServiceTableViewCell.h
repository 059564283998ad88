/*
 * Declares a one-title row whose private constructor leaves make as the only way to build it, and
 * so to get its label.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A row of the service detail table: one title.
class DetailServiceTableViewCell : public ui::TableViewCell {
public:
    // Serves both as the reuse identifier and as the className answer.
    static constexpr const char* Identifier = "DetailServiceTableViewCell";

    static std::shared_ptr<DetailServiceTableViewCell> make();

    const char* className() const override { return Identifier; }

    void loadCellData(const std::string& text);
    const std::shared_ptr<ui::Label>& title() const { return m_title; }

    void layoutSubviews() override;

private:
    DetailServiceTableViewCell();

    std::shared_ptr<ui::Label> m_title;
};
