/*
 * Builds the picker page and hands on its result. The picker reports each wheel change through
 * giveTimeString into m_timer. The button's tap runs giveValueClick, which sends that text to the
 * callback and pops the page.
 */
#include "access/visitors/TimeViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

void TimeViewController::viewDidLoad()
{
    view()->setBackgroundColor(ui::Color::whiteColor());
    m_pickerView = UVCustomDatePickerView::make(ui::Rect { 0, 0, 320, 480 });
    m_pickerView->setWMdelegate(std::static_pointer_cast<TimeViewController>(shared_from_this()));
    view()->addSubview(m_pickerView);

    auto pickerRight = m_pickerView->frame().origin.x + m_pickerView->frame().size.width;
    // The button is centred under the picker: a right edge of 320 gives 160 − 50 = 110, so the
    // 100-wide button spans 110 to 210.
    m_confirmButton = ui::make<ui::Button>(ui::Rect { pickerRight / 2 - 50, 400, 100, 60 });
    m_confirmButton->setBackgroundColor(ui::Color::orange());
    m_confirmButton->setCornerRadius(8);
    m_confirmButton->setTitle("选择时间");
    // The page holds the button, and the button holds this action, so a strong capture would form
    // a cycle that keeps the page alive.
    std::weak_ptr<TimeViewController> weak = std::static_pointer_cast<TimeViewController>(shared_from_this());
    m_confirmButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->giveValueClick();
    });
    m_pickerView->addSubview(m_confirmButton);
}

void TimeViewController::giveValueClick()
{
    if (m_timer.empty())
        m_timer = foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm");
    auto chosen = m_timer;
    // The callback may replace this page's state; keep what it needs first.
    auto selectTime = m_selectTime;
    if (selectTime)
        selectTime(chosen);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
    foundation::Log::debug("visit time " + chosen);
}
