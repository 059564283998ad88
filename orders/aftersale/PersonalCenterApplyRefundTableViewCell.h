#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
}

// A refund way (title and description) or a refund reason (title only) with a check mark that shows
// exactly while the row is selected.
class PersonalCenterApplyRefundTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PersonalCenterApplyRefundTableViewCell";

    PersonalCenterApplyRefundTableViewCell();
    static std::shared_ptr<PersonalCenterApplyRefundTableViewCell> make();

    const char* className() const override { return "PersonalCenterApplyRefundTableViewCell"; }

    // One or two texts; an empty list changes nothing.
    void loadCellData(const std::vector<std::string>& texts, bool isSelect);
    void setSelected(bool selected, bool animated = false) override;

    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::Label> desc() const { return m_desc; }
    std::shared_ptr<ui::ImageView> selImg() const { return m_selImg; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_desc;
    std::shared_ptr<ui::ImageView> m_selImg;
};
