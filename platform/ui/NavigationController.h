#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class NavigationBar;

// A stack of screens under a navigation bar. Only the top screen's view is in the tree; its view fills the
// container below the bar (from y 64, or from 0 when the bar is hidden).
class NavigationController : public ViewController {
public:
    static constexpr double barHeight = 64; // 20 for the status bar and 44 for the bar itself

    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    std::string className() const override { return "NavigationController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    std::shared_ptr<ViewController> topViewController() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Returns the popped screen; the root is never popped (null then).
    std::shared_ptr<ViewController> popViewController(bool animated);
    // Return the popped screens, bottom to top.
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    // Takes a screen out of the stack without a transition; false when it is not there (or is the only one).
    bool removeViewController(const ViewController* controller);

    std::shared_ptr<NavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);

    // Shows the top screen's navigation item again; setNavigationBarNeedsUpdate does it on the next layout.
    void updateNavigationBar();
    void setNavigationBarNeedsUpdate();

    // Whether a screen above the root asks for the tab bar to be hidden: once a pushed screen hides it,
    // the screens pushed above that one keep it hidden, as on the platform.
    bool hidesBottomBar() const;

    void loadView() override;

private:
    void replaceStack(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    void showTop(
        const std::shared_ptr<ViewController>& oldTop, const std::shared_ptr<ViewController>& newTop, bool animated);
    void layoutContent();
    void updateTabBarVisibility();

    std::shared_ptr<NavigationBar> m_bar;
    bool m_barHidden { false };
};

}
