/*
 * Wraps a HUD view so that each ProgressOverlay change is recorded in the base class and applied
 * to the view, keeping the two in step. Hide is skipped while held.
 */
#include "account/SubmissionOverlay.h"

#include "platform/ui/ProgressHUD.h"

SubmissionOverlay::SubmissionOverlay(std::shared_ptr<ui::ProgressHUD> view)
    : m_view(std::move(view))
{
    // Starts the base's label from the view's own label so both agree before any call.
    ProgressOverlay::setLabelText(m_view->labelText());
}

void SubmissionOverlay::setLabelText(const std::string& text)
{
    ProgressOverlay::setLabelText(text);
    m_view->setLabelText(text);
}

void SubmissionOverlay::setMode(Mode mode)
{
    ProgressOverlay::setMode(mode);
    m_view->setMode(mode == Mode::Text ? ui::ProgressHUDMode::Text : ui::ProgressHUDMode::Indeterminate);
}

void SubmissionOverlay::show(bool animated)
{
    ProgressOverlay::show(animated);
    m_view->show(animated);
}

void SubmissionOverlay::hide(bool animated)
{
    if (m_held)
        return;
    ProgressOverlay::hide(animated);
    m_view->hide(animated);
}

void SubmissionOverlay::bringToFront()
{
    if (auto parent = m_view->superview())
        parent->bringSubviewToFront(m_view.get());
}

void SubmissionOverlay::release()
{
    // Clears the hold first; otherwise hide would return at once.
    m_held = false;
    hide(true);
}
