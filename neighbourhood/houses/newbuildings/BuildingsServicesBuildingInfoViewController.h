/*
 * Declares the detail page of one project and everything it shares between its steps. The caller
 * sets projectId before the view loads. viewDidLoad builds the views and starts the request, and
 * the reply fills buildingDetail and calls freshPage. The table and collection callbacks then read
 * the section rows and parse pictures and apartments from the stored detail. The public accessors
 * expose the views and data for reading.
 */
#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingDetailModel.h"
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
class ImageView;
class Label;
}

// One new-building project ("楼盘展示"): a strip of pictures, name, average price and sales status, two
// sections of facts and a strip of floor plans.
class BuildingsServicesBuildingInfoViewController : public BaseViewController,
                                                    public ui::TableViewDataSource,
                                                    public ui::TableViewDelegate,
                                                    public ui::CollectionViewDataSource,
                                                    public ui::CollectionViewDelegateFlowLayout {
public:
    using Row = std::map<std::string, std::string>;

    // Height of the picture strip and its placeholder image; the header labels are placed below
    // it.
    static constexpr double kPictureHeight { 130 };
    // Lower bound on every fact row's height.
    static constexpr double kMinimumRowHeight { 44 };

    std::string className() const override { return "BuildingsServicesBuildingInfoViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    const std::string& projectId() const { return m_projectId; }
    // Must be set before the view loads, because viewDidLoad requests the project by this id.
    void setProjectId(const std::string& projectId) { m_projectId = projectId; }

    // Also passed as the retry target when the request fails.
    void getBuildingDetailFromServer();
    // Needs buildingDetail to be set before it is called.
    void freshPage();

    // The picture addresses (entries of picPath) and the floor plans (a picture path and a name each).
    std::vector<std::string> pictures() const;
    std::vector<std::pair<std::string, std::string>> apartments() const;

    const std::optional<BuildingDetailModel>& buildingDetail() const { return m_buildingDetail; }
    const std::vector<Row>& tableSection1Data() const { return m_tableSection1Data; }
    const std::vector<Row>& tableSection2Data() const { return m_tableSection2Data; }
    const std::shared_ptr<ui::TableView>& table() const { return m_table; }
    const std::shared_ptr<ui::CollectionView>& imgCollection() const { return m_imgCollection; }
    const std::shared_ptr<ui::CollectionView>& collection() const { return m_collection; }
    const std::shared_ptr<ui::View>& tableFooter() const { return m_tableFooter; }
    double collectionHeight() const { return m_collectionHeight; }
    const std::shared_ptr<ui::ImageView>& defaultBg() const { return m_defaultBg; }
    const std::shared_ptr<ui::Label>& projectName() const { return m_projectName; }
    const std::shared_ptr<ui::Label>& price() const { return m_price; }
    const ui::RecordLoad& recordLoad() const { return m_record; }
    const std::shared_ptr<ui::Label>& state() const { return m_state; }

    // Section 0 holds the first five facts, section 1 the rest.
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // These heights match the views built in viewForHeaderInSection and viewForFooterInSection.
    double heightForHeaderInSection(ui::TableView&, int) override { return 1; }
    double heightForFooterInSection(ui::TableView&, int) override { return 10; }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;

private:
    void buildHead();
    void buildFooter();
    // Any index other than 0 selects the second section.
    const std::vector<Row>& section(int index) const { return index == 0 ? m_tableSection1Data : m_tableSection2Data; }

    std::string m_projectId;
    // Empty until a reply brings at least one record.
    std::optional<BuildingDetailModel> m_buildingDetail;
    // Each row holds a "title" and a "text" key; the title is fixed and freshPage sets the text.
    std::vector<Row> m_tableSection1Data;
    std::vector<Row> m_tableSection2Data;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::CollectionView> m_imgCollection;
    std::shared_ptr<ui::CollectionView> m_collection;
    // 120 unless freshPage finds no floor plans and sets 20; buildFooter reads it when sizing the
    // footer.
    double m_collectionHeight { 120 };
    std::shared_ptr<ui::ImageView> m_defaultBg;
    std::shared_ptr<ui::Label> m_projectName, m_price, m_state, m_tel;
    // The building's record: one that did not come is said in the page.
    ui::RecordLoad m_record;
};
