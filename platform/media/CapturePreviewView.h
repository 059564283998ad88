#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <memory>

namespace media {

class CodeScannerSession;

// What the camera sees while the session runs, drawn in the view's content mode over its background
// colour. It follows every change of the camera's picture. Used on the main thread only.
class CapturePreviewView : public ui::View {
public:
    explicit CapturePreviewView(std::weak_ptr<const CodeScannerSession> session, const ui::Rect& frame = {});
    ~CapturePreviewView() override;

    const char* className() const override { return "CapturePreviewView"; }

    std::shared_ptr<const CodeScannerSession> session() const { return m_session.lock(); }
    // Whether the camera's picture is drawn now.
    bool isShowingCamera() const;

    void draw(ui::GraphicsContext&) override;

private:
    std::weak_ptr<const CodeScannerSession> m_session;
    uint64_t m_observer { 0 };
};

}
