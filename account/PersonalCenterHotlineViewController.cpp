/*
 * Shows the service hotline as a centred note with a button under it; a tap opens a tel URL for
 * the number through the application. The number comes from the "service_hotline" setting, a
 * different key from the one the about screen reads.
 */
#include "account/PersonalCenterHotlineViewController.h"

#include "account/AccountForm.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

std::string PersonalCenterHotlineViewController::hotline()
{
    return foundation::Settings::shared().get("service_hotline", "4000000001");
}

void PersonalCenterHotlineViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("捷护");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    double width = ui::Window::screenSize().width;
    // The note sits at y 30 and the button at y 60, both inset 15 points on each side.
    auto note = AccountForm::makeNote(ui::Rect(15, 30, width - 30, 20), "服务热线 " + hotline());
    note->setTextAlignment(ui::TextAlignment::Center);
    root->insertSubview(note, 0);

    m_telButton = AccountForm::makePrimaryButton(ui::Rect(15, 60, width - 30, 44), "拨打服务热线");
    std::weak_ptr<PersonalCenterHotlineViewController> weak
        = std::static_pointer_cast<PersonalCenterHotlineViewController>(shared_from_this());
    // Captures a weak pointer so the button does not keep the page alive.
    m_telButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->telClick();
    });
    root->insertSubview(m_telButton, 1);
}

void PersonalCenterHotlineViewController::telClick() { ui::Application::shared().openURL("tel://" + hotline()); }
