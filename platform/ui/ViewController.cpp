/*
 * Runs a screen's life: it builds its root view on first request, sits in a tree of parent and
 * child controllers, and can present another screen modally through its window's presented stack.
 * A parent owns its children through shared pointers and each child points back without ownership;
 * a presenter likewise owns the screen it presents, which points back to it. The destructor clears
 * these back pointers. Appearance calls go in a fixed order: begin on the screens that change,
 * then the window's push or pop, then end. They recurse into children whose views are inside ours,
 * and completions are posted to the main run loop instead of being run inline.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <iterator>

namespace ui {

namespace {

    // The view loadView makes: it tells its screen about layout passes.
    class ControllerRootView final : public View {
    public:
        // The controller is a plain pointer that the controller itself clears, in its destructor
        // or when it replaces this view, so a later layout pass runs only the View pass.
        ControllerRootView(const Rect& frame, ViewController* controller)
            : View(frame)
            , m_controller(controller)
        {
        }

        void forgetController() { m_controller = nullptr; }

        // The controller's hooks wrap the ordinary pass: viewWillLayoutSubviews before the
        // subviews are placed, viewDidLayoutSubviews after.
        void layoutSubviews() override
        {
            if (m_controller)
                m_controller->viewWillLayoutSubviews();
            View::layoutSubviews();
            if (m_controller)
                m_controller->viewDidLayoutSubviews();
        }

    private:
        ViewController* m_controller { nullptr };
    };

    // The completion runs on a later turn of the main loop, after the caller has returned; an
    // empty function posts nothing.
    void runOnMainLoop(std::function<void()> completion)
    {
        if (completion)
            foundation::RunLoop::main().post(std::move(completion));
    }

}

ViewController::ViewController() = default;

// Children and the presented screen are shared and can outlive this controller, so their back
// pointers to it are cleared here.
ViewController::~ViewController()
{
    if (auto* root = dynamic_cast<ControllerRootView*>(m_view.get()))
        root->forgetController();
    for (const auto& child : m_children)
        child->m_parent = nullptr;
    if (m_presented)
        m_presented->m_presenting = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    // m_loadingView stops re-entry: a call to view() from inside loadView returns the still empty
    // view instead of loading again. viewDidLoad runs after each load that leaves m_view set.
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        loadView();
        // An override that sets no view falls back to the plain root view, so the load always ends
        // with a view.
        if (!m_view)
            ViewController::loadView();
        m_loadingView = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    // Only a root view that is being replaced by a different view forgets the controller; setting
    // the same view again keeps its layout hooks.
    if (auto* root = dynamic_cast<ControllerRootView*>(m_view.get()); root && m_view != view)
        root->forgetController();
    m_view = std::move(view);
}

void ViewController::loadView()
{
    // The root starts at screen size; presenting resizes it to the window's bounds.
    auto size = Window::screenSize();
    auto root = std::make_shared<ControllerRootView>(Rect(0, 0, size.width, size.height), this);
    root->setBackgroundColor(Color::whiteColor());
    setView(std::move(root));
}

void ViewController::setTitle(const std::string& title)
{
    // The tab title follows the screen title while it is empty or still equal to it. With both at
    // "Inbox", setTitle("Mail") changes both; a tab title that was set to "Box" stays.
    if (m_tabBarItem.title.empty() || m_tabBarItem.title == m_title)
        m_tabBarItem.title = title;
    m_title = title;
    m_navigationItem.title = title;
    if (auto* navigation = navigationController())
        navigation->updateNavigationBar();
    if (auto* tabs = tabBarController())
        tabs->updateTabBar();
}

NavigationItem& ViewController::navigationItem()
{
    // Callers change the item through the reference; the bar picks the change up on its next layout pass.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarNeedsUpdate();
    return m_navigationItem;
}

// As with the navigation item, the caller edits through the reference, so the tab bar is only
// marked for an update.
TabBarItem& ViewController::tabBarItem()
{
    if (auto* tabs = tabBarController())
        tabs->setTabBarNeedsUpdate();
    return m_tabBarItem;
}

NavigationController* ViewController::navigationController() const
{
    // The walk starts at the parent, so a navigation controller asking this finds an enclosing
    // one, never itself.
    for (auto* controller = m_parent; controller; controller = controller->m_parent) {
        if (auto* navigation = dynamic_cast<NavigationController*>(controller))
            return navigation;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (auto* controller = m_parent; controller; controller = controller->m_parent) {
        if (auto* tabs = dynamic_cast<TabBarController*>(controller))
            return tabs;
    }
    return nullptr;
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child)
{
    // Null and self are ignored, and re-adding to the same parent does nothing. This sends
    // willMoveToParentViewController(this) only; the did-move call is left to the caller.
    if (!child || child.get() == this)
        return;
    if (child->m_parent == this)
        return;
    if (child->m_parent)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

void ViewController::removeFromParentViewController()
{
    auto* parent = m_parent;
    if (!parent)
        return;
    // Keep ourselves alive while the parent lets go of its reference.
    auto self = shared_from_this();
    // Every entry pointing at this controller is dropped. didMoveToParentViewController(nullptr)
    // follows with no will-move call made here.
    std::erase_if(parent->m_children, [this](auto& child) { return child.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// A container that changes its children at once (a navigation stack, the tabs) makes the containment calls for
// the screens that come and go: the will-move calls before the change, the did-move calls after its own
// transition, and those only for the screens that the transition left where the change put them.
void ViewController::replaceChildren(
    std::vector<std::shared_ptr<ViewController>> children, const std::function<void()>& transition)
{
    // A copy of the old list, because m_children is overwritten before the did-move calls need it.
    auto old = m_children;
    auto contains = [](auto& list, auto& item) { return std::find(list.begin(), list.end(), item) != list.end(); };
    std::vector<std::shared_ptr<ViewController>> added;
    std::vector<std::shared_ptr<ViewController>> removed;
    // For old [A, B] and new [B, C], C is added and A removed; B gets no calls.
    for (auto& child : children) {
        if (!contains(old, child))
            added.push_back(child);
    }
    for (auto& child : old) {
        if (!contains(children, child))
            removed.push_back(child);
    }

    for (auto& child : removed)
        child->willMoveToParentViewController(nullptr);
    for (auto& child : added) {
        // An added child still held by another container leaves it first and gets that removal's
        // did-move call.
        if (child->m_parent)
            child->removeFromParentViewController();
        child->willMoveToParentViewController(this);
        // The parent is set before the transition so that code run during the transition sees the
        // new tree.
        child->m_parent = this;
    }
    m_children = std::move(children);
    if (transition)
        transition();

    for (auto& child : removed) {
        // A removed child that the transition gave to another parent gets no did-move call from
        // here; the same holds for an added child that the transition moved away.
        if (child->m_parent == this) {
            child->m_parent = nullptr;
            child->didMoveToParentViewController(nullptr);
        }
    }
    for (auto& child : added) {
        if (child->m_parent == this)
            child->didMoveToParentViewController(this);
    }
}

ViewController* ViewController::presentingViewController() const
{
    // The walk starts at this controller itself, so a screen inside a presented container finds
    // the container's presenter.
    for (auto* controller = this; controller; controller = controller->m_parent) {
        if (controller->m_presenting)
            return controller->m_presenting;
    }
    return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // A second begin in the same direction is ignored. The animated flag is kept for the matching
    // end call.
    if (appearing) {
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        m_appearance = Appearance::Appearing;
        m_appearingAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_appearingAnimated = animated;
        viewWillDisappear(animated);
    }
    // A parent gets its will-call before its children do, and only children whose views are in our
    // view tree take part.
    for (auto& child : childrenOnScreen())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    // Without a begun transition (already appeared or disappeared, or never begun), nothing is
    // called and children are not visited.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearingAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearingAnimated);
    } else {
        return;
    }
    for (auto& child : childrenOnScreen())
        child->endAppearanceTransition();
}

// Children whose views are inside ours share our appearance, as the platform forwards the calls to them.
// A navigation controller's hidden screens and a tab bar controller's unselected tabs are not in the tree.
std::vector<std::shared_ptr<ViewController>> ViewController::childrenOnScreen() const
{
    std::vector<std::shared_ptr<ViewController>> children;
    // m_view is read directly, so asking about children never loads a view.
    if (!m_view)
        return children;
    std::copy_if(m_children.begin(), m_children.end(), std::back_inserter(children),
        [this](const auto& child) { return child->m_view && child->m_view->isDescendantOf(m_view.get()); });
    return children;
}

// The screen that fills the window above everything else: the top presented one, else the root.
static std::shared_ptr<ViewController> topScreenOf(const Window& window)
{
    if (!window.presentedStack().empty())
        return window.presentedStack().back();
    return window.rootViewController();
}

// Whether a screen presented above ours (or above the screen that contains ours) hides us.
bool ViewController::isCoveredIn(Window& window) const
{
    // For a screen inside containers, the outermost container is the one in the stack. It is
    // covered when the stack has something above it: when it is the root under a non-empty stack,
    // or when it is in the stack but not on top. A screen in neither place counts as not covered.
    auto* outermost = this;
    while (outermost->m_parent)
        outermost = outermost->m_parent;
    auto& stack = window.presentedStack();
    if (stack.empty() || stack.back().get() == outermost)
        return false;
    if (window.rootViewController().get() == outermost)
        return true;
    return std::any_of(stack.begin(), stack.end(), [outermost](auto& c) { return c.get() == outermost; });
}

void ViewController::presentViewController(
    std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion)
{
    if (!controller || controller.get() == this)
        return;
    if (m_presented) {
        foundation::Log::warning("Attempt to present " + controller->className() + " on " + className()
            + " which is already presenting " + m_presented->className());
        return;
    }
    // Each refusal logs a warning and leaves both screens without a presenting relation.
    if (controller->m_presenting || controller->m_parent) {
        foundation::Log::warning(
            "Attempt to present " + controller->className() + " which is already presented or has a parent");
        return;
    }

    m_presented = controller;
    controller->m_presenting = this;

    // The window is found through our view only if that view is already loaded; otherwise the key
    // window is used.
    Window* window = m_view ? m_view->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window) {
        // No window to show it in: keep the relation so the screens behave alike, but nothing is on screen.
        foundation::Log::debug("Presenting " + controller->className() + " without a window");
        runOnMainLoop(std::move(completion));
        return;
    }

    // Taken before the push, so it is the screen that is about to be hidden.
    auto covered = topScreenOf(*window);
    // The relation set above is undone, and the completion is not posted.
    if (isCoveredIn(*window)) {
        foundation::Log::warning("Attempt to present " + controller->className() + " on " + className()
            + " whose view is covered by another presented screen");
        m_presented = nullptr;
        controller->m_presenting = nullptr;
        return;
    }
    // On a hidden window the push happens without any appearance calls.
    bool onScreen = window->isVisible();
    // view() loads the presented screen's view if needed, before it is sized and shown.
    controller->view()->setFrame(window->bounds());
    if (onScreen) {
        window->beginTransition(controller->view().get());
        if (covered)
            covered->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    window->pushPresented(controller);
    if (onScreen) {
        if (covered)
            covered->endAppearanceTransition();
        controller->endAppearanceTransition();
    }
    runOnMainLoop(std::move(completion));
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // Called on a presented screen without one of its own, it asks its presenter; called on a screen inside
    // a container, it asks the container: a sign-in screen in a presented navigation controller dismisses it.
    if (!m_presented) {
        if (auto* presenter = m_presenting)
            presenter->dismissViewController(animated, std::move(completion));
        else if (m_parent)
            m_parent->dismissViewController(animated, std::move(completion));
        return;
    }

    // Everything presented above ours goes too; only the topmost one is on screen.
    std::vector<std::shared_ptr<ViewController>> chain;
    // For a root presenting A, which presents B, dismissing on the root gives chain [A, B]; B is
    // the top and the only one on screen.
    for (auto controller = m_presented; controller; controller = controller->m_presented)
        chain.push_back(controller);
    auto top = chain.back();

    Window* window = nullptr;
    if (top->m_view)
        window = top->m_view->window();
    if (window) {
        auto& stack = window->presentedStack();
        auto it = std::find(stack.begin(), stack.end(), chain.front());
        std::shared_ptr<ViewController> uncovered;
        // The screen that becomes visible is the one below the chain's first in the stack, or the
        // root when that first is at the bottom; it stays null when the first is not in the stack.
        if (it != stack.end())
            uncovered = it == stack.begin() ? window->rootViewController() : *std::prev(it);
        bool onScreen = window->isVisible();
        if (onScreen) {
            // The uncovered view goes to the transition only if it is already loaded, so
            // dismissing never loads it.
            window->beginTransition(uncovered && uncovered->isViewLoaded() ? uncovered->view().get() : nullptr);
            top->beginAppearanceTransition(false, animated);
            if (uncovered)
                uncovered->beginAppearanceTransition(true, animated);
        }
        // Screens are popped from the top down.
        for (auto last = chain.rbegin(); last != chain.rend(); ++last)
            window->popPresented(last->get());
        if (onScreen) {
            top->endAppearanceTransition();
            if (uncovered)
                uncovered->endAppearanceTransition();
        }
    }

    // The links are cleared for every screen in the chain, with or without a window; this
    // controller is not in the chain and is cleared next.
    for (const auto& controller : chain) {
        controller->m_presenting = nullptr;
        controller->m_presented = nullptr;
    }
    m_presented = nullptr;
    runOnMainLoop(std::move(completion));
}

}
