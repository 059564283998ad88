#pragma once

#include "account/addresses/NewNormalAddressViewControllerdelegate.h"
#include "account/pickers/QCPChooseCityDelegate.h"
#include "app/BaseViewController.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

class NeighBorHoodModel;
class RoadData;

namespace ui {
class Button;
class Label;
}

// Adds a contact address (a name, a phone, an address and optionally an estate project) to the signed-in
// resident's list, or changes one given as roadData. It goes back when the server accepts.
//
// The device remembers the last address each resident added, to refuse adding it again at once: the keys
// below hold it together with the user it belongs to, and sign-out removes them.
class NewNormalAddressViewController : public BaseViewController,
                                       public QCPChooseCityDelegate,
                                       public ui::TextFieldDelegate {
public:
    static constexpr const char* AddressKey = "addaddress";
    static constexpr const char* ContactTelKey = "addcontactTel";
    static constexpr const char* ContactNameKey = "addcontactName";
    static constexpr const char* ProjectIdKey = "addprojectId";
    static constexpr const char* UserIdKey = "adduserId";

    std::string className() const override { return "NewNormalAddressViewController"; }

    void viewDidLoad() override;

    // "新增地址" for a new address, "更新地址" for a change (which keeps the record's project).
    const std::string& titleName() const { return m_titleName; }
    void setTitleName(std::string title) { m_titleName = std::move(title); }
    std::shared_ptr<RoadData> roadData() const { return m_roadData; }
    void setRoadData(std::shared_ptr<RoadData> data) { m_roadData = std::move(data); }
    // Held without ownership; never called.
    std::weak_ptr<NewNormalAddressViewControllerdelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<NewNormalAddressViewControllerdelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }

    // Pushes the project picker.
    void actionJumpToSelectNeighbood();
    // The submit button: checks the fields, then adds or changes.
    void actionNewAddRoad();
    void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode) override;
    bool textFieldShouldReturn(ui::TextField&) override;

    std::shared_ptr<ui::TextField> contactName() const { return m_contactName; }
    std::shared_ptr<ui::TextField> contactTel() const { return m_contactTel; }
    std::shared_ptr<ui::TextField> detailAddress() const { return m_detailAddress; }
    std::shared_ptr<ui::Button> buttonSelectNeighbood() const { return m_buttonSelectNeighbood; }
    std::shared_ptr<ui::Label> selectedLabel() const { return m_selectedLabel; }
    std::shared_ptr<ui::Button> buttonCommit() const { return m_buttonCommit; }
    std::shared_ptr<NeighBorHoodModel> neighBorHoodModel() const { return m_neighBorHoodModel; }
    const std::string& selectedCustomerId() const { return m_selectedCustomerId; }

private:
    std::shared_ptr<NewNormalAddressViewController> self();
    bool isUpdate() const { return m_titleName == "更新地址"; }
    // The signed-in resident's last addition matches the fields and the chosen project.
    bool isSameAsLastAdded(const std::string& userId) const;
    void addAddress();
    void updateAddress();
    void popPage();

    std::string m_titleName;
    std::shared_ptr<RoadData> m_roadData;
    std::weak_ptr<NewNormalAddressViewControllerdelegate> m_delegate;
    std::shared_ptr<NeighBorHoodModel> m_neighBorHoodModel;
    std::string m_selectedCustomerId;

    std::shared_ptr<ui::TextField> m_contactName;
    std::shared_ptr<ui::TextField> m_contactTel;
    std::shared_ptr<ui::TextField> m_detailAddress;
    std::shared_ptr<ui::Button> m_buttonSelectNeighbood;
    std::shared_ptr<ui::Label> m_selectedLabel;
    std::shared_ptr<ui::Button> m_buttonCommit;
};
