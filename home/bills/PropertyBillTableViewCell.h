#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

class BillListModel;

namespace ui {
class ImageView;
class Label;
class View;
}

// One bill line on the bill page's month timeline: month and year on the left, the charge item, its amount
// and a paid mark on the right. Connector lines above and below the dot join the rows: the first row has
// none above, the last none below.
class PropertyBillTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "PropertyBillTableViewCell";
    static constexpr double Height = 70;
    // The row's place on the timeline.
    enum CellType { First = 0, Middle = 1, Last = 2 };

    explicit PropertyBillTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<PropertyBillTableViewCell> make();
    const char* className() const override { return "PropertyBillTableViewCell"; }

    void loadCellModelData(const BillListModel& model, int cellType);
    // A plain list whose item 1 is the charge item.
    void loadCellData(const std::vector<std::string>& items, int cellType);
    void layoutSubviews() override;

    std::shared_ptr<ui::View> contentBgView() const { return m_contentBgView; }
    std::shared_ptr<ui::Label> month() const { return m_month; }
    std::shared_ptr<ui::Label> year() const { return m_year; }
    std::shared_ptr<ui::Label> cost() const { return m_cost; }
    std::shared_ptr<ui::Label> unpay() const { return m_unpay; }
    std::shared_ptr<ui::Label> unPayMarkLabel() const { return m_unPayMarkLabel; }
    std::shared_ptr<ui::ImageView> topLeftLineImgView() const { return m_topLeftLineImgView; }
    std::shared_ptr<ui::ImageView> topRightLineImgView() const { return m_topRightLineImgView; }
    std::shared_ptr<ui::ImageView> bottomLeftLineImgView() const { return m_bottomLeftLineImgView; }
    std::shared_ptr<ui::ImageView> bottomRightLineImgView() const { return m_bottomRightLineImgView; }

private:
    void setLines(int cellType);

    std::shared_ptr<ui::View> m_contentBgView;
    std::shared_ptr<ui::Label> m_month;
    std::shared_ptr<ui::Label> m_year;
    std::shared_ptr<ui::Label> m_cost;
    std::shared_ptr<ui::Label> m_unpay;
    std::shared_ptr<ui::Label> m_unPayMarkLabel;
    std::shared_ptr<ui::View> m_dot;
    std::shared_ptr<ui::ImageView> m_topLeftLineImgView;
    std::shared_ptr<ui::ImageView> m_topRightLineImgView;
    std::shared_ptr<ui::ImageView> m_bottomLeftLineImgView;
    std::shared_ptr<ui::ImageView> m_bottomRightLineImgView;
};
