/*
 * Declares the question cell: a fixed folded height and an answer font size shared by the layout
 * and the height measure, a factory, fold and unfold calls, and accessors for the subviews.
 */
#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
class View;
}

// A frequent question of the customer-service centre that unfolds in place to show its answer.
class CustomerServiceCenterCollectionMsgViewCell : public ui::CollectionViewCell {
public:
    static inline const std::string kIdentifier { "CustomerServiceCenterCollectionMsgViewCell" };
    // The height of the question header; a folded item is exactly this tall, and an unfolded one
    // adds the measured answer.
    static constexpr double FoldedHeight = 43;
    // Shared by the answer label and unfoldedHeight so the measured height matches the drawn text.
    static constexpr double AnswerFontSize = 15;

    static std::shared_ptr<CustomerServiceCenterCollectionMsgViewCell> make();
    const char* className() const override { return "CustomerServiceCenterCollectionMsgViewCell"; }

    // The height of an unfolded question with that answer on a screen that wide.
    static double unfoldedHeight(const std::string& answer, double screenWidth);

    void setCell(const std::string& question, const std::string& answer);
    void showDetail();
    void hideDetail();
    // Resizes the content view for the current state; showDetail and hideDetail both end with it.
    void autoResizeFrame();
    double getCellHeight() const;

    std::shared_ptr<ui::Label> label() const { return m_label; }
    std::shared_ptr<ui::Label> detail() const { return m_detail; }
    std::shared_ptr<ui::View> detailView() const { return m_detailView; }
    std::shared_ptr<ui::ImageView> imgNor() const { return m_imgNor; }
    std::shared_ptr<ui::ImageView> imgSel() const { return m_imgSel; }

    void layoutSubviews() override;

private:
    CustomerServiceCenterCollectionMsgViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::View> m_detailView;
    std::shared_ptr<ui::Label> m_detail;
    std::shared_ptr<ui::ImageView> m_imgNor;
    std::shared_ptr<ui::ImageView> m_imgSel;
    std::shared_ptr<ui::View> m_line;
};
