/*
 * Shows a parcel's pickup QR code as one square picture: viewDidLoad builds the image view and
 * starts the load, viewWillLayoutSubviews centres it, and dispQrCode resolves the stored path
 * against the parcel QR-image base.
 */
#include "home/parcels/DispBarcodeViewController.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

void DispBarcodeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("查看二维码");
    setNavBarLeftItemAsBackArrow();
    view()->setBackgroundColor(ui::Color::whiteColor());
    m_qrCodeImgView = ui::make<ui::ImageView>();
    m_qrCodeImgView->setContentMode(ui::ContentMode::ScaleAspectFit);
    view()->insertSubview(m_qrCodeImgView, 0);
    dispQrCode();
}

void DispBarcodeViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_qrCodeImgView)
        return;
    auto bounds = view()->bounds();
    // The square is 60 points narrower than the screen but at most 260: 375 wide gives 260 at x
    // 57.5, while 300 wide gives 240 at x 30.
    double side = std::min(bounds.width() - 60, 260.0);
    m_qrCodeImgView->setFrame(ui::Rect((bounds.width() - side) / 2, 60, side, side));
}

void DispBarcodeViewController::dispQrCode()
{
    // An empty path makes no request and leaves the view blank.
    if (m_qrCodeUrl.empty())
        return;
    auto url = Common::setCorrectURLByServer(AppConfig::parcelQrBase(), m_qrCodeUrl);
    // Held weakly, so a picture arriving after the page is gone is dropped.
    std::weak_ptr<ui::ImageView> imageView = m_qrCodeImgView;
    net::ImageLoader::shared().load(
        url,
        [imageView](const ui::Image& image) {
            if (auto shown = imageView.lock(); shown && !image.isEmpty())
                shown->setImage(image);
        },
        net::ImageLoader::Caching::MemoryOnly);
}
