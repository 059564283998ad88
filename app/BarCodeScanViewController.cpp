#include "app/BarCodeScanViewController.h"

#include "platform/media/CapturePreviewView.h"
#include "platform/media/CodeScannerSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double previewSide = 300;
constexpr double navigationBarHeight = 64;

// The square in the middle of the page where the camera's picture is shown.
ui::Rect previewFrame()
{
    auto screen = ui::Window::screenSize();
    return ui::Rect((screen.width - previewSide) / 2, (screen.height - previewSide - navigationBarHeight) / 2,
        previewSide, previewSide);
}

// The kinds read, in this order, of those the camera offers.
const std::vector<media::CodeType>& wantedTypes()
{
    using media::CodeType;
    static const std::vector<CodeType> types { CodeType::QR, CodeType::UPCE, CodeType::Code39, CodeType::Code39Mod43,
        CodeType::EAN13, CodeType::EAN8, CodeType::Code93, CodeType::Code128, CodeType::PDF417, CodeType::Aztec };
    return types;
}

}

void BarCodeScanViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("扫描二维码");
    setNavBarLeftItemAsBackArrow();

    auto capture = std::make_shared<media::CodeScannerSession>();
    if (capture->addCameraInput()) {
        // The alert may be answered while another page covers this one, and then this page stays: it says why
        // itself as well.
        showCameraFailure();
        showCameraAlert();
        return;
    }
    std::weak_ptr<BarCodeScanViewController> weak
        = std::static_pointer_cast<BarCodeScanViewController>(shared_from_this());
    capture->setHandler([weak](const std::vector<media::ScannedCode>& codes) {
        if (auto self = weak.lock())
            self->didOutputMetadataObjects(codes);
    });
    std::vector<media::CodeType> types;
    auto& available = capture->availableCodeTypes();
    for (auto type : wantedTypes()) {
        if (std::find(available.begin(), available.end(), type) != available.end())
            types.push_back(type);
    }
    capture->setCodeTypes(std::move(types));

    m_preview = std::make_shared<media::CapturePreviewView>(capture, previewFrame());
    m_preview->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_preview->setBackgroundColor(ui::Color::redColor());
    view()->insertSubview(m_preview, 0);

    m_session = std::move(capture);
    m_session->start();
}

void BarCodeScanViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Back on screen after something covered the page, and nothing taken yet: read again.
    if (m_session && !m_scanned)
        m_session->start();
}

void BarCodeScanViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    if (m_session)
        m_session->stop();
}

bool BarCodeScanViewController::isOnTop() const
{
    auto* navigation = navigationController();
    return navigation && navigation->topViewController().get() == this;
}

void BarCodeScanViewController::didOutputMetadataObjects(const std::vector<media::ScannedCode>& codes)
{
    // A code after the first one, or one that arrives once the page has left the top of its stack, would
    // hand over a second code or close whatever page is on top now.
    if (m_scanned || !isOnTop())
        return;
    auto code = std::find_if(codes.begin(), codes.end(),
        [](const media::ScannedCode& candidate) { return candidate.text && !candidate.text->empty(); });
    if (code == codes.end())
        return;

    auto keepAlive = shared_from_this();
    m_scanned = true;
    if (m_session)
        m_session->stop();
    std::string text = *code->text;
    if (auto block = m_scanCode)
        block(text);
    // The block may have moved the stack on; only this page is ever closed.
    if (isOnTop())
        navigationController()->popViewController(true);
}

void BarCodeScanViewController::showCameraFailure()
{
    m_cameraFailure = std::make_shared<ui::Label>(previewFrame());
    m_cameraFailure->setText(std::string(CameraFailureTitle) + "\n" + CameraFailureMessage);
    m_cameraFailure->setNumberOfLines(0);
    m_cameraFailure->setTextAlignment(ui::TextAlignment::Center);
    m_cameraFailure->setTextColor(ui::Color::darkGray());
    m_cameraFailure->setFont(ui::Font::systemFont(15));
    view()->addSubview(m_cameraFailure);
}

void BarCodeScanViewController::showCameraAlert()
{
    auto delegate
        = std::shared_ptr<ui::AlertViewDelegate>(shared_from_this(), static_cast<ui::AlertViewDelegate*>(this));
    auto alert = std::make_shared<ui::AlertView>(
        CameraFailureTitle, CameraFailureMessage, delegate, "确定", std::vector<std::string> { "设置" });
    alert->setTag(CameraAlertTag);
    alert->show();
}

void BarCodeScanViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() == 1) {
        if (m_session && !m_scanned)
            m_session->start();
        return;
    }
    auto keepAlive = shared_from_this();
    bool onTop = isOnTop();
    if (index == 0) {
        if (onTop)
            navigationController()->popViewController(true);
        return;
    }
    if (onTop)
        navigationController()->popViewController(false);
    ui::Application::shared().openURL(ui::Application::openSettingsURLString);
}
