#pragma once

#include "app/ProgressOverlay.h"

#include <memory>

namespace ui {
class ProgressHUD;
}

// A screen's overlay that a chain of requests can hold up: while held, the hides that each request of the
// chain sends when it ends are ignored, so the overlay stays from the first step to the last and nothing
// under it can be touched in between. Releasing it hides it.
class SubmissionOverlay : public ProgressOverlay {
public:
    explicit SubmissionOverlay(std::shared_ptr<ui::ProgressHUD> view);

    void setLabelText(const std::string& text) override;
    void setMode(Mode mode) override;
    void show(bool animated) override;
    void hide(bool animated) override;
    void bringToFront() override;

    bool isHeld() const { return m_held; }
    void hold() { m_held = true; }
    void release();

private:
    std::shared_ptr<ui::ProgressHUD> m_view;
    bool m_held { false };
};
