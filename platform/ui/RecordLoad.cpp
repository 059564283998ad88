/*
 * Follows one record's loading. Registered controls are held weakly and stay disabled and half
 * transparent until loaded(). A failure before any load places one reused LoadFailureView over the
 * content's frame, in the content's parent. Its retry hides it, then calls the caller's retry.
 */
#include "platform/ui/RecordLoad.h"

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/LoadFailureView.h"

namespace ui {

void RecordLoad::holdActions(const std::vector<std::shared_ptr<Control>>& actions)
{
    // Null controls are skipped. New controls take the current state at once, so controls
    // registered after loaded() come in live.
    for (auto& action : actions)
        if (action)
            m_actions.push_back(action);
    enableActions(m_loaded);
}

void RecordLoad::loaded()
{
    m_loaded = true;
    if (m_failure)
        m_failure->setHidden(true);
    enableActions(true);
}

void RecordLoad::failed(const std::shared_ptr<View>& content, const std::string& text, std::function<void()> retry)
{
    // After a load, later failures add nothing here. A content with no parent leaves nowhere to
    // place the view.
    if (m_loaded || !content)
        return;
    auto parent = content->superview();
    if (!parent)
        return;
    if (!m_failure) {
        m_failure = make<LoadFailureView>();
        m_failure->setBackgroundColor(Color::whiteColor());
    }
    // Moves the view into a new parent, or raises it above siblings added since it was placed.
    if (m_failure->superview() != parent) {
        m_failure->removeFromSuperview();
        parent->addSubview(m_failure);
    } else {
        parent->bringSubviewToFront(m_failure.get());
    }
    // Captured weakly, because the view holds this closure; a strong capture would keep the view
    // alive for ever.
    std::weak_ptr<LoadFailureView> weak = m_failure;
    m_failure->onRetry = [weak, retry = std::move(retry)] {
        if (auto failure = weak.lock())
            failure->setHidden(true);
        if (retry)
            retry();
    };
    m_failure->setText(text);
    m_failure->setFrame(content->frame());
    m_failure->setHidden(false);
    enableActions(false);
}

bool RecordLoad::showsFailure() const { return m_failure && !m_failure->isHidden(); }

void RecordLoad::enableActions(bool enabled)
{
    // Controls already destroyed fail to lock and are skipped; they stay in the list.
    for (auto& weak : m_actions) {
        if (auto action = weak.lock()) {
            action->setEnabled(enabled);
            action->setAlpha(enabled ? 1 : 0.5);
        }
    }
}

}
