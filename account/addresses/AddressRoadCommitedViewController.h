#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// Tells the resident that the house authentication went to the property office, and leads back to the
// address book or to the start of the stack.
class AddressRoadCommitedViewController : public BaseViewController {
public:
    std::string className() const override { return "AddressRoadCommitedViewController"; }

    void viewDidLoad() override;

    // Back to the first address book in the stack, which then loads its houses again; without one in the
    // stack nothing happens.
    void navBarLeftItemBackBtnClick() override;
    void backAddressListButtonClicked();
    void backToHomeButtonClicked();

    std::shared_ptr<ui::Button> backAddressListButton() const { return m_backAddressListButton; }
    std::shared_ptr<ui::Button> backToHomeButton() const { return m_backToHomeButton; }

private:
    std::shared_ptr<ui::Button> m_backAddressListButton;
    std::shared_ptr<ui::Button> m_backToHomeButton;
};
