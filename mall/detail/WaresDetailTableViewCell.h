#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class GoodsComment;

namespace ui {
class Label;
}

// A comment row of the goods detail page: the comment's text under a hairline.
class WaresDetailTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight { 56 };

    static std::shared_ptr<WaresDetailTableViewCell> make();

    const char* className() const override { return "WaresDetailTableViewCell"; }

    void loadCellData(const GoodsComment& comment);
    const std::shared_ptr<ui::Label>& descLabel() const { return m_descLabel; }

    void layoutSubviews() override;

private:
    WaresDetailTableViewCell();

    std::shared_ptr<ui::View> m_line;
    std::shared_ptr<ui::Label> m_descLabel;
};
