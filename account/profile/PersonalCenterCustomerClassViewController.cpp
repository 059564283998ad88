/*
 * Shows the customer classes from the customProperty query as a one-section table and reports the
 * tapped one to the opener. viewDidLoad builds the table, registers the one-label cell and starts
 * the load. The reply fills m_data, which the data-source methods read by row. A tap passes the
 * row's name, then its id, to the two callbacks and pops the page.
 */
#include "account/profile/PersonalCenterCustomerClassViewController.h"

#include "account/profile/PersonalCenterCustomerClassTableViewCell.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "platform/ui/NavigationController.h"

PersonalCenterCustomerClassViewController::PersonalCenterCustomerClassViewController() = default;

PersonalCenterCustomerClassViewController::~PersonalCenterCustomerClassViewController() = default;

std::shared_ptr<PersonalCenterCustomerClassViewController> PersonalCenterCustomerClassViewController::self()
{
    return std::static_pointer_cast<PersonalCenterCustomerClassViewController>(shared_from_this());
}

void PersonalCenterCustomerClassViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("客户属性");

    auto root = view();
    m_tableView = ui::make<ui::TableView>(root->bounds());
    m_tableView->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_tableView->setSeparatorColor(ui::Color::white(221.0 / 255));
    // The factory supplies the cells the table hands out under this identifier.
    m_tableView->registerCell(PersonalCenterCustomerClassTableViewCell::Identifier,
        [] { return PersonalCenterCustomerClassTableViewCell::make(); });
    // The page is both data source and delegate, so row counts, cells and taps all come from
    // m_data.
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_tableView, 0);

    // The list starts empty, so the table shows no rows until the reply arrives.
    m_data.clear();
    getDataFromServer();
}

void PersonalCenterCustomerClassViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void PersonalCenterCustomerClassViewController::getDataFromServer()
{
    // Holding the page as a shared pointer in both callbacks keeps it alive until the request
    // answers, even after it has been popped.
    auto page = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "customProperty", std::string("GET"), Parameters {}, "result",
        [page](RecordList records) {
            // Each successful reply replaces the list rather than adding to it.
            page->m_data.clear();
            for (auto& record : records) {
                auto model = BaseModel::fromDictionary<CustomPropertyModel>(record);
                // A nameless row would put an empty class into the form, which then passes as chosen.
                if (model->propertyName().value_or("").empty())
                    continue;
                page->m_data.push_back(std::move(model));
            }
            if (page->m_tableView) {
                // Clears any failure an earlier load left on the table before the new rows appear.
                page->m_tableView->hideLoadFailure();
                page->m_tableView->reloadData();
            }
        },
        RequestFailure::said([page](const RequestError& error) {
            // Without a table there is nowhere to show the failure, so a toast says it instead.
            if (!page->m_tableView) {
                Common::showBottomToast(failureText(error));
                return;
            }
            // Classes that did not come are not a list without classes: the list says the failure.
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &PersonalCenterCustomerClassViewController::getDataFromServer);
        }));
}

int PersonalCenterCustomerClassViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_data.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterCustomerClassViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // static_pointer_cast relies on the factory registered for this identifier making only this
    // cell type.
    auto cell = std::static_pointer_cast<PersonalCenterCustomerClassTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterCustomerClassTableViewCell::Identifier));
    // at throws std::out_of_range for a row past the end of the list instead of reading beyond it.
    cell->setText(m_data.at(static_cast<size_t>(indexPath.row))->propertyName().value_or(""));
    return cell;
}

double PersonalCenterCustomerClassViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterCustomerClassTableViewCell::Height;
}

void PersonalCenterCustomerClassViewController::didSelectRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A row outside the current list is ignored.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_data.size())
        return;
    auto& model = *m_data[static_cast<size_t>(indexPath.row)];
    auto cell
        = std::dynamic_pointer_cast<PersonalCenterCustomerClassTableViewCell>(table.cellForRowAtIndexPath(indexPath));
    // The name comes from the row's cell when the table gives one of this type, and otherwise from
    // the model. Either way the opener gets the text the row showed.
    auto shown = cell ? cell->getText() : model.propertyName().value_or("");
    // Popping may drop the last owner of this screen.
    auto keepAlive = self();
    // The name goes first, then the id; each callback is optional and skipped when unset.
    if (personalCenterResult)
        personalCenterResult(shown);
    if (customPropertyId)
        customPropertyId(model.propertyId().value_or(""));
    // Outside a navigation stack the page stays on screen after reporting.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
