#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Timer;
}

namespace ui {
class Button;
}

// The 60-second count-down on a page's get-code button. While it runs the button is disabled and a
// repeating one-second timer calls back into the page, which works out the seconds left and shows them;
// stopping gives the button back its "获取验证码" title. The timer holds only a weak reference to the page
// and ends itself once the page is gone.
class SmsCountDown {
public:
    // The button whose title and state the count-down drives.
    void attach(std::shared_ptr<ui::Button> button) { m_button = std::move(button); }

    // The app server's reply to a code send: "1" means sent. Toasts the outcome and, once sent, starts
    // counting from now in whole seconds since 1 January 2001.
    void didReceiveServerReply(
        const std::optional<std::string>& reply, std::weak_ptr<void> owner, std::function<void()> tick);

    // Keeps time, disables the button and (re)starts the timer; tick runs every second while owner lives.
    void start(int64_t time, std::weak_ptr<void> owner, std::function<void()> tick);
    // Shows the seconds left on the button.
    void showRemaining(int64_t seconds);
    // Enables the button, restores its title and ends the timer. Without a button there is nothing to stop.
    void stop();

    // What the page keeps while counting: a start time or the seconds left, as the page counts.
    int64_t time() const { return m_time; }
    void setTime(int64_t time) { m_time = time; }
    std::shared_ptr<foundation::Timer> timer() const { return m_timer; }

private:
    std::shared_ptr<ui::Button> m_button;
    int64_t m_time { 0 };
    std::shared_ptr<foundation::Timer> m_timer;
};
