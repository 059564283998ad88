/*
 * Declares the share-list row: make builds its tick image and two labels, loadCellData fills them,
 * and read-only getters expose them.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A row of the older share page: a tick mark shown while selected, "团购券n" and a title.
class MyCouponsShareTableViewCell : public ui::TableViewCell {
public:
    // Both the table's registration and the constructor's default use this identifier, so cells
    // made either way are reused by the same table.
    static constexpr const char* ReuseIdentifier = "MyCouponsShareTableViewCell";
    // The share page returns this as every row's height.
    static constexpr double Height = 44;

    explicit MyCouponsShareTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<MyCouponsShareTableViewCell> make();

    const char* className() const override { return "MyCouponsShareTableViewCell"; }

    void loadCellData(int64_t index, const std::string& title);
    void setSelected(bool selected, bool animated = false) override;

    std::shared_ptr<ui::ImageView> check() const { return m_check; }
    std::shared_ptr<ui::Label> index() const { return m_index; }
    std::shared_ptr<ui::Label> title() const { return m_title; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_check;
    std::shared_ptr<ui::Label> m_index;
    std::shared_ptr<ui::Label> m_title;
};
