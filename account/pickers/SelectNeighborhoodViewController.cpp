/*
 * Builds the estate picker: a search strip above a table, filled by a project-list request that
 * runs on load and again on each search tap or return key. Each successful request replaces
 * m_neighborhoodData and reloads the table. A failed request keeps the rows and shows a retry
 * state in the table, or only a toast if the table does not exist yet. A row tap goes through
 * didSelectNeighborhood, which may store the choice, notifies the listeners and then leaves. On
 * load it also starts a one-shot location update when location services are on.
 */
#include "account/pickers/SelectNeighborhoodViewController.h"

#include "account/pickers/NeighBoorHoodViewCellTableViewCell.h"
#include "account/pickers/ProjectChoice.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/UserAgent.h"
#include "platform/foundation/Log.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "platform/media/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Height of the white search strip; the table starts below it plus kListGap, both in viewDidLoad
// and in viewWillLayoutSubviews.
constexpr double kSearchBarHeight = 56;
// Grey between the search box and the list, so that the white rows do not run into it.
constexpr double kListGap = 8;
// The bordered box gets what remains after 10-point margins at the left, between and right, so on
// a 375-point screen it is 375 - 62 - 30 = 283 wide.
constexpr double kSearchButtonWidth = 62;

}

SelectNeighborhoodViewController::SelectNeighborhoodViewController() = default;

SelectNeighborhoodViewController::~SelectNeighborhoodViewController() = default;

// Hands this screen out as a delegate, data source and callback capture; shared_from_this needs
// the screen to be held by a std::shared_ptr already, so this cannot run from the constructor.
std::shared_ptr<SelectNeighborhoodViewController> SelectNeighborhoodViewController::self()
{
    return std::static_pointer_cast<SelectNeighborhoodViewController>(shared_from_this());
}

void SelectNeighborhoodViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    startLocating();
    setTitle("选择小区");
    // The first choice has no way back: the app cannot go on without an estate, so no key closes it either.
    if (!m_isRootVC)
        setNavBarLeftItemAsBackArrow();
    setModalInPresentation(m_isRootVC);

    auto root = view();
    double width = root->bounds().width();

    auto searchArea = ui::make<ui::View>(ui::Rect(0, 0, width, kSearchBarHeight));
    searchArea->setBackgroundColor(ui::Color::whiteColor());
    m_searchBorderView = ui::make<ui::View>(ui::Rect(10, 10, width - kSearchButtonWidth - 30, 36));
    m_searchBorderView->setBackgroundColor(ui::Color::whiteColor());
    m_searchBorderView->setBorderWidth(1);
    m_searchBorderView->setBorderColor(ui::Color::rgb255(200, 200, 200));
    m_searchBorderView->setCornerRadius(4);
    searchArea->addSubview(m_searchBorderView);

    // Inset 8 points inside the box on each side, hence the box width minus 16.
    m_searchTextField = ui::make<ui::TextField>(ui::Rect(8, 0, m_searchBorderView->frame().width() - 16, 36));
    m_searchTextField->setFont(ui::Font::systemFont(14));
    m_searchTextField->setPlaceholder("请输入小区名称");
    m_searchTextField->setReturnKeyType(ui::ReturnKeyType::Search);
    m_searchTextField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // The return key then reaches textFieldShouldReturn, which searches.
    m_searchTextField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    m_searchBorderView->addSubview(m_searchTextField);

    m_searchButton = ui::Button::make(ui::Rect(width - kSearchButtonWidth - 10, 10, kSearchButtonWidth, 36));
    m_searchButton->setTitle("搜索", ui::Normal);
    m_searchButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_searchButton->titleLabel()->setFont(ui::Font::systemFont(15));
    m_searchButton->setBackgroundColor(ui::Color::rgb255(245, 164, 37));
    m_searchButton->setCornerRadius(4);
    // The button is held by the screen's views, so its action holds the screen only weakly; a tap
    // after the screen is gone does nothing.
    std::weak_ptr<SelectNeighborhoodViewController> weak = self();
    m_searchButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto picker = weak.lock())
            picker->searchBtnClickHandler();
    });
    searchArea->addSubview(m_searchButton);

    auto hairline = ui::make<ui::View>(ui::Rect(0, kSearchBarHeight - 0.5, width, 0.5));
    hairline->setBackgroundColor(ui::Color::white(221.0 / 255));
    searchArea->addSubview(hairline);

    // The height is clamped at zero, so a view shorter than 56 + 8 = 64 points gets an empty table
    // rather than a negative frame.
    m_tableView = ui::make<ui::TableView>(ui::Rect(
        0, kSearchBarHeight + kListGap, width, std::max(0.0, root->bounds().height() - kSearchBarHeight - kListGap)));
    m_tableView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_tableView->setSeparatorColor(ui::Color::white(221.0 / 255));
    // This identifier must match the one dequeued in cellForRowAtIndexPath.
    m_tableView->registerCell("NeighBoorHoodViewCellTableViewCell",
        [] { return NeighBoorHoodViewCellTableViewCell::make("NeighBoorHoodViewCellTableViewCell"); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));

    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_tableView, 0);
    root->insertSubview(searchArea, 1);

    // A tap anywhere on the root view ends editing and so hides the keyboard.
    ui::EndEditingTapGestureRecognizer::addTo(*root);

    m_neighborhoodData.clear();
    // The field is still empty here, so the first list is what the server returns for an empty
    // projectName.
    getDataFromServer();
}

