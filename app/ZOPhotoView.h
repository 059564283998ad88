#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

#include <memory>

namespace ui {
class GestureRecognizer;
class ImageView;
class TapGestureRecognizer;
}

// A photo shown whole that zooms up to its own pixels: by a pinch, or by a double tap that zooms into the
// spot tapped (and back out when zoomed). A single tap fades the view out and removes it. The photo stays
// centred while it is smaller than the view, also after the screen turns.
class ZOPhotoView : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    // Makes a photo view over the host's bounds, black, and fades it in over it.
    static std::shared_ptr<ZOPhotoView> showImage(const ui::Image& image, const std::shared_ptr<ui::View>& view);
    // A photo view of the frame, fitted and centred, its zoom limits set.
    static std::shared_ptr<ZOPhotoView> make(const ui::Rect& frame, const ui::Image& image);

    ZOPhotoView(const ui::Rect& frame, const ui::Image& image);
    ~ZOPhotoView() override;

    const char* className() const override { return "ZOPhotoView"; }

    std::shared_ptr<ui::View> containerView() const { return m_containerView; }
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    bool isRotating() const { return m_rotating; }
    // The photo's fitted size when the view was made.
    ui::Size minSize() const { return m_minSize; }

    void layoutSubviews() override;

    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override;
    void scrollViewDidZoom(ui::ScrollView&) override;

    static constexpr double FadeInSeconds = 0.3;
    static constexpr double FadeOutSeconds = 0.2;
    // The side of the square a double tap zooms into.
    static constexpr double DoubleTapZoomSide = 50;

private:
    void setUp();
    bool hasPicture() const;
    void setMaxMinZoomScalesForCurrentBounds();
    void centerScrollViewContents();
    void doubleTapped(ui::GestureRecognizer& tap);
    void singleTapped();

    ui::Image m_image;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::TapGestureRecognizer> m_doubleTap;
    std::shared_ptr<ui::TapGestureRecognizer> m_singleTap;
    bool m_rotating { false };
    ui::Size m_minSize;
    foundation::NotificationCenter::Token m_orientationToken { 0 };
};
