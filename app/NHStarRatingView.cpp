/*
 * Draws the rating as two stacked bars of star pictures and moves the lit bar's right edge to show
 * a score. Touches and setScore both turn into an x position for applyPoint, which rounds the
 * share, resizes the lit bar and tells the delegate.
 */
#include "app/NHStarRatingView.h"

#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double touchAnimationSeconds = 0.2;

}

std::shared_ptr<NHStarRatingView> NHStarRatingView::make(const ui::Rect& frame, int32_t numberOfStar)
{
    // The constructor is private, so every view gets its bars here and is owned by a shared_ptr,
    // which setScore and touchesEnded need for shared_from_this.
    std::shared_ptr<NHStarRatingView> view(new NHStarRatingView(frame, numberOfStar));
    view->setUp();
    return view;
}

NHStarRatingView::NHStarRatingView(const ui::Rect& frame, int32_t numberOfStar)
    : View(frame)
    , m_numberOfStar(numberOfStar)
{
}

void NHStarRatingView::setUp()
{
    m_isEdit = true;
    m_rounding = true;
    // Removes earlier bars so that running setUp again does not stack a second pair.
    if (m_starBackgroundView)
        m_starBackgroundView->removeFromSuperview();
    if (m_starForegroundView)
        m_starForegroundView->removeFromSuperview();

    // The bars take no touches themselves, so that touches on them reach this view.
    auto makeBar = [this](const std::string& imageName, std::shared_ptr<ui::ImageView>& picture) {
        auto bar = ui::make<ui::View>(bounds());
        bar->setClipsToBounds(true);
        bar->setUserInteractionEnabled(false);
        picture = ui::make<ui::ImageView>(bounds());
        picture->setImage(ui::Image::named(imageName));
        bar->addSubview(picture);
        return bar;
    };
    m_starBackgroundView = makeBar("BackgroundStar", m_back);
    m_starForegroundView = makeBar("ForegroundStar", m_fore);
    addSubview(m_starBackgroundView);
    addSubview(m_starForegroundView);
}

void NHStarRatingView::applyPoint(ui::Point point)
{
    double width = bounds().width();
    // A NaN x counts as 0 and any other x is held to 0..width, so the lit bar never reaches past
    // the view.
    double x = std::isnan(point.x) ? 0 : std::clamp(point.x, 0.0, std::max(width, 0.0));
    float share = 0;
    if (width > 0) {
        // Read back from text, as the score has always been rounded.
        char text[32];
        std::snprintf(text, sizeof text, m_rounding ? "%0.1f" : "%0.2f", x / width);
        share = std::strtof(text, nullptr);
        // Odd tenths move up to the next even one, so that with one decimal the score is whole stars.
        float tenths = share * 10.0f;
        // Example: a touch at 46% prints as "0.5"; five tenths are odd, so the score becomes 0.6.
        if (static_cast<int>(tenths) % 2 != 0)
            share = static_cast<float>(static_cast<double>(share) + 0.1);
    }
    // With a zero width the share stays 0 and the lit bar collapses.
    m_starForegroundView->setFrame({ 0, 0, share * width, bounds().height() });
    if (auto delegate = m_delegate.lock())
        delegate->score(*this, share);
}

void NHStarRatingView::setScore(float score, bool animated, std::function<void(bool finished)> completion)
{
    score = std::clamp(score, 0.0f, 1.0f);
    ui::Point point { score * bounds().width(), 0 };
    if (!animated) {
        applyPoint(point);
        return;
    }
    // The animation block holds the view alive until it runs.
    auto self = std::static_pointer_cast<NHStarRatingView>(shared_from_this());
    animate(
        touchAnimationSeconds, [self, point] { self->applyPoint(point); },
        [completion = std::move(completion)](bool finished) {
            if (completion)
                completion(finished);
        });
}

void NHStarRatingView::touchesMoved(const ui::Touch& touch)
{
    if (!m_isEdit)
        return;
    ui::Point point = convertPointFromView(touch.location, nullptr);
    // A slide that leaves the bar is ignored here, while the touch that ends it is clamped by
    // applyPoint instead.
    if (ui::Rect(0, 0, bounds().width(), bounds().height()).contains(point))
        applyPoint(point);
}

void NHStarRatingView::touchesEnded(const ui::Touch& touch)
{
    if (!m_isEdit)
        return;
    ui::Point point = convertPointFromView(touch.location, nullptr);
    auto self = std::static_pointer_cast<NHStarRatingView>(shared_from_this());
    animate(touchAnimationSeconds, [self, point] { self->applyPoint(point); });
}
