/*
 * While running, the session watches the camera through an observer and posts each scan to the
 * main run loop. Callbacks check the weak copy of m_alive, so any still queued or registered after
 * destruction return without touching the session.
 */
#include "platform/media/CodeScannerSession.h"

#include "platform/foundation/RunLoop.h"
#include "platform/media/BarcodeReader.h"
#include "platform/media/Camera.h"

namespace media {

CodeScannerSession::~CodeScannerSession() { stop(); }

std::optional<std::string> CodeScannerSession::addCameraInput()
{
    auto reason = Camera::unavailableReason();
    m_hasInput = !reason;
    return reason;
}

const std::vector<CodeType>& CodeScannerSession::availableCodeTypes() const { return BarcodeReader::allTypes(); }

void CodeScannerSession::start()
{
    if (m_running || !m_hasInput)
        return;
    m_running = true;
    ++m_sceneNumber;
    std::weak_ptr<int> alive = m_alive;
    m_observer = Camera::addObserver([this, alive] {
        if (alive.expired())
            return;
        ++m_sceneNumber;
        scanLater();
    });
    scanLater();
}

void CodeScannerSession::stop()
{
    m_running = false;
    if (m_observer) {
        Camera::removeObserver(*m_observer);
        m_observer.reset();
    }
}

void CodeScannerSession::scanLater()
{
    std::weak_ptr<int> alive = m_alive;
    foundation::RunLoop::main().post([this, alive, scene = m_sceneNumber] {
        // A scan is dropped when the session stopped, a newer picture arrived, or this scene was
        // already reported; a scene with no codes stays unreported.
        if (alive.expired() || !m_running || scene != m_sceneNumber || scene == m_reportedScene)
            return;
        auto codes = BarcodeReader::read(Camera::scene(), m_types);
        if (codes.empty())
            return;
        m_reportedScene = scene;
        if (m_handler) {
            // Copied so that the handler may replace itself with setHandler during the call.
            auto handler = m_handler;
            handler(codes);
        }
    });
}

}
