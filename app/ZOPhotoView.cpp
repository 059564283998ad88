/*
 * Shows a photo in a scroll view that zooms a container view holding an image view. make
 * constructs the view and then calls setUp, which sizes the container, image view and content to
 * one fitted size, kept in m_minSize, sets the zoom limits and centres the photo. The scroll view
 * zooms the container; scrollViewDidZoom resizes the image view to match and recentres. Taps zoom
 * in, zoom out or dismiss. An orientation notification only sets m_rotating, and the next
 * layoutSubviews recomputes the minimum zoom.
 */
#include "app/ZOPhotoView.h"

#include "app/UIImageViewZOUtil.h"
#include "app/UIImageZOUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

std::shared_ptr<ZOPhotoView> ZOPhotoView::showImage(const ui::Image& image, const std::shared_ptr<ui::View>& view)
{
    // A null host shows nothing and returns nullptr.
    if (!view)
        return nullptr;
    auto photo = make(view->bounds(), image);
    photo->setBackgroundColor(ui::Color::black());
    // Alpha starts at 0 so the animation fades the black view in.
    photo->setAlpha(0);
    view->addSubview(photo);
    ui::View::animate(FadeInSeconds, [&] { photo->setAlpha(1); });
    return photo;
}

std::shared_ptr<ZOPhotoView> ZOPhotoView::make(const ui::Rect& frame, const ui::Image& image)
{
    auto photo = std::make_shared<ZOPhotoView>(frame, image);
    photo->setUp();
    return photo;
}

ZOPhotoView::ZOPhotoView(const ui::Rect& frame, const ui::Image& image)
    : ui::ScrollView(frame)
    , m_image(image)
{
}

ZOPhotoView::~ZOPhotoView()
{
    // A token of 0, the initial value, means no observer was added.
    if (m_orientationToken)
        foundation::NotificationCenter::defaultCenter().removeObserver(m_orientationToken);
}

// The parts are made here rather than in the constructor: the view must be held by a shared pointer to
// take subviews and to be its own delegate.
void ZOPhotoView::setUp()
{
    auto self = std::static_pointer_cast<ZOPhotoView>(shared_from_this());
    setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    setBouncesZoom(true);

    m_containerView = ui::make<ui::View>(bounds());
    m_containerView->setBackgroundColor(ui::Color::clear());
    addSubview(m_containerView);
    m_imageView = ui::make<ui::ImageView>(m_containerView->bounds());
    m_imageView->setImage(m_image);
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_containerView->addSubview(m_imageView);

    // m_minSize is the size at zoom 1; the zoom limits are computed against it.
    ui::Size size = ZOUtil::contentSize(*m_imageView);
    m_containerView->setFrame(ui::Rect(0, 0, size.width, size.height));
    m_imageView->setFrame(ui::Rect(0, 0, size.width, size.height));
    setContentSize(size);
    m_minSize = size;

    setMaxMinZoomScalesForCurrentBounds();
    centerScrollViewContents();

    std::weak_ptr<ZOPhotoView> weak = self;
    m_doubleTap = std::make_shared<ui::TapGestureRecognizer>();
    m_doubleTap->numberOfTapsRequired = 2;
    // The handlers hold the view weakly: the view owns its recognizers, so a strong capture would
    // make a cycle.
    m_doubleTap->onAction = [weak](ui::GestureRecognizer& tap) {
        if (auto photo = weak.lock())
            photo->doubleTapped(tap);
    };
    m_containerView->addGestureRecognizer(m_doubleTap);
    m_singleTap = std::make_shared<ui::TapGestureRecognizer>();
    // A double tap then does not also fire the single tap that removes the view.
    m_singleTap->requireGestureRecognizerToFail(m_doubleTap);
    m_singleTap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto photo = weak.lock())
            photo->singleTapped();
    };
    addGestureRecognizer(m_singleTap);

    m_orientationToken = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::Application::DidChangeStatusBarOrientationNotification, [weak](const foundation::Notification&) {
            if (auto photo = weak.lock()) {
                // The new bounds are only known at the next layout, so the work waits for
                // layoutSubviews.
                photo->m_rotating = true;
                photo->setNeedsLayout();
            }
        });
}

