#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// The screens of other subsystems that the foundation opens. The foundation cannot name their classes
// (dependencies point down only), so each subsystem registers a maker for the screens it owns when the
// app starts; an unregistered maker gives no screen and a log line.
struct Screens {
    using Maker = std::function<std::shared_ptr<ui::ViewController>()>;

    // The sign-in roots: the WeChat sign-in page and the personal centre, whose signed-out view is the
    // phone sign-in.
    Maker weChatLogin;
    Maker personalCenter;
    // The phone-binding page.
    Maker bindPhone;

    static Screens& shared();
    // Runs a maker, logging when it is missing.
    static std::shared_ptr<ui::ViewController> make(const Maker& maker, const std::string& name);
};
