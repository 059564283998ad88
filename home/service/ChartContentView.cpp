/*
 * Builds a message bubble: a stretchable background that fills the view, with a multi-line label
 * over it whose left inset depends on who wrote the message. Long presses and taps forward the
 * label's current text to the delegate, but only while that delegate is still alive.
 */
#include "home/service/ChartContentView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/StretchableImageView.h"

std::shared_ptr<ChartContentView> ChartContentView::make(const ui::Rect& frame)
{
    std::shared_ptr<ChartContentView> view(new ChartContentView);
    // build calls shared_from_this, so it can only run once the view is already owned by the
    // shared_ptr above.
    view->build();
    // The frame is set after build so the background and label exist and get sized along with the
    // view.
    view->setFrame(frame);
    return view;
}

void ChartContentView::build()
{
    m_backImageView = ui::make<ui::StretchableImageView>();
    m_backImageView->setUserInteractionEnabled(true);
    addSubview(m_backImageView);
    m_contentLabel = ui::make<ui::Label>();
    m_contentLabel->setNumberOfLines(0);
    m_contentLabel->setTextAlignment(ui::TextAlignment::Left);
    m_contentLabel->setFont(ui::Font::systemFont(15));
    addSubview(m_contentLabel);

    // The gesture handlers hold only a weak reference, so the view does not keep itself alive
    // through its own recognizers.
    std::weak_ptr<ChartContentView> weak = std::static_pointer_cast<ChartContentView>(shared_from_this());
    auto longPress = std::make_shared<ui::LongPressGestureRecognizer>();
    longPress->onAction = [weak](ui::GestureRecognizer& recognizer) {
        auto self = weak.lock();
        // Only the Began state reports, so one long press gives one call rather than one per state
        // change.
        if (self && recognizer.state() == ui::GestureRecognizer::State::Began)
            self->longTap();
    };
    addGestureRecognizer(longPress);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->tapPress();
    };
    addGestureRecognizer(tap);
}

void ChartContentView::setFrame(const ui::Rect& frame)
{
    ui::View::setFrame(frame);
    // When setFrame runs before build has made the subviews, only the view's own frame changes.
    if (!m_backImageView)
        return;
    auto size = frame.size;
    m_backImageView->setFrame(ui::Rect(0, 0, size.width, size.height));
    // The inset comes from the message type set earlier; setChartMessage only stores the message,
    // so the type must be set before the frame.
    double x = m_chartMessage.messageType == ChartMessage::FromService ? 20
        : m_chartMessage.messageType == ChartMessage::FromSelf       ? 12.5
                                                                      : 0;
    m_contentLabel->setFrame(ui::Rect(x, -3, size.width - 30, size.height));
}

void ChartContentView::longTap()
{
    if (auto delegate = m_delegate.lock())
        delegate->chartContentViewLongPress(*this, m_contentLabel->text());
}

void ChartContentView::tapPress()
{
    if (auto delegate = m_delegate.lock())
        delegate->chartContentViewTapPress(*this, m_contentLabel->text());
}
