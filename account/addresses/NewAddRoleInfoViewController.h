#pragma once

#include "account/pickers/NeighBorHoodModel.h"
#include "account/pickers/QCPChooseCityDelegate.h"
#include "app/BaseViewController.h"
#include "app/Record.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class RoadData;

namespace ui {
class Button;
class Label;
}

// Asks the property office to authenticate a house of an estate project: the resident chooses the
// project, gives a name, a phone number and a role, and names the house in two picker steps (building and
// unit, then floor and room) from the project's house register. A request the server takes leads to
// AddressRoadCommitedViewController.
//
// The picker changes the current choices as the resident turns it; "完成" writes them into the field and
// keeps them, "关闭" and a tap outside put back what the fields show. Floor and room belong to the building
// and unit they were chosen under: a different building or unit (or project) drops them.
class NewAddRoleInfoViewController : public BaseViewController,
                                     public QCPChooseCityDelegate,
                                     public ui::PickerViewDataSource,
                                     public ui::PickerViewDelegate,
                                     public ui::TextFieldDelegate {
public:
    // What each house-register step keeps: its last reply, and the current choice.
    using Choice = std::optional<Record>;
    using ItemList = std::optional<RecordList>;

    static constexpr double PickerHeight = 216;
    static constexpr double BarHeight = 30;
    static constexpr double SlideSeconds = 0.25;

    NewAddRoleInfoViewController();
    ~NewAddRoleInfoViewController() override;

    std::string className() const override { return "NewAddRoleInfoViewController"; }

    // Set by the opener.
    const std::string& titleName() const { return m_titleName; }
    void setTitleName(std::string title) { m_titleName = std::move(title); }
    bool authen() const { return m_authen; }
    void setAuthen(bool authen) { m_authen = authen; }
    std::shared_ptr<RoadData> roadData() const { return m_roadData; }
    void setRoadData(std::shared_ptr<RoadData> data) { m_roadData = std::move(data); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Actions.
    void actionJumpToSelectNeighbood();
    void addRoadBtnClickHandler(ui::Button& sender);
    void actionNewAddRoad();
    void closeButtonClick();
    void finishButtonClick();
    void pickerViewBackButtonClicked();

    // Project picker.
    void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode) override;

    // Text fields: the house fields never take typing, they open the picker.
    bool textFieldShouldBeginEditing(ui::TextField&) override;

    // Picker: tag 0 shows buildings and units, tag 1 floors and rooms.
    int numberOfComponents(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView&, int component) override;
    std::shared_ptr<ui::View> viewForRow(
        ui::PickerView&, int row, int component, std::shared_ptr<ui::View> reusing) override;
    void didSelectRow(ui::PickerView&, int row, int component) override;

    // The house-register chain
    // (NewAddRoleInfoViewControllerRequests.cpp). Each step asks for the children of the current choice
    // of the step before it; a reply counts only while that choice and the picker showing are still the
    // ones it was asked for.
    void getBuildingData();
    void getUnitData();
    void getFloorData();
    void getRoomData();

    // State.
    const std::shared_ptr<NeighBorHoodModel>& neighBorHoodModel() const { return m_neighBorHoodModel; }
    const std::string& selectedCustomerId() const { return m_selectedCustomerId; }
    bool buildAndfloorBool() const { return m_buildAndfloorBool; }
    const ItemList& buildList() const { return m_buildList; }
    const ItemList& unitList() const { return m_unitList; }
    const ItemList& floorList() const { return m_floorList; }
    const ItemList& roomList() const { return m_roomList; }
    const Choice& selectBuildDic() const { return m_selectBuildDic; }
    const Choice& selectUnitDic() const { return m_selectUnitDic; }
    const Choice& selectFloorDic() const { return m_selectFloorDic; }
    const Choice& selectRoomDic() const { return m_selectRoomDic; }
    // The lists the picker shows; for measuring the picker with lists of a given size.
    void setPickerLists(ItemList first, ItemList second);
    bool isPickerShowing() const;

    // Views.
    std::shared_ptr<ui::Button> buttonSelectNeighbood() const { return m_buttonSelectNeighbood; }
    std::shared_ptr<ui::Label> selectedLabel() const { return m_selectedLabel; }
    std::shared_ptr<ui::TextField> contactName() const { return m_contactName; }
    std::shared_ptr<ui::TextField> contactTel() const { return m_contactTel; }
    std::shared_ptr<ui::TextField> buildUnitField() const { return m_buildUnitField; }
    std::shared_ptr<ui::TextField> floorRoomField() const { return m_floorRoomField; }
    std::shared_ptr<ui::Button> rentButton() const { return m_rentButton; }
    std::shared_ptr<ui::Button> ownerButton() const { return m_ownerButton; }
    std::shared_ptr<ui::Button> tenantButton() const { return m_tenantButton; }
    std::shared_ptr<ui::Button> buttonCommit() const { return m_buttonCommit; }
    std::shared_ptr<ui::PickerView> pickerView() const { return m_pickerView; }
    std::shared_ptr<ui::Button> pickerViewBackButton() const { return m_pickerViewBackButton; }
    std::shared_ptr<ui::View> closeAndFinishButtonView() const { return m_closeAndFinishButtonView; }
    std::shared_ptr<ui::Button> closeButton() const { return m_closeButton; }
    std::shared_ptr<ui::Button> finishButton() const { return m_finishButton; }

private:
    // The choices the house fields show.
    struct ShownHouse {
        Choice build, unit, floor, room;
    };
    enum class Step { Building, Unit, Floor, Room };

    std::shared_ptr<NewAddRoleInfoViewController> self();
    void buildForm();
    void makePicker();
    void showPickerView();
    void removePickerOverlay();
    // Back to the choices the fields show, for a picker left without "完成".
    void restoreShownChoices();
    void applyUnits(RecordList units);
    void applyRooms(RecordList rooms);
    void showUnsupportedAlert();
    // Whether a reply asked for under these parents may still change the page.
    bool isCurrent(uint64_t session, Step step, const ShownHouse& parents) const;
    ShownHouse currentParents() const;
    void submit();

    std::string m_titleName;
    bool m_authen { false };
    std::shared_ptr<RoadData> m_roadData;

    std::shared_ptr<NeighBorHoodModel> m_neighBorHoodModel;
    std::string m_selectedCustomerId { "3" };
    bool m_buildAndfloorBool { true };
    ItemList m_buildList, m_unitList, m_floorList, m_roomList;
    Choice m_selectBuildDic, m_selectUnitDic, m_selectFloorDic, m_selectRoomDic;
    ShownHouse m_shown;
    // Counts the pickers shown; a reply for an earlier one is dropped.
    uint64_t m_pickerSession { 0 };

    std::shared_ptr<ui::Button> m_buttonSelectNeighbood;
    std::shared_ptr<ui::Label> m_selectedLabel;
    std::shared_ptr<ui::TextField> m_contactName;
    std::shared_ptr<ui::TextField> m_contactTel;
    std::shared_ptr<ui::TextField> m_buildUnitField;
    std::shared_ptr<ui::TextField> m_floorRoomField;
    std::shared_ptr<ui::Button> m_rentButton;
    std::shared_ptr<ui::Button> m_ownerButton;
    std::shared_ptr<ui::Button> m_tenantButton;
    std::shared_ptr<ui::Button> m_buttonCommit;
    std::shared_ptr<ui::PickerView> m_pickerView;
    std::shared_ptr<ui::Button> m_pickerViewBackButton;
    std::shared_ptr<ui::View> m_closeAndFinishButtonView;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::Button> m_finishButton;
};
