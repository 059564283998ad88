#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "home/bills/BillListModel.h"
#include "home/bills/BuildingListModel.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class RoadData;

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// "物业缴费" (native): one house's bills. The header names the resident and the house (a tap on the house
// picks another from the address book), shows the prepaid balance and the unpaid amount, and offers pay
// and prepay; below, the house's bill lines as a month timeline, all bills or only the unpaid ones. The
// history button of the navigation bar opens the house's payment records.
//
// The page comes back on screen with the lines fetched again, and the summary too once a bill was paid or a
// prepayment made meanwhile.
//
// The house is the resident's default house when the server names an authenticated one; without a
// default house the page falls back on the charge system's houses, which only the prepay button uses.
class PropertyBillViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static constexpr double HeaderHeight = 212;
    static constexpr int DefaultHouseAlertTag = 1;
    static constexpr int PickedHouseAlertTag = 2;

    std::string className() const override { return "PropertyBillViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void allBillBtnClickHandler();
    void unpayBillBtnClickHandler();
    void payBillBtnClickHandler();
    void prepayBillBtnClickHandler();
    void buildingBtnClickHandler();
    void navBarRightItemClick() override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    void getDefaultRoad();
    void getBuildingInfoFromServerForUser(const std::string& accountName);
    void getBillGeneralInfoFromServerForBuildingId(const std::string& buildingId);
    void getBillListInfoFromServerForBuildingId(const std::string& buildingId, const std::string& type);
    void getBillPreview();
    void postAllBillRequest();
    // What the address book hands back.
    void didSelectRoadData(const std::shared_ptr<RoadData>& road);

    std::shared_ptr<RoadData> roadData() const { return m_roadData; }
    const std::vector<std::shared_ptr<BuildingListModel>>& buildingListArray() const { return m_buildingListArray; }
    const std::vector<std::shared_ptr<BillListModel>>& billListArray() const { return m_billListArray; }
    size_t selBuildingIndex() const { return m_selBuildingIndex; }
    const std::string& prepayMoney() const { return m_prepayMoney; }
    const std::string& unpayMoney() const { return m_unpayMoney; }
    // The position type of a row: 0 the first (a single row too), 2 the last, 1 any other.
    static int cellTypeForRow(size_t row, size_t count);

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> headerView() const { return m_headerView; }
    std::shared_ptr<ui::Label> userNameTelnoLabel() const { return m_userNameTelnoLabel; }
    std::shared_ptr<ui::Label> buildInfoLabel() const { return m_buildInfoLabel; }
    std::shared_ptr<ui::ImageView> selBuildImg() const { return m_selBuildImg; }
    std::shared_ptr<ui::Label> prepayMoneyLabel() const { return m_prepayMoneyLabel; }
    std::shared_ptr<ui::Label> unpayMoneyLabel() const { return m_unpayMoneyLabel; }
    std::shared_ptr<ui::View> billTypeBgView() const { return m_billTypeBgView; }
    std::shared_ptr<ui::Button> allBillBtn() const { return m_allBillBtn; }
    std::shared_ptr<ui::Button> unpayBillBtn() const { return m_unpayBillBtn; }
    std::shared_ptr<ui::Button> payBillBtn() const { return m_payBillBtn; }
    std::shared_ptr<ui::Button> prepayBillBtn() const { return m_prepayBillBtn; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PropertyBillViewController> self();
    void buildHeader();
    void initBasicDataInfo();
    void setUIBtnClickState();
    void showRoad();
    void showAdressNotAuthAlert();
    void push(std::shared_ptr<ui::ViewController> page);
    std::string chosenBuildingId() const;

    std::shared_ptr<RoadData> m_roadData;
    // A bill paid or a prepayment made while the page was away changes the summary as well as the lines.
    ChangeWatch m_billChanges { Changes::Kind::Bills };
    std::vector<std::shared_ptr<BuildingListModel>> m_buildingListArray;
    std::vector<std::shared_ptr<BillListModel>> m_billListArray;
    // Which bills the rows are ("1" all, "0" unpaid; empty before any came), and the number of the latest list
    // asked for, whose answer alone is taken.
    std::string m_billListType;
    uint64_t m_billListRequest { 0 };
    size_t m_selBuildingIndex { 0 };
    std::string m_prepayMoney;
    std::string m_unpayMoney;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::View> m_headerBgView;
    std::shared_ptr<ui::Label> m_userNameTelnoLabel;
    std::shared_ptr<ui::Label> m_buildInfoLabel;
    std::shared_ptr<ui::Button> m_buildingBtn;
    std::shared_ptr<ui::ImageView> m_selBuildImg;
    std::shared_ptr<ui::Label> m_prepayCaption;
    std::shared_ptr<ui::Label> m_unpayCaption;
    std::shared_ptr<ui::Label> m_prepayMoneyLabel;
    std::shared_ptr<ui::Label> m_unpayMoneyLabel;
    std::shared_ptr<ui::Button> m_payBillBtn;
    std::shared_ptr<ui::Button> m_prepayBillBtn;
    std::shared_ptr<ui::View> m_billTypeBgView;
    std::shared_ptr<ui::Button> m_allBillBtn;
    std::shared_ptr<ui::Button> m_unpayBillBtn;
};
