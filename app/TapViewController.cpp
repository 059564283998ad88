/*
 * Shows an image view's picture at full screen width over a black backdrop in the key window, and
 * animates it back. showImage stores the source frame, in window coordinates, in one static slot.
 * It then builds the backdrop and a zoomed copy tagged ZoomedImageTag, and sends both the tap and
 * the cancel action to hideBackdrop. hideBackdrop finds the copy by that tag, animates it back to
 * the stored frame and removes the backdrop when the animation completes.
 */
#include "app/TapViewController.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace {

ui::Rect& storedFrame()
{
    // One frame is shared by every call, so hiding an earlier picture after a later showImage goes
    // back to the later frame.
    static ui::Rect frame;
    return frame;
}

}

ui::Rect TapViewController::oldframe() { return storedFrame(); }

void TapViewController::showImage(const std::shared_ptr<ui::ImageView>& imageView)
{
    auto* window = ui::Window::keyWindow();
    if (!imageView || !window)
        return;
    ui::Image image = imageView->image();
    ui::Size screen = ui::Window::screenSize();

    auto backdrop = ui::make<ui::View>(ui::Rect(0, 0, screen.width, screen.height));
    backdrop->setBackgroundColor(ui::Color::black());
    backdrop->setAlpha(0);
    // Converting to a null view gives window coordinates; the copy starts at this frame, so the
    // zoom begins exactly over the original.
    storedFrame() = imageView->convertRectToView(imageView->bounds(), nullptr);
    auto zoomed = ui::make<ui::ImageView>(storedFrame());
    zoomed->setImage(image);
    zoomed->setTag(ZoomedImageTag);
    backdrop->addSubview(zoomed);
    window->addSubview(backdrop);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->onAction = [](ui::GestureRecognizer& recognizer) { hideImage(recognizer); };
    backdrop->addGestureRecognizer(tap);
    // The cancel action is stored on the backdrop itself, so it holds only a weak reference; a
    // strong one would keep the backdrop alive through its own action.
    std::weak_ptr<ui::View> weakBackdrop = backdrop;
    backdrop->setCancelAction([weakBackdrop] {
        if (auto shown = weakBackdrop.lock())
            hideBackdrop(shown);
    });

    // A picture without area has no height to keep its shape at the screen's width.
    ui::Size natural = image.size();
    // A 400 × 300 picture on a screen 1080 wide gets height 810, centred vertically at
    // (screen.height − 810) / 2.
    double height = natural.width > 0 && natural.height > 0 ? natural.height * screen.width / natural.width : 0;
    ui::View::animate(AnimationSeconds, [&] {
        zoomed->setFrame(ui::Rect(0, (screen.height - height) / 2, screen.width, height));
        backdrop->setAlpha(1);
    });
}

void TapViewController::hideImage(ui::GestureRecognizer& tap)
{
    if (auto* view = tap.view())
        hideBackdrop(view->shared_from_this());
}

void TapViewController::hideBackdrop(const std::shared_ptr<ui::View>& backdrop)
{
    auto zoomed = backdrop->viewWithTag(ZoomedImageTag);
    // The completion captures the backdrop by value, so it survives until the fade ends and it is
    // removed.
    ui::View::animate(
        AnimationSeconds,
        [&] {
            if (zoomed)
                zoomed->setFrame(storedFrame());
            backdrop->setAlpha(0);
        },
        [backdrop](bool) { backdrop->removeFromSuperview(); });
}
