#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
class ScrollView;
}

// The notice ticker's cell: a speaker and a title on the left, and the scroll view whose rows the home page
// builds and moves. The scroll view takes no touches, so a tap anywhere is a tap on the cell.
class CommunityMessageCollectionViewCell : public ui::CollectionViewCell {
public:
    // Room the ticker leaves beside its rows.
    static constexpr double kLeadingWidth { 107 };
    static constexpr double kTrailingWidth { 10 };

    static std::shared_ptr<CommunityMessageCollectionViewCell> make();

    const char* className() const override { return "CommunityMessageCollectionViewCell"; }

    std::shared_ptr<ui::ScrollView> scrollview() const { return m_scrollview; }
    std::shared_ptr<ui::Label> newsTypeLabel() const { return m_newsTypeLabel; }
    std::shared_ptr<ui::Label> titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;

private:
    CommunityMessageCollectionViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_speaker;
    std::shared_ptr<ui::Label> m_caption;
    std::shared_ptr<ui::View> m_divider;
    std::shared_ptr<ui::ScrollView> m_scrollview;
    std::shared_ptr<ui::Label> m_newsTypeLabel;
    std::shared_ptr<ui::Label> m_titleLabel;
};
