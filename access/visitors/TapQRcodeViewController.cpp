/*
 * Shows the pass picture as a centred square on black: viewDidLoad makes the image view, and each
 * later layout pass re-centres it.
 */
#include "access/visitors/TapQRcodeViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

void TapQRcodeViewController::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(ui::Color::black());
    m_imageView = ui::make<ui::ImageView>(ui::Rect {});
    viewDidLayoutSubviews();
    m_imageView->setBackgroundColor(ui::Color::redColor());
    root->addSubview(m_imageView);
    // The image loader takes http and https addresses only; anything else leaves the red square.
    m_imageView->setImageURL(m_urlStr);
}

void TapQRcodeViewController::viewDidLayoutSubviews()
{
    if (!m_imageView)
        return;
    // The side is the screen width less 20; on a full-width view a 375-point screen gives a
    // 355-point square with 10 spare each side.
    auto side = ui::Window::screenSize().width - 20;
    auto bounds = view()->bounds();
    m_imageView->setFrame({ (bounds.size.width - side) / 2, (bounds.size.height - side) / 2, side, side });
}
