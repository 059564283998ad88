#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <memory>

namespace ui {

class CollectionView;

// An item of a collection view. Screens put their views in contentView, which always fills the cell. A tap
// on the cell selects its item; a touch on a control inside it (or a view with its own gesture recognisers)
// stays that view's. While a finger presses the cell it is highlighted: the selected background view shows,
// or, without one, a grey fill behind the content.
class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(const Rect& frame = Rect(0, 0, 50, 50));

    const char* className() const override { return "CollectionViewCell"; }

    std::shared_ptr<View> contentView() const;
    std::shared_ptr<View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> view);
    // Shown behind the content while the cell is highlighted or selected.
    std::shared_ptr<View> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    void draw(GraphicsContext&) override;
    std::shared_ptr<View> hitTest(Point point) override;
    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;

protected:
    void didMoveToSuperview() override { assemble(); }

private:
    void assemble();
    std::shared_ptr<CollectionView> collectionView() const;
    void updateSelectedBackground();

    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    bool m_selected { false };
    bool m_highlighted { false };
};

}
