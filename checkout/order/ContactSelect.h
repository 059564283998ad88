#pragma once

#include "app/BaseViewController.h"
#include "checkout/order/ContactSelectDelegate.h"
#include "platform/media/PeoplePickerControllerDelegate.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

// The contact page of the older order page ("联系人"): shows a name and a phone, takes them from the phone's
// address book through the people picker, and "确认" hands them to the delegate and goes back.
class ContactSelect : public BaseViewController, public media::PeoplePickerControllerDelegate {
public:
    std::string className() const override { return "ContactSelect"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void setStrName(const std::string& name) { m_strName = name; }
    void setStrTelno(const std::string& telno) { m_strTelno = telno; }
    void setDelegate(std::weak_ptr<ContactSelectDelegate> delegate) { m_delegate = std::move(delegate); }

    void contactBtnClickHandler();
    void navBarRightItemClick() override;

    // Only a phone number is taken; a tap on anything else of a person changes nothing.
    void didSelectPerson(media::PeoplePickerController& picker, const media::Contact& person,
        std::optional<size_t> phone) override;
    void didCancel(media::PeoplePickerController& picker) override;

    const std::shared_ptr<ui::Label>& name() const { return m_name; }
    const std::shared_ptr<ui::Label>& telno() const { return m_telno; }
    const std::shared_ptr<ui::Button>& contactBtn() const { return m_contactBtn; }

private:
    std::string m_strName;
    std::string m_strTelno;
    std::weak_ptr<ContactSelectDelegate> m_delegate;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_telno;
    std::shared_ptr<ui::Button> m_contactBtn;
};
