#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {

class Button;
class View;

// The edit actions a menu offers.
enum class EditAction { Copy };

// A view that takes edit actions from the menu when it is the first responder.
class EditActionResponder {
public:
    virtual ~EditActionResponder() = default;
    virtual bool canPerformAction(EditAction) const { return false; }
    virtual void copy() { }
};

// The shared edit menu: a small bar of the actions that the first responder allows, shown above a
// rectangle of a view. Showing and hiding post WillShowMenuNotification and WillHideMenuNotification
// (object: the menu controller) before the bar appears or goes. Choosing an action runs it on the
// first responder and hides the menu.
class MenuController {
public:
    static inline const std::string WillShowMenuNotification { "MenuControllerWillShowMenuNotification" };
    static inline const std::string WillHideMenuNotification { "MenuControllerWillHideMenuNotification" };

    static MenuController& shared();

    // Where the menu points: a rectangle in the view's coordinates.
    void setTargetRect(const Rect& rect, const std::shared_ptr<View>& inView);
    void setMenuVisible(bool visible, bool animated);
    bool isMenuVisible() const { return m_visible; }
    // The bar while the menu shows; null otherwise.
    std::shared_ptr<View> menuView() const { return m_visible ? m_bar : nullptr; }
    // Runs the action on the first responder when it allows it, then hides the menu; false when not run.
    bool perform(EditAction action);

private:
    MenuController() = default;
    EditActionResponder* responder() const;

    Rect m_targetRect;
    std::weak_ptr<View> m_targetView;
    std::shared_ptr<View> m_bar;
    std::shared_ptr<Button> m_copyButton;
    bool m_visible { false };
};

}
