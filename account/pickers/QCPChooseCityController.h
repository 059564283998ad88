#pragma once

#include "account/pickers/QCPChooseCityDelegate.h"
#include "account/pickers/QCPCity.h"
#include "account/pickers/QCPCityGroup.h"
#include "account/pickers/QCPCityGroupCell.h"
#include "app/BaseViewController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct QCPProjectListReply;

// The project picker by city: the projects near the resident in a block at the top, then one section
// per city with a letter index at the side, and a search over all projects by name or Latin letters.
// Its opener says whether it is the window's root (a choice then makes a new tab shell the root, else
// the picker pops) and whether it stores the choice in the user defaults; a delegate hears every choice.
class QCPChooseCityController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::SearchBarDelegate,
                                public QCPCityGroupCellDelegate {
public:
    using Cities = std::vector<std::shared_ptr<QCPCity>>;

    std::string className() const override { return "QCPChooseCityController"; }

    bool isRootVC() const { return m_isRootVC; }
    void setIsRootVC(bool isRoot) { m_isRootVC = isRoot; }
    bool isSaveData() const { return m_isSaveData; }
    void setIsSaveData(bool save) { m_isSaveData = save; }
    std::shared_ptr<QCPChooseCityDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QCPChooseCityDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Requests
    // (QCPChooseCityControllerRequests.cpp)

    // Asks for every project and the nearby ones, with the location stored by start-up. A failed request
    // keeps the lists already shown.
    void getLocationData();
    // Fills the lists from a "sortProjectList" reply; text that is not XML leaves them empty.
    // Takes the projects of a reply; false, with the lists left as they were, when the reply is no XML document.
    bool parseProjectList(const std::optional<std::string>& text);
    // A choice: stored when isSaveData, told to the delegate, the picker left, the history sent and the
    // web user agent registered again. A project without an id cannot be chosen.
    void didSelctedCity(const std::shared_ptr<QCPCity>& city);
    void syncProjectInfoToServer(const std::string& projectId);
    // The history record of the choice ("saveUserProjectHistoryInfo").
    void getDataFromService();
    // The device text of the history record: model, localized model, system version and vendor id joined
    // by "#@#", percent-escaped.
    static std::string deviceText();

    // Search
    void searchWithText(const std::string& text);

    // Lists, as the table shows them.
    const std::vector<std::shared_ptr<QCPCityGroup>>& cityDatas() const { return m_cityDatas; }
    const std::vector<std::string>& citySection() const { return m_citySection; }
    const std::vector<std::string>& arraySection() const { return m_arraySection; }
    const std::vector<std::string>& noChSection() const { return m_noChSection; }
    const std::map<std::string, std::vector<std::string>>& cityDic() const { return m_cityDic; }
    const Cities& recordCityData() const { return m_recordCityData; }
    const Cities& commonCityData() const { return m_commonCityData; }
    const Cities& searchCities() const { return m_searchCities; }
    bool isSearch() const { return m_isSearch; }
    const std::optional<std::string>& isLocation() const { return m_isLocation; }
    const std::string& selectProjectId() const { return m_selectProjectId; }
    const std::string& nearlyProjectId() const { return m_nearlyProjectId; }
    const std::optional<std::string>& lon() const { return m_lon; }
    const std::optional<std::string>& lat() const { return m_lat; }
    const std::optional<std::string>& loc() const { return m_loc; }

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::SearchBar> searchBar() const { return m_searchBar; }

    // Table
    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override;
    int sectionForSectionIndexTitle(ui::TableView&, const std::string& title, int index) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override { return 0; }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // Search bar
    void searchBarTextDidBeginEditing(ui::SearchBar&) override;
    void textDidChange(ui::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar&) override;
    void searchBarCancelButtonClicked(ui::SearchBar&) override;

    // Nearby block
    void cityGroupCellDidSelectCity(const std::shared_ptr<QCPCity>& city) override;

private:
    void clearLists();
    void reloadTable();
    void showProjectList(const QCPProjectListReply& reply);
    void projectListFailed(const std::string& failure);
    // The nearby block's text when it lists no project.
    std::string noNearbyText() const;
    void openSuggestionPage();
    std::shared_ptr<QCPChooseCityController> self();

    bool m_isRootVC { false };
    bool m_isSaveData { false };
    std::weak_ptr<QCPChooseCityDelegate> m_delegate;

    std::vector<std::shared_ptr<QCPCityGroup>> m_cityDatas;
    std::vector<std::string> m_citySection;
    std::vector<std::string> m_arraySection;
    std::vector<std::string> m_noChSection;
    std::map<std::string, std::vector<std::string>> m_cityDic;
    Cities m_recordCityData;
    Cities m_commonCityData;
    Cities m_searchCities;
    bool m_isSearch { false };
    std::optional<std::string> m_isLocation;
    std::string m_selectProjectId { "0" };
    std::string m_nearlyProjectId { "0" };
    // Whether a project list ever came; until one does, a failed load is what the nearby block tells.
    bool m_listLoaded { false };
    // The failure of the loads so far, while none came through.
    std::optional<std::string> m_loadFailure;
    std::optional<std::string> m_lon;
    std::optional<std::string> m_lat;
    std::optional<std::string> m_loc;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::SearchBar> m_searchBar;
};
