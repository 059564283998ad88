/*
 * Manages a stack of child screens with a lazily created navigation bar above the top screen's
 * view inside a ContainerView. Push, pop, popTo, remove and setViewControllers each build a new
 * stack, check it, and hand it to replaceStack. replaceStack swaps the children and calls showTop,
 * which orders the appearance calls, moves views in the container, and refreshes the bar and the
 * tab bar. layoutContent puts the bar at the top and gives the top screen the rest of the
 * container; the container calls it back on layout.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/ui/ContainerView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    // The root is rejected and the stack left empty, with only a warning.
    if (root && dynamic_cast<NavigationController*>(root.get())) {
        foundation::Log::warning("A navigation controller cannot be the root of another one");
        return;
    }
    if (root) {
        addChildViewController(root);
        root->didMoveToParentViewController(this);
    }
}

NavigationController::~NavigationController()
{
    // The container's layout callback captures this, so the container is told to forget its owner
    // first.
    if (auto* container = dynamic_cast<ContainerView*>(ViewController::m_view.get()))
        container->forgetOwner();
    if (m_bar) {
        // The bar's items share ownership with their screens and its back handler captures this,
        // so both are cleared.
        m_bar->setItems(nullptr, nullptr);
        m_bar->onBackButton = nullptr;
    }
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

void NavigationController::loadView()
{
    auto container = std::make_shared<ContainerView>([this] { layoutContent(); });
    setView(container);
    if (auto top = topViewController())
        container->addSubview(top->view());
    container->addSubview(navigationBar());
    updateNavigationBar();
    layoutContent();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    if (!m_bar) {
        m_bar = make<NavigationBar>(Rect(0, 0, Window::screenSize().width, barHeight));
        // Captures this; the destructor resets the handler.
        m_bar->onBackButton = [this] { popViewController(true); };
        m_bar->setHidden(m_barHidden);
    }
    return m_bar;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    if (hidden == m_barHidden)
        return;
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setHidden(hidden);
    layoutContent();
}

void NavigationController::updateNavigationBar()
{
    if (!m_bar)
        return;
    auto& stack = childViewControllers();
    // The bar holds each item together with its screen.
    auto itemOf = [](const std::shared_ptr<ViewController>& controller) {
        // The aliasing constructor yields a pointer to the screen's navigation item that shares
        // ownership with the screen; as_const selects the const accessor.
        return std::shared_ptr<const NavigationItem>(controller, &std::as_const(*controller).navigationItem());
    };
    auto item = stack.empty() ? nullptr : itemOf(stack.back());
    // The back button shows the title the screen below gives it, as on the platform.
    auto backItem = stack.size() > 1 ? itemOf(stack[stack.size() - 2]) : nullptr;
    m_bar->setItems(std::move(item), std::move(backItem));
}

void NavigationController::setNavigationBarNeedsUpdate()
{
    if (m_bar) {
        // The bar re-reads its items on layout, so marking it is enough after an item changes.
        m_bar->setNeedsLayout();
        m_bar->setNeedsDisplay();
    }
}

bool NavigationController::hidesBottomBar() const
{
    auto& stack = childViewControllers();
    // The root is skipped, so a lone root never hides the bottom bar; the min keeps the start
    // iterator valid on an empty stack.
    return std::any_of(stack.begin() + std::min<size_t>(1, stack.size()), stack.end(),
        [](auto& controller) { return controller->hidesBottomBarWhenPushed(); });
}

void NavigationController::layoutContent()
{
    if (!isViewLoaded())
        return;
    auto bounds = ViewController::m_view->bounds();
    if (m_bar) {
        m_bar->setFrame(Rect(0, 0, bounds.width(), barHeight));
        m_bar->setHidden(m_barHidden);
    }
    double top = m_barHidden ? 0 : barHeight;
    if (auto controller = topViewController(); controller && controller->isViewLoaded())
        controller->view()->setFrame(Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
}

void NavigationController::updateTabBarVisibility()
{
    if (auto* tabs = tabBarController())
        tabs->updateTabBarVisibility();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller)
        return;
    if (dynamic_cast<NavigationController*>(controller.get())) {
        foundation::Log::warning("Pushing a navigation controller is not supported");
        return;
    }
    // Works on a copy, so the children are untouched until replaceStack runs.
    auto stack = childViewControllers();
    if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        foundation::Log::warning("Pushing " + controller->className() + " that is already on the stack");
        return;
    }
    stack.push_back(std::move(controller));
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    auto stack = childViewControllers();
    // The root is never popped; a one-screen stack returns null.
    if (stack.size() < 2)
        return nullptr;
    auto popped = stack.back();
    stack.pop_back();
    replaceStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated)
{
    auto& stack = childViewControllers();
    if (stack.empty())
        return {};
    return popToViewController(stack.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated)
{
    auto stack = childViewControllers();
    size_t keep = 0;
    // For [A, B, C, D] and B this stops at 1; after ++keep, C and D are popped and [A, B] remains.
    while (keep < stack.size() && stack[keep].get() != controller)
        ++keep;
    if (keep == stack.size()) {
        foundation::Log::warning("popToViewController: the screen is not on the stack");
        return {};
    }
    ++keep;
    std::vector<std::shared_ptr<ViewController>> popped;
    for (size_t i = keep; i < stack.size(); ++i)
        popped.push_back(stack[i]);
    // Asking for the current top pops nothing and leaves the stack as it is.
    if (popped.empty())
        return {};
    stack.resize(keep);
    replaceStack(std::move(stack), animated);
    return popped;
}

bool NavigationController::removeViewController(const ViewController* controller)
{
    auto stack = viewControllers();
    auto found = std::find_if(stack.begin(), stack.end(), [controller](auto& page) { return page.get() == controller; });
    // The last screen is never removed.
    if (found == stack.end() || stack.size() == 1)
        return false;
    stack.erase(found);
    // Goes through setViewControllers, without animation, so the usual checks still apply.
    setViewControllers(std::move(stack), false);
    return true;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    std::erase(controllers, nullptr);
    if (controllers.empty()) {
        foundation::Log::warning("A navigation controller needs at least one screen");
        return;
    }
    for (auto it = controllers.begin(); it != controllers.end(); ++it) {
        // The whole call is rejected if any screen appears twice; checking each pair is quadratic
        // in the stack size.
        if (std::find(std::next(it), controllers.end(), *it) != controllers.end()
            || dynamic_cast<NavigationController*>(it->get())) {
            foundation::Log::warning("setViewControllers: a screen appears twice or is a navigation controller");
            return;
        }
    }
    replaceStack(std::move(controllers), animated);
}

// Every change of the stack goes through here: containment calls for the screens that come and go, and the
// appearance calls for the old and the new top when the navigation controller is on screen.
void NavigationController::replaceStack(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    // Read before the children change, since topViewController reads the current stack.
    auto oldTop = topViewController();
    auto newTop = controllers.back();
    // Only a shorter stack counts; a replacement of the same length frees nothing.
    bool screensLeft = controllers.size() < viewControllers().size();
    // showTop runs as the callback handed to replaceChildren.
    replaceChildren(std::move(controllers), [&] { showTop(oldTop, newTop, animated); });
    if (isViewLoaded())
        ViewController::m_view->setNeedsDisplay();
    // What the screens left behind held (their records, views, pictures) goes back to the system once they
    // are gone, so a resident back at a tab's root holds no more than the root needs.
    if (screensLeft)
        foundation::Memory::giveBackFreedSoon();
}

void NavigationController::showTop(
    const std::shared_ptr<ViewController>& oldTop, const std::shared_ptr<ViewController>& newTop, bool animated)
{
    if (newTop != oldTop) {
        bool loaded = isViewLoaded();
        bool onScreen = loaded && (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared);
        bool appeared = m_appearance == Appearance::Appeared;
        if (loaded) {
            // The new top has its final size by its viewWillAppear, as on the platform.
            newTop->view();
            updateTabBarVisibility();
            layoutContent();
        }
        if (onScreen) {
            if (auto* window = ViewController::m_view->window())
                window->beginTransition(ViewController::m_view.get());
            if (oldTop)
                oldTop->beginAppearanceTransition(false, animated);
            newTop->beginAppearanceTransition(true, animated);
        }
        // A screen may change the stack again from its viewWillAppear; then that change has put its own top in.
        bool superseded = topViewController() != newTop;
        if (loaded) {
            auto container = ViewController::m_view;
            // The old top's view stays if that screen is the top again.
            if (oldTop && oldTop != topViewController() && oldTop->isViewLoaded()
                && oldTop->view()->superview() == container)
                oldTop->view()->removeFromSuperview();
        }
        if (loaded && !superseded) {
            auto container = ViewController::m_view;
            if (m_bar && m_bar->superview() == container)
                container->insertSubviewBelow(newTop->view(), m_bar.get());
            else
                container->addSubview(newTop->view());
            layoutContent();
        }
        if (!superseded) {
            updateNavigationBar();
            updateTabBarVisibility();
        }
        if (onScreen) {
            if (oldTop)
                oldTop->endAppearanceTransition();
            // While we are still appearing ourselves, our own didAppear brings the new top's.
            if (appeared)
                newTop->endAppearanceTransition();
        }
    } else {
        // The top is unchanged, but the screen below it may have changed, so the back item and the
        // tab bar are refreshed.
        updateNavigationBar();
        updateTabBarVisibility();
    }
}

}
