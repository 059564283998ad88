/*
 * Lists the member levels and the points each needs, loaded from getIntegralRulesDetail each time
 * the page appears. viewDidLoad builds the table with this page as data source and delegate, and
 * viewDidAppear starts a load. The reply replaces m_ruleArray and reloads the table, and the cell
 * methods read that array by row. A number taken at each load lets only the latest reply or
 * failure reach the table.
 */
#include "account/profile/PersonalCenterIntegralRuleViewController.h"

#include "account/profile/PersonalCenterIntegralRuleTableViewCell.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"

#include <algorithm>

void PersonalCenterIntegralRuleViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("积分规则");
    setNavBarLeftItemAsBackArrow();
    // Starts empty, so the table shows no rows before the first reply.
    m_ruleArray.clear();

    auto root = view();
    m_table = ui::make<ui::TableView>(root->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorColor(ui::Color::rgb255(221, 221, 221));
    m_table->registerCell(PersonalCenterIntegralRuleTableViewCell::ReuseIdentifier,
        [] { return PersonalCenterIntegralRuleTableViewCell::make(); });
    auto self = std::static_pointer_cast<PersonalCenterIntegralRuleViewController>(shared_from_this());
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_table, 0);
}

void PersonalCenterIntegralRuleViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void PersonalCenterIntegralRuleViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // Runs on every appearance, so returning to the page asks again and replaces the list.
    getIntegralRulesFromServer();
}

void PersonalCenterIntegralRuleViewController::getIntegralRulesFromServer()
{
    auto page = std::static_pointer_cast<PersonalCenterIntegralRuleViewController>(shared_from_this());
    // Each load takes the next number, and a reply whose number is no longer current is dropped.
    // For example, two appearances start loads 1 and 2; if load 1 answers after load 2 began, 1
    // differs from 2 and its records are ignored.
    auto generation = ++m_loadGeneration;
    getArrayFromServer(
        "rest/crmServiceInfo", "getIntegralRulesDetail", std::string("GET"), Parameters {}, "integralRules",
        [page, generation](RecordList records) {
            if (generation != page->m_loadGeneration)
                return;
            page->m_ruleArray.clear();
            for (auto& record : records)
                page->m_ruleArray.push_back(BaseModel::fromDictionary<integralRulesModel>(record));
            if (page->m_table) {
                page->m_table->hideLoadFailure();
                page->m_table->reloadData();
            }
        },
        RequestFailure::said([page, generation](const RequestError& error) {
            // A failure from an older load, or one with no table, only shows a toast and leaves
            // the table as it is.
            if (generation != page->m_loadGeneration || !page->m_table) {
                Common::showBottomToast(failureText(error));
                return;
            }
            // Rules that did not come are not a programme without rules: the list says the failure.
            showListLoadFailure(*page->m_table, failureText(error), page,
                &PersonalCenterIntegralRuleViewController::getIntegralRulesFromServer);
        }));
}

int PersonalCenterIntegralRuleViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_ruleArray.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterIntegralRuleViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterIntegralRuleTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterIntegralRuleTableViewCell::ReuseIdentifier));
    // A dequeue that yields no cell of this type gets a new one.
    if (!cell)
        cell = PersonalCenterIntegralRuleTableViewCell::make();
    // A row outside the list leaves the cell with whatever text it showed last.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_ruleArray.size()))
        cell->loadCellData(*m_ruleArray[indexPath.row]);
    return cell;
}

double PersonalCenterIntegralRuleViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterIntegralRuleTableViewCell::Height;
}
