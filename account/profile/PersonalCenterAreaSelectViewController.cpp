/*
 * Runs the province-then-city choice on one table. A province tap moves m_step from Provinces to
 * AwaitingCities, and the arrival of its cities moves it to Cities; getDataFromServer picks the
 * request level from m_step. Each success goes through showList, which swaps m_data and reloads
 * the table. A failed city request drops back to the provinces, while a failed province request
 * puts a retry state in the table. A city tap hands copies of both records to distinctData and
 * pops.
 */
#include "account/profile/PersonalCenterAreaSelectViewController.h"

#include "account/profile/PersonalCenterCustomerClassTableViewCell.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

PersonalCenterAreaSelectViewController::PersonalCenterAreaSelectViewController() = default;

PersonalCenterAreaSelectViewController::~PersonalCenterAreaSelectViewController() = default;

std::shared_ptr<PersonalCenterAreaSelectViewController> PersonalCenterAreaSelectViewController::self()
{
    return std::static_pointer_cast<PersonalCenterAreaSelectViewController>(shared_from_this());
}

void PersonalCenterAreaSelectViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("选择省份");

    auto root = view();
    m_tableView = ui::make<ui::TableView>(root->bounds());
    m_tableView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_tableView->setSeparatorColor(ui::Color::white(221.0 / 255));
    m_tableView->registerCell(PersonalCenterCustomerClassTableViewCell::Identifier,
        [] { return PersonalCenterCustomerClassTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_tableView, 0);

    // The step is reset before the first request, so it asks for level 0.
    m_step = Step::Provinces;
    m_data.clear();
    getDataFromServer();
}

void PersonalCenterAreaSelectViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void PersonalCenterAreaSelectViewController::getDataFromServer()
{
    // Provinces use level 0. Any other step asks for level 1, with the chosen province's cityId as
    // parentId, or an empty parentId if none is set.
    Parameters parameters { { "level", "0" } };
    if (m_step != Step::Provinces)
        parameters = { { "level", "1" }, { "parentId", m_pro ? m_pro->cityId().value_or("") : "" } };
    // The callbacks hold the picker strongly until the request ends.
    auto picker = self();
    getArrayFromServer(
        "rest/cityInfo", "cityList", std::string("GET"), parameters, "city",
        [picker](RecordList records) {
            if (picker->m_tableView)
                picker->m_tableView->hideLoadFailure();
            picker->showList(records);
        },
        RequestFailure::said([picker](const RequestError& error) {
            // The provinces are still on screen: they stay provinces, and a tap asks again for its cities.
            if (picker->m_step == Step::AwaitingCities) {
                picker->m_step = Step::Provinces;
                picker->m_pro.reset();
                Common::showBottomToast(failureText(error));
                return;
            }
            // Provinces that did not come are no blank page: the list says so and asks again in place.
            if (picker->m_tableView)
                showListLoadFailure(*picker->m_tableView, failureText(error), picker,
                    &PersonalCenterAreaSelectViewController::getDataFromServer);
            else
                Common::showBottomToast(failureText(error));
        }));
}

void PersonalCenterAreaSelectViewController::showList(const RecordList& records)
{
    m_data.clear();
    if (m_tableView)
        m_tableView->reloadData();
    for (auto& record : records)
        m_data.push_back(BaseModel::fromDictionary<DistinctModel>(record));
    // Only an arriving city list moves the step on and changes the title; a reloaded province list
    // keeps both.
    if (m_step == Step::AwaitingCities) {
        m_step = Step::Cities;
        setTitle("选择市");
    }
    if (m_tableView)
        m_tableView->reloadData();
}

void PersonalCenterAreaSelectViewController::didSelectRow(size_t row)
{
    // Taps past the list are ignored, e.g. row 5 of a 5-row list.
    if (row >= m_data.size())
        return;
    switch (m_step) {
    case Step::Provinces:
        m_step = Step::AwaitingCities;
        // The province is copied out, so it stays valid after m_data is replaced with the cities.
        m_pro = *m_data[row];
        getDataFromServer();
        return;
    case Step::AwaitingCities:
        // A province row: its cities are on their way, and it is never taken as the city.
        return;
    case Step::Cities: {
        // m_pro is always set here, because Cities is reached only through a province tap, and a
        // failed city request clears both the step and m_pro.
        m_city = *m_data[row];
        // Popping may drop the last owner of this screen.
        auto keepAlive = self();
        if (distinctData)
            distinctData(*m_pro, *m_city);
        if (auto* navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    }
}

int PersonalCenterAreaSelectViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_data.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterAreaSelectViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<PersonalCenterCustomerClassTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterCustomerClassTableViewCell::Identifier));
    // A record without a name shows as an empty row.
    cell->setText(m_data.at(static_cast<size_t>(indexPath.row))->cityName().value_or(""));
    return cell;
}

double PersonalCenterAreaSelectViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterCustomerClassTableViewCell::Height;
}

void PersonalCenterAreaSelectViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Negative rows are dropped before the unsigned conversion, which would turn -1 into a huge
    // index.
    if (indexPath.row >= 0)
        didSelectRow(static_cast<size_t>(indexPath.row));
}
