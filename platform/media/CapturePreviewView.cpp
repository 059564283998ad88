#include "platform/media/CapturePreviewView.h"

#include "platform/media/Camera.h"
#include "platform/media/CodeScannerSession.h"

namespace media {

CapturePreviewView::CapturePreviewView(std::weak_ptr<const CodeScannerSession> session, const ui::Rect& frame)
    : View(frame)
    , m_session(std::move(session))
{
    // A filled picture never spills over the view, as the phone's preview layer keeps to its bounds.
    setClipsToBounds(true);
    // The observer goes with the view, so it never outlives it.
    m_observer = Camera::addObserver([this] { setNeedsDisplay(); });
}

CapturePreviewView::~CapturePreviewView() { Camera::removeObserver(m_observer); }

bool CapturePreviewView::isShowingCamera() const
{
    auto session = m_session.lock();
    return session && session->isRunning();
}

void CapturePreviewView::draw(ui::GraphicsContext& context)
{
    if (!isShowingCamera())
        return;
    auto scene = Camera::scene();
    if (!scene.isEmpty())
        context.drawImage(scene, { 0, 0, bounds().width(), bounds().height() }, contentMode());
}

}
