#pragma once

#include "account/profile/DistinctModel.h"
#include "account/profile/PersonalInfo.h"
#include "app/BaseViewController.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
}

// The profile editor "个人信息": name, sex, contact phone, customer class and region, saved in one request
// and written back into the signed-in user and the sign-in record. The form shows the sign-in record's
// values and the owner record's region.
class PersonalCenterModBaseInfoViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    // The text of a choice not made yet; only this text fails the check of a choice.
    static constexpr const char* Unchosen = "请选择";
    static constexpr int SexSheetTag = 255;

    PersonalCenterModBaseInfoViewController();
    ~PersonalCenterModBaseInfoViewController() override;

    std::string className() const override { return "PersonalCenterModBaseInfoViewController"; }

    void viewDidLoad() override;

    // Actions.
    void toSexSelect();
    void toCustomerClass();
    void toDistinctSel();
    void commitClick();

    bool textFieldShouldReturn(ui::TextField&) override;

    std::shared_ptr<ui::TextField> userName() const { return m_userName; }
    std::shared_ptr<ui::Label> sex() const { return m_sex; }
    std::shared_ptr<ui::TextField> userAccount() const { return m_userAccount; }
    std::shared_ptr<ui::Label> property() const { return m_property; }
    std::shared_ptr<ui::Label> address() const { return m_address; }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

    const std::optional<DistinctModel>& pro() const { return m_pro; }
    const std::optional<DistinctModel>& city() const { return m_city; }
    const std::string& propertyId() const { return m_propertyId; }
    std::shared_ptr<PersonalInfo> personalInfo() const { return m_personalInfo; }

private:
    std::shared_ptr<PersonalCenterModBaseInfoViewController> self();
    std::shared_ptr<ui::Button> addChoiceRow(ui::View& group, int row, const std::string& caption,
        std::shared_ptr<ui::Label>& value, void (PersonalCenterModBaseInfoViewController::*action)());
    void getOwnerInfoFromServer();
    void fillForm();
    void saveToServer();
    void writeBack();

    std::shared_ptr<ui::TextField> m_userName;
    std::shared_ptr<ui::Label> m_sex;
    std::shared_ptr<ui::TextField> m_userAccount;
    std::shared_ptr<ui::Label> m_property;
    std::shared_ptr<ui::Label> m_address;
    std::shared_ptr<ui::Button> m_commitButton;
    std::shared_ptr<ui::View> m_form;
    // The owner's record: saving waits for it, and a record that did not come is said over the form.
    ui::RecordLoad m_record;

    std::optional<DistinctModel> m_pro;
    std::optional<DistinctModel> m_city;
    std::string m_propertyId;
    std::shared_ptr<PersonalInfo> m_personalInfo;
};
