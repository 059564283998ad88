#include "platform/ui/ImageView.h"

#include "platform/foundation/RunLoop.h"

namespace ui {

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Image& image)
    : ImageView(Rect(0, 0, image.size().width, image.size().height))
{
    m_image = image;
}

ImageView::~ImageView()
{
    if (m_timer)
        m_timer->invalidate();
}

void ImageView::setImage(const Image& image)
{
    m_image = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Image& image)
{
    m_highlightedImage = image;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<Image> images)
{
    bool wasAnimating = isAnimating();
    stopAnimating();
    m_animationImages = std::move(images);
    if (wasAnimating)
        startAnimating();
}

void ImageView::setAnimationDuration(double seconds)
{
    m_animationDuration = std::max(seconds, 0.0);
    if (isAnimating()) {
        stopAnimating();
        startAnimating();
    }
}

void ImageView::startAnimating()
{
    if (isAnimating() || m_animationImages.empty())
        return;
    m_timer.reset();
    double cycle = m_animationDuration > 0 ? m_animationDuration : m_animationImages.size() / 30.0;
    auto interval = std::chrono::duration_cast<foundation::Clock::Duration>(
        std::chrono::duration<double>(cycle / m_animationImages.size()));
    m_frameIndex = 0;
    // The destructor invalidates the timer, so the callback never outlives the view.
    m_timer = foundation::RunLoop::main().scheduleTimer(interval, true, [this](foundation::Timer&) {
        m_frameIndex = (m_frameIndex + 1) % m_animationImages.size();
        setNeedsDisplay();
    });
    setNeedsDisplay();
}

void ImageView::stopAnimating()
{
    if (!m_timer)
        return;
    m_timer->invalidate();
    m_timer.reset();
    m_frameIndex = 0;
    setNeedsDisplay();
}

bool ImageView::isAnimating() const { return m_timer && m_timer->isValid(); }

const Image& ImageView::displayedImage() const
{
    if (isAnimating() && !m_animationImages.empty())
        return m_animationImages[m_frameIndex % m_animationImages.size()];
    if (m_highlighted && !m_highlightedImage.isEmpty())
        return m_highlightedImage;
    return m_image;
}

Size ImageView::sizeThatFits(Size) const { return m_image.size(); }

void ImageView::draw(GraphicsContext& context)
{
    const Image& image = displayedImage();
    if (!image.isEmpty())
        context.drawImage(image, bounds(), contentMode());
}

}
