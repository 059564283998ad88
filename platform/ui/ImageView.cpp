/*
 * Shows one picture, chosen by displayedImage() from the running animation's frame, else a
 * non-empty highlighted image, else the plain image, and can fetch that picture from a URL through
 * a loader and cancel pair shared by the whole process. Each setImageURL call takes a new number
 * in m_urlRequest, and the loader's answer lands only while that number is still current and
 * m_urlWaiting is set; setImage, a later setImageURL and the destructor all go through
 * dropImageURL, which moves the number on and cancels the ticket still held. Animation runs on a
 * repeating main run loop timer that steps m_frameIndex. With drawsOnlyDecodedImages set, draw()
 * skips an undecoded picture and registers one whenDecoded callback that repaints the view.
 */
#include "platform/ui/ImageView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

#include <cmath>

#include <utility>

namespace ui {

namespace {

    struct URLLoading {
        ImageView::URLLoader load;
        ImageView::URLCancel cancel;
    };

    // Never destroyed: image views may still cancel their loads while the process exits.
    URLLoading& urlLoading()
    {
        // Leaked on purpose and built on first use, so no destructor runs during exit while views
        // still call cancel.
        static URLLoading* loading = new URLLoading;
        return *loading;
    }

}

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
    // Ends any URL load still running, so the loader is not left holding this view's ticket.
    dropImageURL();
}

void ImageView::setImage(const Image& image)
{
    // A picture still on its way must not replace the one set now.
    dropImageURL();
    m_image = image;
    setNeedsDisplay();
}

void ImageView::setURLLoader(URLLoader load, URLCancel cancel)
{
    urlLoading() = { std::move(load), std::move(cancel) };
}

void ImageView::setImageURL(const std::string& url, const Image& placeholder, std::function<void(bool)> done)
{
    dropImageURL();
    m_image = placeholder;
    setNeedsDisplay();

    // dropImageURL has already moved the number on, so on a fresh view the first call answers to
    // 2; a second call moves it to 3 and then 4, and the answer for 2 is then ignored.
    uint64_t request = ++m_urlRequest;
    std::weak_ptr<View> weak = weak_from_this();
    auto answer = [weak, request, done = std::move(done)](const Image& image) {
        auto view = std::static_pointer_cast<ImageView>(weak.lock());
        // Gives up when the view is gone, when a newer request or setImage has superseded this
        // one, or when this request was already answered.
        if (!view || view->m_urlRequest != request || !view->m_urlWaiting)
            return;
        view->m_urlWaiting = false;
        // The load has finished, so a later dropImageURL must not cancel it.
        view->m_urlTicket = 0;
        // An empty answer keeps the placeholder on screen.
        if (!image.isEmpty()) {
            view->m_image = image;
            view->setNeedsDisplay();
        }
        if (done)
            done(!image.isEmpty());
    };
    // Set before calling the loader, so that an answer given from inside load() is still accepted.
    m_urlWaiting = true;
    URLLoader load = urlLoading().load;
    if (url.empty() || !load) {
        // No picture can come; say so on a later turn, as a loader would.
        foundation::RunLoop::main().post([answer = std::move(answer)] { answer(Image()); });
        return;
    }
    // Asked when the bytes arrive, so it reports the view's bounds at that moment, and zero once
    // the view is gone.
    auto drawnAt = [weak] {
        auto view = std::static_pointer_cast<ImageView>(weak.lock());
        return view ? view->drawnPixels() : Size();
    };
    uint64_t ticket = load(url, drawnAt, answer);
    // A loader may answer before it returns; then there is nothing left to cancel.
    if (m_urlWaiting && m_urlRequest == request)
        m_urlTicket = ticket;
}

void ImageView::dropImageURL()
{
    // Moving the number on voids any answer in flight, even one with no ticket to cancel.
    ++m_urlRequest;
    m_urlWaiting = false;
    uint64_t ticket = std::exchange(m_urlTicket, 0);
    // Ticket 0 means no load is outstanding.
    if (ticket != 0 && urlLoading().cancel)
        urlLoading().cancel(ticket);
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
    // Restarting recomputes the interval from the new frame count and starts again at frame 0.
    bool wasAnimating = isAnimating();
    stopAnimating();
    m_animationImages = std::move(images);
    if (wasAnimating)
        startAnimating();
}

void ImageView::setAnimationDuration(double seconds)
{
    // Negative durations become 0, which means 1/30 s per image.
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
    // Drops a timer that the run loop already invalidated, which isAnimating reports as not
    // animating.
    m_timer.reset();
    // 12 images with duration 0 give a 0.4 s cycle, or 1/30 s per frame; 4 images over 2 s give
    // 0.5 s per frame.
    double cycle = m_animationDuration > 0 ? m_animationDuration : m_animationImages.size() / 30.0;
    auto interval = std::chrono::duration_cast<foundation::Clock::Duration>(
        std::chrono::duration<double>(cycle / m_animationImages.size()));
    m_frameIndex = 0;
    // The destructor invalidates the timer, so the callback never outlives the view.
    m_timer = foundation::RunLoop::main().scheduleTimer(interval, true, [this](foundation::Timer&) {
        // Wraps back to the first image after the last one.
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
    // The modulo keeps the index within the vector's bounds.
    if (isAnimating() && !m_animationImages.empty())
        return m_animationImages[m_frameIndex % m_animationImages.size()];
    if (m_highlighted && !m_highlightedImage.isEmpty())
        return m_highlightedImage;
    return m_image;
}

Size ImageView::drawnPixels() const { return drawnPixels(bounds().size, contentMode()); }

Size ImageView::drawnPixels(Size size, ContentMode mode)
{
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill:
        break;
    default:
        return {};
    }
    double scale = Window::screenScale();
    // The negated comparisons also reject NaN sizes.
    if (!(size.width > 0) || !(size.height > 0))
        return {};
    // The small epsilon keeps float error from adding a pixel: a product that should be 200 but
    // comes out a hair above it still rounds to 200, not 201. At scale 2, bounds of 100 x 50
    // points give 200 x 100.
    return { std::ceil(size.width * scale - 1e-6), std::ceil(size.height * scale - 1e-6) };
}

// Ignores the offered size and gives the image's size in points.
Size ImageView::sizeThatFits(Size) const { return m_image.size(); }

void ImageView::setDrawsOnlyDecodedImages(bool only)
{
    m_drawsOnlyDecoded = only;
    setNeedsDisplay();
}

void ImageView::draw(GraphicsContext& context)
{
    const Image& image = displayedImage();
    if (image.isEmpty())
        return;
    if (m_drawsOnlyDecoded && !image.isDecoded()) {
        // Image equality compares shared data, so repeated paints of the same pending picture
        // register only one callback.
        if (!(m_awaitedImage == image)) {
            m_awaitedImage = image;
            std::weak_ptr<View> weak = weak_from_this();
            image.whenDecoded([weak] {
                auto view = std::static_pointer_cast<ImageView>(weak.lock());
                if (!view)
                    return;
                // Clearing this lets a new wait be registered if the same picture's pixels are let
                // go and it has to be awaited again.
                view->m_awaitedImage = {};
                view->setNeedsDisplay();
            });
        }
        return;
    }
    context.drawImage(image, bounds(), contentMode());
}

}
