/*
 * Builds the confirmation page: a white panel with a check mark, a heading and a wrapping note,
 * then two full-width buttons. One pops back to the address book and the other to the home tab.
 * The back arrow does what the address-list button does. The buttons' actions hold the page only
 * weakly, so nothing runs once the page is gone.
 */
#include "account/addresses/AddressRoadCommitedViewController.h"

#include "account/AccountForm.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kMargin = 15;

}

void AddressRoadCommitedViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("提交成功");

    double width = ui::Window::screenSize().width;
    auto root = view();
    auto panel = ui::make<ui::View>(ui::Rect(0, 10, width, 150));
    panel->setBackgroundColor(ui::Color::whiteColor());
    auto mark = ui::make<ui::Label>(ui::Rect(0, 22, width, 44));
    mark->setText("✓");
    mark->setFont(ui::Font::boldSystemFont(36));
    mark->setTextColor(AccountForm::orange());
    mark->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(mark);
    auto heading = ui::make<ui::Label>(ui::Rect(kMargin, 72, width - 2 * kMargin, 24));
    heading->setText("认证申请已提交");
    heading->setFont(ui::Font::systemFont(17));
    heading->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(heading);
    auto note = AccountForm::makeNote(ui::Rect(kMargin, 100, width - 2 * kMargin, 40),
        "物业审核通过后即可使用开门、访客邀请等服务，审核结果可在我的认证地址中查看");
    // Zero lines lets the long note wrap inside its 40-point height.
    note->setNumberOfLines(0);
    note->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(note);
    root->addSubview(panel);

    // The buttons are owned by the page, so a strong capture in their actions would keep the page
    // alive through its own buttons.
    std::weak_ptr<AddressRoadCommitedViewController> weak
        = std::static_pointer_cast<AddressRoadCommitedViewController>(shared_from_this());
    m_backAddressListButton = AccountForm::makePrimaryButton(ui::Rect(kMargin, 190, width - 2 * kMargin, 44), "返回地址列表");
    m_backAddressListButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->backAddressListButtonClicked();
    });
    root->addSubview(m_backAddressListButton);

    // An outlined variant, styled by hand rather than through AccountForm, so it reads as the
    // secondary choice.
    m_backToHomeButton = ui::Button::make(ui::Rect(kMargin, 246, width - 2 * kMargin, 44));
    m_backToHomeButton->setTitle("返回首页", ui::Normal);
    m_backToHomeButton->setTitleColor(AccountForm::orange(), ui::Normal);
    m_backToHomeButton->titleLabel()->setFont(ui::Font::systemFont(17));
    m_backToHomeButton->setBackgroundColor(ui::Color::whiteColor());
    m_backToHomeButton->setBorderWidth(1);
    m_backToHomeButton->setBorderColor(AccountForm::orange());
    m_backToHomeButton->setCornerRadius(5);
    m_backToHomeButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->backToHomeButtonClicked();
    });
    root->addSubview(m_backToHomeButton);
}

void AddressRoadCommitedViewController::navBarLeftItemBackBtnClick() { backAddressListButtonClicked(); }

void AddressRoadCommitedViewController::backAddressListButtonClicked()
{
    auto* navigation = navigationController();
    // Without a navigation stack there is nothing to pop to.
    if (!navigation)
        return;
    // Named, not included: the address book is found by what it is, whichever page pushed this one.
    for (auto& controller : navigation->viewControllers()) {
        // The first match in viewControllers() order is used. If none matches, the loop ends and
        // the page stays where it is.
        if (controller->className() == "RoadAddressManageViewController") {
            navigation->popToViewController(controller.get(), true);
            return;
        }
    }
}

void AddressRoadCommitedViewController::backToHomeButtonClicked()
{
    auto* navigation = navigationController();
    // "返回首页" means the home tab, whichever tab's stack this page was pushed on: that stack goes back to its
    // root out of sight, and the home tab comes to the front.
    auto* tabs = navigation ? navigation->tabBarController() : tabBarController();
    // The pop is animated only when it will be seen: there is no tab controller, or home is
    // already selected. For example, with tab 2 selected the stack of tab 2 pops without animation
    // and then tab 0 is selected.
    if (navigation)
        navigation->popToRootViewController(!tabs || tabs->selectedIndex() == 0);
    // Selecting 0 when it is already selected changes nothing.
    if (tabs)
        tabs->setSelectedIndex(0);
}
