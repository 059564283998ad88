#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class TabBarController;
class BarButtonItem;
class Window;

// The kinds of motion the phone reports.
enum class EventSubtype { MotionShake };

// What a screen shows on its navigation bar.
struct NavigationItem {
    std::string title;
    std::shared_ptr<View> titleView;
    std::shared_ptr<View> leftView; // custom item views, as bar button items with a custom view
    std::shared_ptr<View> rightView;
    std::vector<std::shared_ptr<View>> leftViews;
    std::vector<std::shared_ptr<View>> rightViews;
    bool hidesBackButton { false };
    std::string backTitle { "返回" };
};

struct TabBarItem {
    std::string title;
    Image image;
    Image selectedImage;
    std::optional<Color> titleColor;
    std::optional<Color> selectedTitleColor;
    std::string badgeValue;
};

// A screen. Its view is made on first use (loadView, then viewDidLoad); containers (navigation, tab bar,
// window, modal presentation) send the appearance calls in the platform's order.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The class name that statistics and tests see; each screen overrides it.
    virtual std::string className() const { return "ViewController"; }

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view);

    virtual void loadView(); // makes a plain view of the screen's size
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void willMoveToParentViewController(ViewController* parent) { }
    virtual void didMoveToParentViewController(ViewController* parent) { }

    // The desktop's back keys reach the front screen first: a screen with its own way back (a back button
    // that does more than pop) takes it and answers true; false lets the window pop or dismiss it.
    virtual bool goBackByKey() { return false; }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    // Changes made through these references show on the bars at their next layout pass.
    NavigationItem& navigationItem();
    const NavigationItem& navigationItem() const { return m_navigationItem; }
    TabBarItem& tabBarItem();
    const TabBarItem& tabBarItem() const { return m_tabBarItem; }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // Containment.
    ViewController* parentViewController() const { return m_parent; }
    // The nearest navigation or tab bar controller above this screen (itself excluded), or null.
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();

    // Modal presentation over the whole window.
    void presentViewController(
        std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    // A presented screen that must be answered before it goes (a first choice the app cannot do without) is
    // never dismissed by the desktop's back keys; only the screen itself closes it.
    bool isModalInPresentation() const { return m_modalInPresentation; }
    void setModalInPresentation(bool modal) { m_modalInPresentation = modal; }
    // The screen that presented this one or the container it is in, as on the platform.
    ViewController* presentingViewController() const;

    // Motion: a shake goes to the front screen on the window, or the nearest screen holding it, that can
    // become first responder (Window::sendMotion).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual void motionBegan(EventSubtype) { }
    virtual void motionEnded(EventSubtype) { }
    virtual void motionCancelled(EventSubtype) { }

    // Whether the screen's view is currently on screen (between viewDidAppear and viewWillDisappear).
    bool isVisible() const { return m_appearance == Appearance::Appeared; }

    // Sends the appearance calls once for each transition; containers use these.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

protected:
    virtual void updateViewConstraints() { }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    std::shared_ptr<View> m_view;
    std::string m_title;
    NavigationItem m_navigationItem;
    TabBarItem m_tabBarItem;
    bool m_hidesBottomBarWhenPushed { false };
    bool m_modalInPresentation { false };
    ViewController* m_parent { nullptr };
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    ViewController* m_presenting { nullptr };
    Appearance m_appearance { Appearance::Disappeared };
    bool m_appearingAnimated { false };

    friend class NavigationController;
    friend class TabBarController;
    friend class Window;
    void setParent(ViewController* parent) { m_parent = parent; }
    void replaceChildren(
        std::vector<std::shared_ptr<ViewController>> children, const std::function<void()>& transition);
    std::vector<std::shared_ptr<ViewController>> childrenOnScreen() const;
    bool isCoveredIn(Window& window) const;
    bool m_loadingView { false };
};

}
