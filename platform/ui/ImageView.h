#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

// Shows an image in its content mode, or cycles through animation images. Takes no touches unless enabled.
class ImageView : public View {
public:
    explicit ImageView(const Rect& frame = {});
    // Sized to the image, as the phone's image view made from an image is.
    explicit ImageView(const Image& image);
    ~ImageView() override;

    const char* className() const override { return "ImageView"; }

    const Image& image() const { return m_image; }
    void setImage(const Image& image);
    const Image& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    const std::vector<Image>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<Image> images);
    // Seconds for one cycle through all images; 0 means 1/30 s per image.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds);
    void startAnimating();
    void stopAnimating();
    // False too once the run loop dropped the timer (a reset between tests).
    bool isAnimating() const;
    size_t animationFrame() const { return m_frameIndex; }

    // Shows the placeholder at once, then the picture at url when it comes; a later call (a reused cell) or the
    // view's going away drops an earlier answer. done(true/false) tells whether a picture arrived.
    void setImageURL(const std::string& url, const Image& placeholder = {}, std::function<void(bool)> done = {});
    // The loader behind setImageURL; net::ImageLoader::install() sets it. Unset: the placeholder stays. The
    // loader asks drawnAt, once the picture's bytes are in hand, how many pixels it will fill, so as to decode
    // it no larger (see drawnPixels).
    using DrawnPixels = std::function<Size()>;
    using URLLoader = std::function<uint64_t(const std::string& url, DrawnPixels drawnAt,
        std::function<void(const Image&)>)>;
    using URLCancel = std::function<void(uint64_t)>;
    static void setURLLoader(URLLoader load, URLCancel cancel);

    // The device pixels a picture fills in this view: its bounds at the screen's scale, rounded up. Zero while
    // the view has no size, and for the content modes that draw a picture at its own size (Center, Top, Left).
    Size drawnPixels() const;
    static Size drawnPixels(Size bounds, ContentMode mode);

    // The image that draw() shows now.
    const Image& displayedImage() const;

    // A picture whose pixels are still to be decoded is not drawn (what lies below shows) until a decoder
    // thread has them; then the view is drawn again. For large artwork asked for while the frame that shows
    // it is laid out, which drawing at once would decode on the main thread while that frame is painted.
    bool drawsOnlyDecodedImages() const { return m_drawsOnlyDecoded; }
    void setDrawsOnlyDecodedImages(bool only);

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext&) override;

private:
    Image m_image;
    Image m_highlightedImage;
    bool m_highlighted { false };
    std::vector<Image> m_animationImages;
    double m_animationDuration { 0 };
    size_t m_frameIndex { 0 };
    std::shared_ptr<foundation::Timer> m_timer;
    void dropImageURL();

    bool m_drawsOnlyDecoded { false };
    // The picture a decoder thread was asked for, until it has it.
    Image m_awaitedImage;

    // setImageURL's requests are numbered; only the answer to the latest one is shown.
    uint64_t m_urlRequest { 0 };
    bool m_urlWaiting { false };
    uint64_t m_urlTicket { 0 };
};

}
