#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class ImageView;
}

class NHStarRatingView;

// Hears every score the view applies, from touches or from code. Every method is optional.
class StarRatingViewDelegate {
public:
    virtual ~StarRatingViewDelegate() = default;
    // The score is the lit share of the bar, 0 to 1.
    virtual void score(NHStarRatingView&, float score) { }
};

// A bar of five stars: the lit bar ("ForegroundStar") drawn over the unlit one ("BackgroundStar"), cut at
// the score. While editable, touching or sliding along the bar sets the score. The view keeps no score of
// its own: it is the lit part's width.
class NHStarRatingView : public ui::View {
public:
    static std::shared_ptr<NHStarRatingView> make(const ui::Rect& frame, int32_t numberOfStar = 5);

    const char* className() const override { return "NHStarRatingView"; }

    int32_t numberOfStar() const { return m_numberOfStar; }
    bool isEdit() const { return m_isEdit; }
    void setIsEdit(bool edit) { m_isEdit = edit; }
    // Whether a touched share is read to one decimal (whole fifths after the star step) or two.
    bool rounding() const { return m_rounding; }
    void setRounding(bool rounding) { m_rounding = rounding; }
    std::weak_ptr<StarRatingViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<StarRatingViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Clamps the score to 0..1 and applies it. The completion runs only on the animated road.
    void setScore(float score, bool animated, std::function<void(bool finished)> completion = {});

    std::shared_ptr<ui::View> starBackgroundView() const { return m_starBackgroundView; }
    std::shared_ptr<ui::View> starForegroundView() const { return m_starForegroundView; }
    std::shared_ptr<ui::ImageView> back() const { return m_back; }
    std::shared_ptr<ui::ImageView> fore() const { return m_fore; }

    void touchesMoved(const ui::Touch&) override;
    void touchesEnded(const ui::Touch&) override;

private:
    NHStarRatingView(const ui::Rect& frame, int32_t numberOfStar);
    void setUp();
    // Every score change goes through here: x in the view's coordinates.
    void applyPoint(ui::Point point);

    int32_t m_numberOfStar { 5 };
    bool m_isEdit { true };
    bool m_rounding { true };
    std::weak_ptr<StarRatingViewDelegate> m_delegate;
    std::shared_ptr<ui::View> m_starBackgroundView;
    std::shared_ptr<ui::View> m_starForegroundView;
    std::shared_ptr<ui::ImageView> m_back;
    std::shared_ptr<ui::ImageView> m_fore;
};
