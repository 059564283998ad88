#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class TabBar;

// Screens side by side behind a tab bar at the bottom. Only the selected screen's view is in the tree; it
// fills the container above the bar, or all of it while the bar is hidden.
class TabBarController : public ViewController {
public:
    static constexpr double barHeight = 49;

    TabBarController();
    ~TabBarController() override;

    std::string className() const override { return "TabBarController"; }

    // Asked before a tap on an item selects its screen (absent: yes); told after.
    std::function<bool(TabBarController&, ViewController&)> shouldSelectViewController;
    std::function<void(TabBarController&, ViewController&)> didSelectViewController;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);

    size_t selectedIndex() const { return m_selectedIndex; }
    // An index past the end is ignored. Selecting in code asks no one, as on the platform.
    void setSelectedIndex(size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const ViewController* controller);

    std::shared_ptr<TabBar> tabBar();
    // The app's own wish; a pushed screen that hides the bottom bar hides it too.
    bool isTabBarHidden() const { return m_tabBarHidden; }
    void setTabBarHidden(bool hidden);
    // Whether the bar is showing now, from both reasons above.
    bool tabBarShows() const;

    // Shows the screens' tab bar items again; setTabBarNeedsUpdate does it on the next layout pass.
    void updateTabBar();
    void setTabBarNeedsUpdate();
    // Lays the bar and the selected screen out again (a navigation controller calls it after a push or pop).
    void updateTabBarVisibility();

    void loadView() override;

private:
    void switchTabs(const std::shared_ptr<ViewController>& oldSelected,
        const std::shared_ptr<ViewController>& newSelected, size_t newIndex);
    void layoutContent();
    void tapped(size_t index);

    std::shared_ptr<TabBar> m_tabBar;
    size_t m_selectedIndex { 0 };
    bool m_tabBarHidden { false };
};

}