// Reapplies the table frame from viewDidLoad after a size change; before the table is built it
// does nothing.
void SelectNeighborhoodViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_tableView->setFrame(ui::Rect(
        0, kSearchBarHeight + kListGap, bounds.width(), std::max(0.0, bounds.height() - kSearchBarHeight - kListGap)));
}

void SelectNeighborhoodViewController::startLocating()
{
    // With location services off, m_locationManager stays null and no location callback ever
    // comes.
    if (!location::LocationManager::locationServicesEnabled())
        return;
    m_locationManager = std::make_unique<location::LocationManager>();
    m_locationManager->setDelegate(std::static_pointer_cast<location::LocationManagerDelegate>(self()));
    // As exact as the device can tell.
    m_locationManager->setDesiredAccuracy(0);
    m_locationManager->setDistanceFilter(100);
    // The when-in-use permission request is made only when the system version check passes;
    // updating starts either way.
    if (media::Device::isSystemVersionAtLeast("8.0"))
        m_locationManager->requestWhenInUseAuthorization();
    m_locationManager->startUpdatingLocation();
}

void SelectNeighborhoodViewController::didUpdateLocation(
    location::LocationManager& manager, const location::Coordinate& coordinate)
{
    // Updates stop at the first fix.
    manager.stopUpdatingLocation();
    // The geocoder is made once and owned by the screen, so it outlives the lookup it starts.
    if (!m_geocoder)
        m_geocoder = std::make_unique<location::Geocoder>();
    m_geocoder->reverseGeocodeLocation(
        coordinate, [](const std::vector<location::Placemark>&, const std::optional<location::LocationError>&) {});
}

void SelectNeighborhoodViewController::searchBtnClickHandler() { getDataFromServer(); }

bool SelectNeighborhoodViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    getDataFromServer();
    return true;
}

void SelectNeighborhoodViewController::getDataFromServer()
{
    // Before viewDidLoad there is no field, and the search name is empty.
    auto name = m_searchTextField ? m_searchTextField->text() : std::string();
    // The callbacks hold the screen strongly, so it stays alive until the request ends, even after
    // a pop.
    auto picker = self();
    getArrayFromServer(
        "rest/projectInfo", "sortProjectList", std::string("GET"),
        Parameters { { "projectName", name }, { "usePtSetting", "1" } }, "project",
        [picker](RecordList records) {
            // A success replaces the whole list; an empty record list clears every row.
            picker->m_neighborhoodData.clear();
            for (auto& record : records)
                picker->m_neighborhoodData.push_back(BaseModel::fromDictionary<NeighBorHoodModel>(record));
            if (picker->m_tableView) {
                // Removes any retry state left by an earlier failure before the new rows show.
                picker->m_tableView->hideLoadFailure();
                picker->m_tableView->reloadData();
            }
        },
        RequestFailure::said([picker](const RequestError& error) {
            if (!picker->m_tableView) {
                Common::showBottomToast(failureText(error));
                return;
            }
            // Projects that did not come are not a search that found none: an empty list says the failure in
            // its place, with a way to ask again; projects already listed stay.
            showListLoadFailure(
                *picker->m_tableView, failureText(error), picker, &SelectNeighborhoodViewController::getDataFromServer);
        }));
}

// A null model does nothing; a missing or empty id only logs a warning.
void SelectNeighborhoodViewController::didSelectNeighborhood(const std::shared_ptr<NeighBorHoodModel>& model)
{
    if (!model)
        return;
    if (!model->projectId() || model->projectId()->empty()) {
        foundation::Log::warning("project \"" + model->projectName().value_or("") + "\" has no id; not chosen");
        return;
    }
    // Leaving may drop the last owner of this screen (a root picker goes with its presentation).
    auto keepAlive = self();
    // When saving is on, a failed store returns before any listener hears of the choice, and the
    // server sync runs only after a store that worked.
    if (m_isSaveData) {
        // A choice that could not be kept is not made: the picker stays for another try.
        if (!ProjectChoice::store(model->projectId(), model->projectName(), model->qrCode()))
            return;
        ProjectChoice::syncProjectInfoToServer(*this, *model->projectId());
    }
    // The delegate is held weakly; if it is gone, only the callback hears the choice.
    if (auto listener = delegate())
        listener->setSelectedNeighborhoodId(model->projectId(), model->projectName(), model->qrCode());
    if (onSelectedNeighborhood)
        onSelectedNeighborhood(model->projectId(), model->projectName(), model->qrCode());
    // Registered before the tab shell is made, so that the web views of its first pages carry the project.
    UserAgent::UserAgentMenthd();
    // Leaving comes last, after every listener and the user agent have the choice.
    ProjectChoice::leave(*this, m_isRootVC);
}

int SelectNeighborhoodViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // The row count follows m_neighborhoodData, so the table must be reloaded after each change to
    // it.
    return static_cast<int>(m_neighborhoodData.size());
}

std::shared_ptr<ui::TableViewCell> SelectNeighborhoodViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<NeighBoorHoodViewCellTableViewCell>(
        table.dequeueReusableCellWithIdentifier("NeighBoorHoodViewCellTableViewCell"));
    // at() throws on a row past the list rather than reading beyond it.
    cell->loadCellData(*m_neighborhoodData.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double SelectNeighborhoodViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return NeighBoorHoodViewCellTableViewCell::Height;
}

void SelectNeighborhoodViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    didSelectNeighborhood(m_neighborhoodData.at(static_cast<size_t>(indexPath.row)));
}
