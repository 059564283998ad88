/*
 * Shows a centred failure message above a bordered retry button, whose taps call onRetry. The
 * label and button are created in the constructor but attached, and the button's action
 * registered, only on the first attachParts call, made by setText or layoutSubviews, because
 * shared_from_this cannot yet be used while the object is being constructed. showFailure with an
 * empty reason hides the view instead.
 */
#include "platform/ui/LoadFailureView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui {

namespace {

const Color kFailureText = Color::rgb255(125, 125, 125);
const Color kRetryOrange = Color::rgb255(246, 131, 29);

}

LoadFailureView::LoadFailureView()
    : View(Rect(0, 0, 375, 200))
{
    m_label = make<Label>();
    m_label->setFont(Font::systemFont(14));
    m_label->setTextColor(kFailureText);
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setNumberOfLines(0);
    m_retry = Button::make();
    m_retry->setTitle("重新加载", Normal);
    m_retry->setTitleColor(kRetryOrange, Normal);
    m_retry->setBorderWidth(0.5);
    m_retry->setBorderColor(kRetryOrange);
    m_retry->setCornerRadius(3);
}

void LoadFailureView::attachParts()
{
    // A label that already has a superview means the parts are attached and the action is
    // registered, so both happen only once.
    if (m_label->superview())
        return;
    attachSubviewsInOrder(*this, { m_label, m_retry });
    // A weak reference, so the button's action does not keep this view alive.
    std::weak_ptr<LoadFailureView> weak = std::static_pointer_cast<LoadFailureView>(shared_from_this());
    m_retry->addAction(ControlEvent::TouchUpInside, [weak](Control&) {
        auto view = weak.lock();
        if (!view)
            return;
        // The handler may hide or remove this view: it runs from a copy.
        if (auto retry = view->onRetry)
            retry();
    });
}

void LoadFailureView::setText(const std::string& text)
{
    attachParts();
    m_label->setText(text);
    setNeedsLayout();
}

void LoadFailureView::showFailure(const std::string& what, const std::string& why)
{
    if (why.empty()) {
        hideFailure();
        return;
    }
    // The two parts are joined by a full-width colon.
    setText(what + "：" + why);
    setHidden(false);
}

std::string LoadFailureView::text() const { return m_label->text(); }

void LoadFailureView::layoutSubviews()
{
    attachParts();
    View::layoutSubviews();
    double width = bounds().width();
    // The label sits 50 points above the middle, clamped at the top: a height of 200 puts it at 50
    // and the button at 102.
    double top = std::max(0.0, bounds().height() / 2 - 50);
    // 20-point margins on each side, never narrower than zero.
    m_label->setFrame(Rect(20, top, std::max(0.0, width - 40), 44));
    m_retry->setFrame(Rect(width / 2 - 50, top + 52, 100, 32));
}

}
