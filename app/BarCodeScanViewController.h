#pragma once

#include "app/BaseViewController.h"
#include "platform/media/CodeType.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {
class CapturePreviewView;
class CodeScannerSession;
}

namespace ui {
class Label;
}

// The camera page that reads a QR or bar code and hands its text to the caller's block, then leaves. Only
// the first code with text counts: codes without text (binary data) or with empty text are passed over and
// scanning goes on. Scanning stops when the page goes off screen, and a code that arrives once the page is
// no longer on top of its stack is dropped, so it can never close the page below. The text is a bearer value
// (a coupon code): it goes to the block exactly as read and nowhere else. When the camera cannot start, the
// page says why in an alert and on itself, so it is never blank however the alert was answered.
class BarCodeScanViewController : public BaseViewController {
public:
    using ScanCode = std::function<void(const std::string& code)>;

    // The alert shown when the camera cannot start, and what it and the page say.
    static constexpr int CameraAlertTag = 2;
    static constexpr const char* CameraFailureTitle = "无法启动相机";
    static constexpr const char* CameraFailureMessage = "请在“设置”->‘“隐私”->“相机”中开启相机权限";

    std::string className() const override { return "BarCodeScanViewController"; }

    const ScanCode& scanCode() const { return m_scanCode; }
    void setScanCode(ScanCode block) { m_scanCode = std::move(block); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The recogniser's answer: every code read in one picture.
    void didOutputMetadataObjects(const std::vector<media::ScannedCode>& codes);
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // The camera capture; null when the camera could not start.
    std::shared_ptr<media::CodeScannerSession> session() const { return m_session; }
    std::shared_ptr<media::CapturePreviewView> preview() const { return m_preview; }
    // What the page says in the preview's place when the camera could not start; null while it runs.
    std::shared_ptr<ui::Label> cameraFailureLabel() const { return m_cameraFailure; }
    // Whether a code was taken; nothing is read after it.
    bool hasScanned() const { return m_scanned; }

private:
    void showCameraAlert();
    void showCameraFailure();
    bool isOnTop() const;

    ScanCode m_scanCode;
    std::shared_ptr<media::CodeScannerSession> m_session;
    std::shared_ptr<media::CapturePreviewView> m_preview;
    std::shared_ptr<ui::Label> m_cameraFailure;
    bool m_scanned { false };
};
