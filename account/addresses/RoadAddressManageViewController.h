#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RoadData;

namespace ui {
class Button;
class View;
}

// The resident's address book: the contact addresses (showType 0) or the houses (showType 1). In manage mode
// the resident deletes records, picks the default contact address, edits a contact address and adds records;
// in selection mode (isAddressSel not 0) a tap hands the record to the opener's block and goes back. Every
// houses load writes the "authenStatus" summary that other screens read.
class RoadAddressManageViewController : public BaseViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
public:
    // The record tapped in selection mode.
    using SelectRoadData = std::function<void(const std::shared_ptr<RoadData>&)>;
    // "<project name>  <address>", the project id and the house id of the record tapped in selection mode.
    using SelectAddressProjectIdAndBuildingId
        = std::function<void(const std::string& label, const std::string& projectId, const std::string& buildingId)>;

    static constexpr const char* NoHouseNotice = "亲，您还没有进行住户认证哦~";

    std::string className() const override { return "RoadAddressManageViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // 1: the houses; 0: the contact addresses.
    int64_t showType() const { return m_showType; }
    void setShowType(int64_t type) { m_showType = type; }
    // 0: manage mode; any other value: selection mode (2 opens the houses only to look at and add to them).
    int32_t isAddressSel() const { return m_isAddressSel; }
    void setIsAddressSel(int32_t selecting) { m_isAddressSel = selecting; }

    // Set by the opener; in selection mode the three-text block wins when both are set.
    SelectRoadData selectRoadData;
    SelectAddressProjectIdAndBuildingId selectAddressProjectIdAndBuildingId;

    // The "authenStatus" summary of the houses' "authen" values: "YES" when any is authenticated, else
    // "MID" when any is pending, else "NO" when any is rejected, else "CANCLE"; "" for no houses.
    static std::string authenStatusSummary(const std::vector<std::string>& authenValues);

    // The signed-in resident the requests name: the app delegate's live user, else the sign-in record's.
    static std::string signedInUserId();

    // Empties the list and asks the server for it again (nothing when nobody is signed in).
    void loadRoadData();
    // The default button of the row with that index.
    void myButtonClicked(int tag);
    void addRoadBtnClickHandler();

    const std::vector<std::shared_ptr<RoadData>>& roadDataArray() const { return m_roadDataArray; }
    const std::vector<std::string>& authenStatusarray() const { return m_authenStatusarray; }
    // True while the notice row stands in for an empty houses list.
    bool showsNotice() const;
    std::shared_ptr<ui::TableView> roadAddressTable() const { return m_roadAddressTable; }
    std::shared_ptr<ui::View> footerView() const { return m_footerView; }
    std::shared_ptr<ui::Button> addAddressButton() const { return m_addAddressButton; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // Where the list stands: a notice row is only offered for a houses list the server said is empty.
    enum class ListState { Idle, Loading, Loaded, Failed };

    std::shared_ptr<RoadAddressManageViewController> self();
    void initBasicDataInfo();
    bool isHousesList() const { return m_showType != 0; }
    bool isSelecting() const { return m_isAddressSel != 0; }
    std::shared_ptr<RoadData> recordAt(int row) const;
    void didReceiveRecords(uint64_t generation, const RecordList& items);
    void didFailToLoad(uint64_t generation, const std::string& failure);

    int64_t m_showType { 0 };
    int32_t m_isAddressSel { 0 };
    std::vector<std::shared_ptr<RoadData>> m_roadDataArray;
    std::vector<std::string> m_authenStatusarray;
    ListState m_state { ListState::Idle };
    // Counts loads, so that only the reply of the latest one fills the list.
    uint64_t m_loadGeneration { 0 };
    std::shared_ptr<ui::TableView> m_roadAddressTable;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::Button> m_addAddressButton;
};
