#pragma once

#include "platform/ui/TableViewCell.h"

#include <array>
#include <memory>
#include <string>

class AfterSaleDealRecordDetail;

namespace ui {
class ImageView;
class Label;
class View;
}

// One handling step of an after-sale application in a bordered box: its title, time and text, and a strip
// with up to three of its pictures when it has any.
class AfterSaleHistoryTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "AfterSaleHistoryTableViewCell";
    static constexpr double PictureStripHeight = 50;

    AfterSaleHistoryTableViewCell();
    static std::shared_ptr<AfterSaleHistoryTableViewCell> make();

    const char* className() const override { return "AfterSaleHistoryTableViewCell"; }

    // The height of a step's row: 115 points without pictures, 165 with, plus what its text needs beyond 43.
    static double rowHeight(const AfterSaleDealRecordDetail& step);
    // The height the text needs in 14-point type across the screen less 30 points.
    static double contentTextHeight(const std::string& content);

    void loadCellData(const AfterSaleDealRecordDetail& step);

    std::shared_ptr<ui::Label> operationName() const { return m_operationName; }
    std::shared_ptr<ui::Label> operationTime() const { return m_operationTime; }
    std::shared_ptr<ui::Label> content() const { return m_content; }
    std::shared_ptr<ui::View> bgView() const { return m_bgView; }
    std::shared_ptr<ui::View> footerView() const { return m_footerView; }
    std::shared_ptr<ui::ImageView> cellImageView(int number) const;
    double contentHeight() const { return m_contentHeight; }
    double bgViewHeight() const { return m_bgViewHeight; }
    double footerViewHeight() const { return m_footerViewHeight; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::Label> m_operationName;
    std::shared_ptr<ui::Label> m_operationTime;
    std::shared_ptr<ui::Label> m_content;
    std::shared_ptr<ui::View> m_footerView;
    std::array<std::shared_ptr<ui::ImageView>, 3> m_images;
    double m_contentHeight { 0 };
    double m_bgViewHeight { 115 };
    double m_footerViewHeight { 0 };
};