// A picture without area counts as none: nothing to fit, zoom into or divide by.
bool ZOPhotoView::hasPicture() const
{
    ui::Size natural = m_image.size();
    return natural.width > 0 && natural.height > 0 && m_minSize.width > 0 && m_minSize.height > 0;
}

void ZOPhotoView::setMaxMinZoomScalesForCurrentBounds()
{
    double maximum = 1;
    if (hasPicture()) {
        ui::Size natural = m_image.size();
        // For example, a 2000×1000 photo fitted to 400×200 gives a maximum of 5, one photo pixel
        // per point; a photo smaller than its fitted size still gets a maximum of 1.
        maximum = std::max({ natural.height / m_minSize.height, natural.width / m_minSize.width, 1.0 });
    }
    setMaximumZoomScale(maximum);
    setMinimumZoomScale(1);
}

void ZOPhotoView::centerScrollViewContents()
{
    ui::Size visible = bounds().size;
    ui::Size content = contentSize();
    // For example, content 200 wide in a view 320 wide leaves 60 points of inset on each side.
    double horizontal = content.width < visible.width ? (visible.width - content.width) / 2 : 0;
    double vertical = content.height < visible.height ? (visible.height - content.height) / 2 : 0;
    if (m_containerView) {
        // The container's own frame origin is taken out, so the photo itself lands centred.
        horizontal -= m_containerView->frame().x();
        vertical -= m_containerView->frame().y();
    }
    setContentInset({ vertical, horizontal, vertical, horizontal });
    // New insets move the range the offset keeps to; the photo follows at once.
    setContentOffset(clampedContentOffset(contentOffset()));
}

void ZOPhotoView::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    if (!m_rotating)
        return;
    m_rotating = false;
    ui::Size visible = bounds().size;
    ui::Size content = contentSize();
    // Only when the content fits in both directions is it treated as smaller.
    bool smaller = content.width < visible.width && content.height < visible.height;
    bool atMinimum = zoomScale() == minimumZoomScale();
    if (hasPicture()) {
        // For example, m_minSize 400 wide and a new fitted width of 600 give a minimum of 1.5. The
        // zoom is reset only when the content was smaller than the view or sat at the old minimum;
        // otherwise the user's zoom stays.
        double minimum = ZOUtil::sizeThatFits(m_image, visible).width / m_minSize.width;
        setMinimumZoomScale(minimum);
        if (smaller || atMinimum)
            setZoomScale(minimum);
    }
    centerScrollViewContents();
}

std::shared_ptr<ui::View> ZOPhotoView::viewForZoomingInScrollView(ui::ScrollView&) { return m_containerView; }

// Zooming resizes the container; the photo fills it.
void ZOPhotoView::scrollViewDidZoom(ui::ScrollView&)
{
    if (m_containerView && m_imageView)
        m_imageView->setFrame(m_containerView->bounds());
    centerScrollViewContents();
}

void ZOPhotoView::doubleTapped(ui::GestureRecognizer& tap)
{
    if (zoomScale() > minimumZoomScale()) {
        setZoomScale(minimumZoomScale(), true);
        return;
    }
    if (zoomScale() >= maximumZoomScale())
        return;
    // The tap lands on the container as it is drawn now; the rectangle is in its unzoomed coordinates.
    ui::Point at = tap.locationInView(m_containerView.get());
    // For example, at zoom 1.5 a tap at (300, 150) becomes (200, 100), and the view zooms to the
    // 50-point square from (175, 75).
    at = { at.x / zoomScale(), at.y / zoomScale() };
    double half = DoubleTapZoomSide / 2;
    zoomToRect(ui::Rect(at.x - half, at.y - half, DoubleTapZoomSide, DoubleTapZoomSide), true);
}

void ZOPhotoView::singleTapped()
{
    // The completion handler holds a strong pointer, so the view survives until the fade ends and
    // it is removed.
    auto self = shared_from_this();
    ui::View::animate(
        FadeOutSeconds, [&] { setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}
