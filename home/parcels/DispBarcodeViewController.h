#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
}

// "查看二维码": a parcel's pickup QR code, loaded from the parcel QR-image server. The picture is the
// resident's pickup credential, so it is kept in the picture memory cache only, never on the disk.
class DispBarcodeViewController : public BaseViewController {
public:
    std::string className() const override { return "DispBarcodeViewController"; }

    // The picture's path on the parcel QR-image server; set before the page loads.
    const std::string& qrCodeUrl() const { return m_qrCodeUrl; }
    void setQrCodeUrl(const std::string& path) { m_qrCodeUrl = path; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void dispQrCode();

    std::shared_ptr<ui::ImageView> qrCodeImgView() const { return m_qrCodeImgView; }

private:
    std::string m_qrCodeUrl;
    std::shared_ptr<ui::ImageView> m_qrCodeImgView;
};
