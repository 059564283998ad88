#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace screentest {

using CallLog = std::vector<std::string>;

// A screen that writes its life-cycle calls to a shared log as "A.willAppear", "A.willMove" (to a parent),
// "A.didLeave" (its parent), so a test can compare the order across screens.
class RecordingScreen : public ui::ViewController {
public:
    RecordingScreen(std::string name, std::shared_ptr<CallLog> log)
        : m_name(std::move(name))
        , m_log(std::move(log))
    {
    }

    std::string className() const override { return "RecordingScreen"; }
    const std::string& name() const { return m_name; }
    // Screens lay themselves out in viewWillAppear, so their frame must be final by then.
    ui::Rect frameAtWillAppear;

    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool) override
    {
        record("willAppear");
        if (isViewLoaded())
            frameAtWillAppear = view()->frame();
    }
    void viewDidAppear(bool) override { record("didAppear"); }
    void viewWillDisappear(bool) override { record("willDisappear"); }
    void viewDidDisappear(bool) override { record("didDisappear"); }
    void willMoveToParentViewController(ui::ViewController* parent) override
    {
        record(parent ? "willMove" : "willLeave");
    }
    void didMoveToParentViewController(ui::ViewController* parent) override { record(parent ? "didMove" : "didLeave"); }

private:
    void record(const std::string& call) { m_log->push_back(m_name + "." + call); }

    std::string m_name;
    std::shared_ptr<CallLog> m_log;
};

inline ui::Touch touchAt(ui::Point point) { return { point, foundation::Clock::now(), 1 }; }

// A person's tap: once the screen stands still.
inline void tap(ui::Window& window, ui::Point point)
{
    ui::Touch touch { point, window.touchableFrom(), 1 };
    window.sendTouchBegan(touch);
    window.sendTouchEnded(touch);
}

// Taps the middle of a view, wherever it is in the window.
inline void tap(ui::Window& window, const ui::View& view)
{
    auto bounds = view.bounds();
    tap(window, view.convertPointToView({ bounds.midX(), bounds.midY() }, nullptr));
}

// Names of the screens, bottom to top.
inline std::vector<std::string> namesOf(const std::vector<std::shared_ptr<ui::ViewController>>& controllers)
{
    std::vector<std::string> names;
    for (auto& controller : controllers) {
        auto* screen = dynamic_cast<RecordingScreen*>(controller.get());
        names.push_back(screen ? screen->name() : controller->className());
    }
    return names;
}

}
