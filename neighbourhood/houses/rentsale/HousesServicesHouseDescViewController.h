#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "neighbourhood/houses/HouseDetailModel.h"
#include "neighbourhood/houses/HouseSelectorModel.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class Button;
class Label;
}

// One house listing in full ("房屋租售", then its title): estate, kind, price, publication and viewing times,
// pictures, the facts and the descriptions, and a control that opens the map page. It loads the orientations
// and then the detail, once, and the detail again when it comes back on screen after a listing of the resident's
// was edited or removed.
class HousesServicesHouseDescViewController : public BaseViewController,
                                              public ui::TableViewDataSource,
                                              public ui::TableViewDelegate,
                                              public ui::CollectionViewDataSource,
                                              public ui::CollectionViewDelegateFlowLayout {
public:
    using Pair = std::pair<std::string, std::string>;

    static constexpr double kFactRowHeight { 30 };
    static constexpr double kPictureHeight { 135 };

    std::string className() const override { return "HousesServicesHouseDescViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    const std::string& recordId() const { return m_recordId; }
    void setRecordId(const std::string& recordId) { m_recordId = recordId; }

    void getOrientationFromServer();
    void getHouseDesFromServer();
    void freshPage();
    // The orientation's name, or "" when the orientations do not list it.
    std::string getHouseTypeName(const std::optional<std::string>& orientationId) const;
    double sizeCellHeight(const ui::IndexPath& indexPath) const;
    void clickMap();

    // The picture addresses of picPath: each entry up to its first "|".
    std::vector<std::string> pictureAddresses() const;

    const std::optional<HouseDetailModel>& houseDetail() const { return m_houseDetail; }
    const std::vector<HouseSelectorModel>& orientationTypeArray() const { return m_orientationTypeArray; }
    const std::vector<std::vector<Pair>>& array1() const { return m_array1; }
    const std::vector<Pair>& array2() const { return m_array2; }
    const std::shared_ptr<ui::TableView>& table() const { return m_table; }
    const std::shared_ptr<ui::CollectionView>& collection() const { return m_collection; }
    const std::shared_ptr<ui::Label>& projectName() const { return m_projectName; }
    const std::shared_ptr<ui::Label>& state() const { return m_state; }
    const std::shared_ptr<ui::Label>& price() const { return m_price; }
    const std::shared_ptr<ui::Label>& releaseTime() const { return m_releaseTime; }
    const std::shared_ptr<ui::Label>& visitTime() const { return m_visitTime; }
    const std::shared_ptr<ui::Button>& mapButton() const { return m_mapButton; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;

private:
    void buildHeader();

    std::string m_recordId;
    std::optional<HouseDetailModel> m_houseDetail;
    // A listing edited or removed while the page was away (the resident's own, from 发布房源): asked again on return.
    ChangeWatch m_listingChanges { Changes::Kind::Listings };
    std::vector<HouseSelectorModel> m_orientationTypeArray;
    std::vector<std::vector<Pair>> m_array1;
    std::vector<Pair> m_array2;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::CollectionView> m_collection;
    std::shared_ptr<ui::Label> m_projectName, m_state, m_price, m_releaseTime, m_visitTime;
    std::shared_ptr<ui::Button> m_mapButton;
    // The listing's record: the map waits for it, and a record that did not come is said in the page.
    ui::RecordLoad m_record;
};
