#pragma once

#include "account/pickers/NeighBorHoodModel.h"
#include "app/BaseViewController.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace location {
class Geocoder;
class LocationManager;
}

// Hears the project chosen in the neighbourhood search. The call is optional.
class SelectNeighborhoodDelegate {
public:
    virtual ~SelectNeighborhoodDelegate() = default;
    virtual void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode)
    {
    }
};

// The neighbourhood search picker "选择小区": a search field and the projects the server finds by that
// name. A choice is stored when isSaveData, told to the delegate (and to onSelectedNeighborhood), and
// then the picker pops, or a new tab shell becomes the window's root when it is the root picker.
class SelectNeighborhoodViewController : public BaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public ui::TextFieldDelegate,
                                         public location::LocationManagerDelegate {
public:
    using Choice = std::function<void(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode)>;

    SelectNeighborhoodViewController();
    ~SelectNeighborhoodViewController() override;

    std::string className() const override { return "SelectNeighborhoodViewController"; }

    bool isRootVC() const { return m_isRootVC; }
    void setIsRootVC(bool isRoot) { m_isRootVC = isRoot; }
    bool isSaveData() const { return m_isSaveData; }
    void setIsSaveData(bool save) { m_isSaveData = save; }
    std::shared_ptr<SelectNeighborhoodDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SelectNeighborhoodDelegate> delegate) { m_delegate = std::move(delegate); }
    // For openers that reach this screen through its maker and so cannot name the delegate protocol.
    Choice onSelectedNeighborhood;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The search button's action.
    void searchBtnClickHandler();
    // Asks the server for the projects named like the search field's text.
    void getDataFromServer();
    // A choice. A project without an id cannot be chosen.
    void didSelectNeighborhood(const std::shared_ptr<NeighBorHoodModel>& model);

    const std::vector<std::shared_ptr<NeighBorHoodModel>>& neighborhoodData() const { return m_neighborhoodData; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> searchBorderView() const { return m_searchBorderView; }
    std::shared_ptr<ui::TextField> searchTextField() const { return m_searchTextField; }
    std::shared_ptr<ui::Button> searchButton() const { return m_searchButton; }
    location::LocationManager* locationManager() const { return m_locationManager.get(); }

    // Table
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // Search field: the return key dismisses the keyboard and searches.
    bool textFieldShouldReturn(ui::TextField&) override;

    // The one-shot location fix; neither the fix nor its place is used.
    void didUpdateLocation(location::LocationManager&, const location::Coordinate&) override;
    void didFailWithError(location::LocationManager&, const location::LocationError&) override { }

private:
    std::shared_ptr<SelectNeighborhoodViewController> self();
    void startLocating();

    bool m_isRootVC { false };
    bool m_isSaveData { false };
    std::weak_ptr<SelectNeighborhoodDelegate> m_delegate;
    std::vector<std::shared_ptr<NeighBorHoodModel>> m_neighborhoodData;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_searchBorderView;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::Button> m_searchButton;
    std::unique_ptr<location::LocationManager> m_locationManager;
    std::unique_ptr<location::Geocoder> m_geocoder;
};
