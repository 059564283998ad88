/*
 * Drives the get-code button through a count-down. start disables the button and schedules a
 * repeating one-second timer that runs the owner's tick. showRemaining writes "(n)" as the title,
 * and stop re-enables the button and ends the timer.
 */
#include "account/signin/SmsCountDown.h"

#include "account/AccountForm.h"
#include "app/Common.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"

#include <chrono>

void SmsCountDown::didReceiveServerReply(
    const std::optional<std::string>& reply, std::weak_ptr<void> owner, std::function<void()> tick)
{
    // An empty optional also differs from "1", so a missing reply is reported as a failed send.
    if (reply != "1") {
        Common::showBottomToast("验证码发送失败");
        return;
    }
    Common::showBottomToast("验证码已发送");
    start(AccountForm::secondsSinceReferenceDate(), std::move(owner), std::move(tick));
}

void SmsCountDown::start(int64_t time, std::weak_ptr<void> owner, std::function<void()> tick)
{
    m_time = time;
    m_button->setEnabled(false);
    // A running timer is ended first, so a restart never leaves two timers ticking on one button.
    if (m_timer)
        m_timer->invalidate();
    m_timer = foundation::RunLoop::main().scheduleTimer(
        std::chrono::seconds(1), true, [owner = std::move(owner), tick = std::move(tick)](foundation::Timer& timer) {
            if (auto alive = owner.lock())
                tick();
            else
                timer.invalidate();
        });
}

void SmsCountDown::showRemaining(int64_t seconds)
{
    std::string title = "(";
    title += std::to_string(seconds);
    title += ")";
    m_button->setTitle(title, ui::Normal);
}

void SmsCountDown::stop()
{
    if (!m_button)
        return;
    m_button->setEnabled(true);
    m_button->setTitle("获取验证码", ui::Normal);
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}
