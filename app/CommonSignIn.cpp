#include "app/Common.h"

#include "app/AppDelegate.h"
#include "app/Screens.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

void Common::weiXinLoginOrIphoneLogin()
{
    auto& screens = Screens::shared();
    bool weChatInstalled = ui::Application::shared().canOpenURL("weixin://");
    auto page = weChatInstalled ? Screens::make(screens.weChatLogin, "PersonalWeinXinLoginViewController")
                                : Screens::make(screens.personalCenter, "PersonalCenterViewController");
    // At launch the delegate's window is not key yet, so it is asked first.
    auto* delegate = appDelegate();
    auto* window = delegate && delegate->window() ? delegate->window().get() : ui::Window::keyWindow();
    // If the page could not be made or no window exists, the window keeps its current root.
    if (!page || !window)
        return;
    window->setRootViewController(std::make_shared<ui::NavigationController>(page));
}
