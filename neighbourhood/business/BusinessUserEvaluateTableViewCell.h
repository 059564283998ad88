#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class NHStarRatingView;
class SurroundBusinessReviewModel;

namespace ui {
class ImageView;
class Label;
}

// One evaluation of a business: the reviewer's round picture, masked name, stars, time, spend per person and
// the text, which wraps over as many lines as it needs.
class BusinessUserEvaluateTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kTextOriginY { 39 };
    static constexpr double kTextMarginBottom { 10 };
    static constexpr double kCellFixHeight { 91 };
    static constexpr double kTextFontSize { 15 };

    static std::shared_ptr<BusinessUserEvaluateTableViewCell> make();

    const char* className() const override { return "BusinessUserEvaluateTableViewCell"; }

    static double textWidth();
    // The row height for an evaluation text: the text's height + 39 + 10, at least 91.
    static double heightForText(const std::string& text);

    void loadCellData(const SurroundBusinessReviewModel& review);
    double autoResizeCellHeight() const;

    const std::shared_ptr<ui::ImageView>& userIcon() const { return m_userIcon; }
    const std::shared_ptr<ui::Label>& userName() const { return m_userName; }
    const std::shared_ptr<ui::Label>& time() const { return m_time; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return m_priceLabel; }
    const std::shared_ptr<ui::Label>& evaluateLabel() const { return m_evaluateLabel; }
    const std::shared_ptr<NHStarRatingView>& startView() const { return m_startView; }

    void layoutSubviews() override;

private:
    BusinessUserEvaluateTableViewCell();
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_userIcon;
    std::shared_ptr<ui::Label> m_userName;
    std::shared_ptr<ui::Label> m_time;
    std::shared_ptr<ui::Label> m_priceLabel;
    std::shared_ptr<ui::Label> m_evaluateLabel;
    std::shared_ptr<ui::View> m_startViewBg;
    std::shared_ptr<NHStarRatingView> m_startView;
    std::shared_ptr<ui::View> m_hLine;
};
