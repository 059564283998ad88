#pragma once

#include "account/pickers/SelectNeighborhoodViewController.h"
#include "app/BaseViewController.h"
#include "app/ListLoadFailure.h"
#include "neighbourhood/CommonFilterDropDown.h"
#include "neighbourhood/houses/HouseListModel.h"
#include "neighbourhood/houses/HouseSelectorModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The houses for rent ("租房", recordType "1") or for sale ("买房", "2") in one estate, ten a page, with the
// estate picker, price bands and room layouts on the filter bar. The choices last as long as the page; every
// appearance, refresh, filter or estate choice starts again at page 1. A row opens the house's detail.
class HousesServicesTradeViewController : public BaseViewController,
                                          public CommonFilterDataViewDelegate,
                                          public SelectNeighborhoodDelegate,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
public:
    static constexpr int64_t kPageSize { 10 };
    static inline const std::string kTopBound { "9223372036854775807" };

    std::string className() const override { return "HousesServicesTradeViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    const std::string& recordType() const { return m_recordType; }
    void setRecordType(const std::string& recordType) { m_recordType = recordType; }

    void getRoomTypeDataFromServer();
    void getBuyListDataFromServer();
    void refresh();
    void loadMore();
    // The bounds of a price row: the rent bands in yuan a month, the sale bands in ten thousands of yuan as
    // their labels say; "显示全部" and any other row are open.
    std::pair<std::string, std::string> getMinMaxPriceByIndexRow(int row) const;
    Parameters listParameters() const;

    void FilterTableData(CommonFilterDataView& view, const std::vector<std::string>& filter) override;
    void chooseFilter(int title, int row);
    void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode) override;

    const std::string& projectId() const { return m_projectId; }
    const std::string& projectName() const { return m_projectName; }
    const std::vector<HouseListModel>& buyListArray() const { return m_buyListArray; }
    const std::vector<HouseSelectorModel>& roomTypeArray() const { return m_roomTypeArray; }
    int selRoomType() const { return m_selRoomType; }
    int selAvgPrice() const { return m_selAvgPrice; }
    const std::string& minPrice() const { return m_minPrice; }
    const std::string& maxPrice() const { return m_maxPrice; }
    int64_t pageNum() const { return m_pageNum; }
    const std::shared_ptr<CommonFilterDropDown>& dropDown() const { return m_dropDown; }
    const std::shared_ptr<ui::TableView>& buyListTable() const { return m_buyListTable; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::string m_recordType;
    std::string m_projectId;
    std::string m_projectName;
    std::vector<HouseListModel> m_buyListArray;
    ListQuestion m_shownQuestion;
    std::vector<HouseSelectorModel> m_roomTypeArray;
    int m_selRoomType { -1 };
    int m_selAvgPrice { -1 };
    std::string m_minPrice { "0" };
    std::string m_maxPrice { kTopBound };
    int64_t m_pageNum { 1 };
    uint64_t m_requestSerial { 0 };
    uint64_t m_latestFirstPageSerial { 0 };
    std::shared_ptr<CommonFilterDropDown> m_dropDown;
    std::shared_ptr<ui::TableView> m_buyListTable;
};
