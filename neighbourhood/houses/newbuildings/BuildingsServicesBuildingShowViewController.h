#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/CommonFilterDropDown.h"
#include "neighbourhood/houses/newbuildings/BuildingSnapModel.h"
#include "neighbourhood/houses/newbuildings/ProjectSelectorModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The new-building showcase ("楼盘展示"): projects ten a page, filtered by average price, sales status and
// category from the filter bar; a row opens the project's detail. Every appearance, refresh and filter
// choice starts again at page 1.
class BuildingsServicesBuildingShowViewController : public BaseViewController,
                                                    public CommonFilterDataViewDelegate,
                                                    public ui::TableViewDataSource,
                                                    public ui::TableViewDelegate {
public:
    static constexpr int64_t kPageSize { 10 };
    // The top bound of a price band: the largest 64-bit signed integer.
    static inline const std::string kTopBound { "9223372036854775807" };

    std::string className() const override { return "BuildingsServicesBuildingShowViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void getProjectSelectorFromServer();
    void getBuildingListDataFromServer();
    void refresh();
    void loadMore();
    // The price bounds of a row of "价格", in yuan per square metre as the labels say; "显示全部" and any
    // other row are open.
    static std::pair<std::string, std::string> getMinMaxPriceByIndexRow(int row);
    // The list request's parameters as they stand.
    Parameters listParameters() const;

    void FilterTableData(CommonFilterDataView& view, const std::vector<std::string>& filter) override;
    void chooseFilter(int title, int row);

    const std::vector<BuildingSnapModel>& buildingShowListArray() const { return m_buildingShowListArray; }
    const std::vector<ProjectSelectorModel>& salesStatusArray() const { return m_salesStatusArray; }
    const std::vector<ProjectSelectorModel>& projectCategoryArray() const { return m_projectCategoryArray; }
    int priceRangeSel() const { return m_priceRangeSel; }
    int salesStatusSel() const { return m_salesStatusSel; }
    int projectCategorySel() const { return m_projectCategorySel; }
    int64_t pageNum() const { return m_pageNum; }
    const std::shared_ptr<CommonFilterDropDown>& dropDown() const { return m_dropDown; }
    const std::shared_ptr<ui::TableView>& buildingShowTableView() const { return m_buildingShowTableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::vector<BuildingSnapModel> m_buildingShowListArray;
    std::vector<ProjectSelectorModel> m_salesStatusArray;
    std::vector<ProjectSelectorModel> m_projectCategoryArray;
    int m_priceRangeSel { -1 };
    int m_salesStatusSel { -1 };
    int m_projectCategorySel { -1 };
    std::string m_minPrice { "0" };
    std::string m_maxPrice { kTopBound };
    int64_t m_pageNum { 1 };
    // Each request's number; a reply older than the latest page-1 request is stale and dropped.
    uint64_t m_requestSerial { 0 };
    uint64_t m_latestFirstPageSerial { 0 };
    std::shared_ptr<CommonFilterDropDown> m_dropDown;
    std::shared_ptr<ui::TableView> m_buildingShowTableView;
};
