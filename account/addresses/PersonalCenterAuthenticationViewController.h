/*
 * Declares the page on which the resident asks to be confirmed as owner. The opener sets roadData
 * to the house record before the view loads. viewDidLoad builds the fields, the separators and the
 * button, and clickCommit runs when the button is tapped.
 */
#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

class RoadData;

namespace ui {
class Button;
class TextField;
class View;
}

// Asks the property office to confirm the resident as owner of one house record of the address book,
// with a phone number to reach them.
class PersonalCenterAuthenticationViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterAuthenticationViewController"; }

    std::shared_ptr<RoadData> roadData() const { return m_roadData; }
    void setRoadData(std::shared_ptr<RoadData> data) { m_roadData = std::move(data); }

    void viewDidLoad() override;

    // Public so it can be called without the button; it reads roadData and the phone field at the
    // moment it runs.
    void clickCommit();

    std::shared_ptr<ui::TextField> projectNameTextField() const { return m_projectNameTextField; }
    std::shared_ptr<ui::TextField> detailAdressTextField() const { return m_detailAdressTextField; }
    std::shared_ptr<ui::TextField> telNumTextField() const { return m_telNumTextField; }
    // The separators are held weakly, so these give null once the view that owns them is gone.
    std::shared_ptr<ui::View> vLine1() const { return m_vLine1.lock(); }
    std::shared_ptr<ui::View> vLine2() const { return m_vLine2.lock(); }
    std::shared_ptr<ui::View> vLine3() const { return m_vLine3.lock(); }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }

private:
    // Set by the opener; clickCommit sends its relateId as the addressId.
    std::shared_ptr<RoadData> m_roadData;
    std::shared_ptr<ui::TextField> m_projectNameTextField;
    std::shared_ptr<ui::TextField> m_detailAdressTextField;
    std::shared_ptr<ui::TextField> m_telNumTextField;
    std::weak_ptr<ui::View> m_vLine1;
    std::weak_ptr<ui::View> m_vLine2;
    std::weak_ptr<ui::View> m_vLine3;
    std::shared_ptr<ui::Button> m_commitButton;
};
