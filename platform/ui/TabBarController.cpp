/*
 * Owns child screens as tabs and shows the selected one above a TabBar kept in step with them. The
 * container view calls layoutContent on each layout, which places the bar at the bottom and gives
 * the selected screen the space that is left. setViewControllers and setSelectedIndex load the new
 * screen, size it and run the appearance calls around the view swap. They then push the children's
 * items and the selected index to the bar through updateTabBar. The bar is made on first use and
 * reports taps through a callback that captures this controller.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

TabBarController::TabBarController() = default;

TabBarController::~TabBarController()
{
    // The container's layout callback and the bar's tap callback capture this raw pointer, and the
    // bar's items share ownership of the children. So the container is told to forget its owner,
    // and the bar's items and callback are cleared, before the controller is gone.
    if (auto* container = dynamic_cast<ContainerView*>(ViewController::m_view.get()))
        container->forgetOwner();
    if (m_tabBar) {
        m_tabBar->setItems({});
        m_tabBar->onItemTapped = nullptr;
    }
}

void TabBarController::loadView()
{
    auto container = std::make_shared<ContainerView>([this] { layoutContent(); });
    setView(container);
    if (auto selected = selectedViewController())
        container->addSubview(selected->view());
    container->addSubview(tabBar());
    updateTabBar();
    layoutContent();
}

std::shared_ptr<TabBar> TabBarController::tabBar()
{
    if (!m_tabBar) {
        auto size = Window::screenSize();
        // Placed at the bottom of the screen until layoutContent gives it the view's size.
        m_tabBar = make<TabBar>(Rect(0, size.height - barHeight, size.width, barHeight));
        m_tabBar->onItemTapped = [this](size_t index) { tapped(index); };
        updateTabBar();
    }
    return m_tabBar;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    auto& children = childViewControllers();
    return m_selectedIndex < children.size() ? children[m_selectedIndex] : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers)
{
    std::erase(controllers, nullptr);
    auto oldSelected = selectedViewController();

    // The selected screen stays selected when it is still among the tabs, as on the platform.
    size_t newIndex = 0;
    // A selected screen that moves from index 2 to 0 stays selected at 0; if it is no longer in
    // the list, index 0 is chosen.
    if (auto it = std::find(controllers.begin(), controllers.end(), oldSelected); it != controllers.end())
        newIndex = static_cast<size_t>(it - controllers.begin());
    auto newSelected = controllers.empty() ? nullptr : controllers[newIndex];
    replaceChildren(std::move(controllers), [&] { switchTabs(oldSelected, newSelected, newIndex); });
}

void TabBarController::switchTabs(const std::shared_ptr<ViewController>& oldSelected,
    const std::shared_ptr<ViewController>& newSelected, size_t newIndex)
{
    bool loaded = isViewLoaded();
    // Children get appearance calls only when this controller's view is loaded and is appearing or
    // has appeared.
    bool onScreen = loaded && (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared);
    bool appeared = m_appearance == Appearance::Appeared;
    bool changes = newSelected != oldSelected;
    m_selectedIndex = newIndex;
    updateTabBar();
    if (changes && loaded && newSelected) {
        // The new screen is loaded and sized before its appearance calls, so it already has its
        // final frame in viewWillAppear.
        newSelected->view();
        layoutContent();
    }
    if (changes && onScreen) {
        if (oldSelected)
            oldSelected->beginAppearanceTransition(false, false);
        if (newSelected)
            newSelected->beginAppearanceTransition(true, false);
    }
    if (changes && loaded) {
        auto container = ViewController::m_view;
        // Each swap re-checks the selection, because an appearance call may have selected another
        // tab. The old view is removed only if it is no longer selected and is still in the
        // container.
        if (oldSelected && oldSelected != selectedViewController() && oldSelected->isViewLoaded()
            && oldSelected->view()->superview() == container)
            oldSelected->view()->removeFromSuperview();
        if (newSelected && newSelected == selectedViewController())
            container->insertSubviewBelow(newSelected->view(), m_tabBar.get());
    }
    updateTabBar();
    layoutContent();
    if (changes && onScreen) {
        if (oldSelected)
            oldSelected->endAppearanceTransition();
        // While this controller is still appearing, the new child has been sent only its begin
        // call.
        if (newSelected && appeared)
            newSelected->endAppearanceTransition();
    }
}

void TabBarController::setSelectedIndex(size_t index)
{
    auto& children = childViewControllers();
    // An index out of range or already selected does nothing and makes no appearance calls.
    if (index >= children.size() || index == m_selectedIndex)
        return;
    auto oldSelected = selectedViewController();
    auto newSelected = children[index];

    bool loaded = isViewLoaded();
    bool onScreen = loaded && (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared);
    bool appeared = m_appearance == Appearance::Appeared;
    m_selectedIndex = index;
    if (loaded) {
        // The new screen has its final size by its viewWillAppear, as on the platform.
        newSelected->view();
        layoutContent();
    }
    if (onScreen) {
        if (oldSelected)
            oldSelected->beginAppearanceTransition(false, false);
        newSelected->beginAppearanceTransition(true, false);
    }
    // A screen may select another tab from its viewWillAppear; then that selection has put its own view in.
    bool superseded = m_selectedIndex != index;
    if (loaded) {
        auto container = ViewController::m_view;
        if (oldSelected && oldSelected != selectedViewController() && oldSelected->isViewLoaded()
            && oldSelected->view()->superview() == container)
            oldSelected->view()->removeFromSuperview();
        // When superseded, the later selection has already put in its view and updated the bar.
        if (!superseded)
            container->insertSubviewBelow(newSelected->view(), m_tabBar.get());
    }
    if (!superseded) {
        updateTabBar();
        layoutContent();
    }
    if (onScreen) {
        if (oldSelected)
            oldSelected->endAppearanceTransition();
        if (appeared)
            newSelected->endAppearanceTransition();
    }
}

void TabBarController::setSelectedViewController(const ViewController* controller)
{
    auto& children = childViewControllers();
    auto it = std::find_if(children.begin(), children.end(), [controller](auto& c) { return c.get() == controller; });
    if (it != children.end())
        setSelectedIndex(static_cast<size_t>(it - children.begin()));
}

void TabBarController::tapped(size_t index)
{
    auto& children = childViewControllers();
    if (index >= children.size())
        return;
    auto controller = children[index];
    // A veto from shouldSelectViewController also skips didSelectViewController.
    if (shouldSelectViewController && !shouldSelectViewController(*this, *controller))
        return;
    // A tap on the selected tab takes its stack back to its root, as on the platform.
    if (index == m_selectedIndex) {
        if (auto* navigation = dynamic_cast<NavigationController*>(controller.get()))
            navigation->popToRootViewController(true);
    } else {
        setSelectedIndex(index);
    }
    // Called after a tap on the already selected tab too, not only when the selection changed.
    if (didSelectViewController)
        didSelectViewController(*this, *controller);
}

void TabBarController::setTabBarHidden(bool hidden)
{
    if (hidden == m_tabBarHidden)
        return;
    m_tabBarHidden = hidden;
    layoutContent();
}

bool TabBarController::tabBarShows() const
{
    if (m_tabBarHidden)
        return false;
    auto* navigation = dynamic_cast<NavigationController*>(selectedViewController().get());
    // A selected navigation controller that hides the bottom bar hides the tab bar too.
    return !(navigation && navigation->hidesBottomBar());
}

void TabBarController::updateTabBar()
{
    if (!m_tabBar)
        return;
    auto& children = childViewControllers();
    // The bar holds each item together with its screen.
    std::vector<std::shared_ptr<const TabBarItem>> items(children.size());
    std::transform(children.begin(), children.end(), items.begin(), [](const auto& child) {
        // The aliasing constructor makes the item pointer share ownership of its child controller.
        return std::shared_ptr<const TabBarItem>(child, &std::as_const(*child).tabBarItem());
    });
    m_tabBar->setItems(std::move(items));
    m_tabBar->setSelectedIndex(m_selectedIndex);
}

void TabBarController::setTabBarNeedsUpdate()
{
    if (m_tabBar) {
        // The bar re-reads its items during layout, so marking it is enough to show changed items.
        m_tabBar->setNeedsLayout();
        m_tabBar->setNeedsDisplay();
    }
}

void TabBarController::updateTabBarVisibility() { layoutContent(); }

void TabBarController::layoutContent()
{
    if (!isViewLoaded())
        return;
    auto bounds = ViewController::m_view->bounds();
    bool shows = tabBarShows();
    if (m_tabBar) {
        m_tabBar->setFrame(Rect(0, bounds.height() - barHeight, bounds.width(), barHeight));
        m_tabBar->setHidden(!shows);
    }
    // A 568-point view with a 49-point bar gives the screen 519 points; with the bar hidden the
    // screen gets all 568.
    double height = std::max(0.0, bounds.height() - (shows ? barHeight : 0));
    if (auto selected = selectedViewController(); selected && selected->isViewLoaded())
        selected->view()->setFrame(Rect(0, 0, bounds.width(), height));
}

}
