/*
 * Builds a hidden failure view with a centred multi-line label and a reload button in the accent
 * colour; showFailure fills the label and reveals the view, layoutSubviews places both around the
 * vertical middle, and a tap on the button calls onReload.
 */
#include "app/LoadFailureView.h"

#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);

}

std::shared_ptr<LoadFailureView> LoadFailureView::make()
{
    // Plain new, since the constructor is private and make_shared cannot reach it.
    std::shared_ptr<LoadFailureView> view(new LoadFailureView);
    view->setBackgroundColor(ui::Color::clear());
    view->m_label = ui::make<ui::Label>();
    view->m_label->setFont(ui::Font::systemFont(14));
    view->m_label->setTextColor(ui::Color::rgb255(87, 87, 87));
    view->m_label->setTextAlignment(ui::TextAlignment::Center);
    view->m_label->setNumberOfLines(0);
    view->m_reloadButton = ui::Button::make(ui::Rect(0, 0, 120, 36));
    view->m_reloadButton->setTitle("重新加载");
    view->m_reloadButton->setTitleColor(kAccent);
    view->m_reloadButton->titleLabel()->setFont(ui::Font::systemFont(14));
    Common::setRoundBorder(*view->m_reloadButton, 0.5, 5, kAccent);
    // The view owns the button, which keeps this action, so only a weak pointer avoids a cycle.
    std::weak_ptr<LoadFailureView> weak = view;
    view->m_reloadButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (self && self->onReload)
            self->onReload();
    });
    view->addSubview(view->m_label);
    view->addSubview(view->m_reloadButton);
    view->setHidden(true);
    return view;
}

void LoadFailureView::showFailure(const std::string& what, const std::string& why)
{
    if (why.empty()) {
        hideFailure();
        return;
    }
    m_label->setText(what + "：" + why);
    setHidden(false);
    setNeedsLayout();
}

std::string LoadFailureView::text() const { return m_label->text(); }

void LoadFailureView::layoutSubviews()
{
    ui::View::layoutSubviews();
    double width = bounds().width();
    // Height 400 gives top 120: the label spans 120–180 and the button 196–232; under a height of
    // 160, top stays 0.
    double top = std::max(0.0, bounds().height() / 2 - 80);
    m_label->setFrame(ui::Rect(20, top, std::max(0.0, width - 40), 60));
    // Centred: a width of 300 puts the 120-wide button at x 90.
    m_reloadButton->setFrame(ui::Rect((width - 120) / 2, top + 76, 120, 36));
}
