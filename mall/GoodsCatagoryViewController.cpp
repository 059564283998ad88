/*
 * Runs the category picker. viewDidLoad builds two tables that share this controller as source and
 * delegate, starts the request and hides the columns. Each reply goes through GoodsCategoryTree
 * into three lists, and m_selParentTableCellId picks which children list the right table shows.
 * Each table callback tells the two tables apart by address. A failure shows the columns with a
 * retry in the right table that calls getDataFromServer again. A picked sub-category either goes
 * to the caller's block, followed by a pop, in module 1, or opens a goods list.
 */
#include "mall/GoodsCatagoryViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "mall/ChildCatagoryTableViewCell.h"
#include "mall/GoodsCategoryTree.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/ParentCatagoryTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

void GoodsCatagoryViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("商品分类");
    setNavBarLeftItemAsBackArrow();

    // shared_from_this needs this controller already owned by a shared_ptr before the tables are
    // given it as source and delegate.
    auto self = std::static_pointer_cast<GoodsCatagoryViewController>(shared_from_this());
    m_parentTableView = ui::make<ui::TableView>();
    m_parentTableView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    m_childTableView = ui::make<ui::TableView>();
    m_childTableView->setBackgroundColor(ui::Color::whiteColor());
    for (auto& table : { m_parentTableView, m_childTableView }) {
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        view()->addSubview(table);
    }
    m_vLineImg = ui::make<ui::View>();
    m_vLineImg->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    view()->addSubview(m_vLineImg);

    initBasicDataInfo();
    showColumns(false);
}

void GoodsCatagoryViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Until viewDidLoad has built the tables there is nothing to place.
    if (!m_parentTableView)
        return;
    auto bounds = view()->bounds();
    // The left column is 110 wide, a 0.5-point line sits at x 110, and the right column runs from
    // 110.5 to the edge; a 375-wide view gives it 264.5.
    m_parentTableView->setFrame(ui::Rect(0, 0, kParentColumnWidth, bounds.height()));
    m_vLineImg->setFrame(ui::Rect(kParentColumnWidth, 0, 0.5, bounds.height()));
    m_childTableView->setFrame(
        ui::Rect(kParentColumnWidth + 0.5, 0, std::max(0.0, bounds.width() - kParentColumnWidth - 0.5), bounds.height()));
}

void GoodsCatagoryViewController::initBasicDataInfo()
{
    // Starts from empty lists and the first top-level row, so a repeated call shows no stale
    // categories while the new request runs.
    m_categoryData.clear();
    m_parentCategory.clear();
    m_childCategory.clear();
    m_selParentTableCellId = 0;
    getDataFromServer();
    m_parentTableView->registerCell("ParentCatagoryTableViewCell", [] { return ParentCatagoryTableViewCell::make(); });
    m_childTableView->registerCell("ChildCatagoryTableViewCell", [] { return ChildCatagoryTableViewCell::make(); });
}

void GoodsCatagoryViewController::showColumns(bool shown)
{
    m_parentTableView->setHidden(!shown);
    m_childTableView->setHidden(!shown);
    m_vLineImg->setHidden(!shown);
}

void GoodsCatagoryViewController::getDataFromServer()
{
    auto page = std::static_pointer_cast<GoodsCatagoryViewController>(shared_from_this());
    // The closures hold the controller strongly until the request answers; hideLoadFailure clears
    // a failure left by an earlier attempt.
    auto success = [page](RecordList records) {
        page->m_childTableView->hideLoadFailure();
        page->takeReply(records);
    };
    auto failure
        = RequestFailure::said([page](const RequestError& error) { page->showLoadFailure(failureText(error)); });
    // Module 1 asks the second-hand trading service with moduleType 5 and no project. Every other
    // value asks the goods module with moduleType -1 and the stored project.
    if (m_module == 1) {
        getArrayFromServer("rest/secondhandTradingInfo", "getCategoryArrayList", std::string("GET"),
            Parameters { { "moduleType", "5" } }, "goodsCategory", success, failure);
        return;
    }
    // An unset projectId is sent as an empty string.
    auto projectId = foundation::UserDefaults::standard().string("projectId").value_or(std::string());
    getArrayFromServer("rest/goodsModuleInfo", "getGoodsCategoryArrayList", std::string("GET"),
        Parameters { { "moduleType", "-1" }, { "projectId", projectId } }, "goodsCategory", success, failure);
}

// Categories that did not come are not a mall without categories: instead of an empty page, the columns show
// with the failure in the wider one, which asks again.
void GoodsCatagoryViewController::showLoadFailure(const std::string& failure)
{
    // The columns start hidden and the failure is drawn inside the right table, so they must be
    // shown first.
    showColumns(true);
    showListLoadFailure(*m_childTableView, failure,
        std::static_pointer_cast<GoodsCatagoryViewController>(shared_from_this()),
        &GoodsCatagoryViewController::getDataFromServer);
}

void GoodsCatagoryViewController::takeReply(const RecordList& records)
{
    auto tree = GoodsCategoryTree::fromRecords(records);
    m_categoryData = std::move(tree.all);
    m_parentCategory = std::move(tree.parents);
    // Entry i of the children always belongs to top-level category i, empty when it has none.
    m_childCategory = std::move(tree.children);
    // A reply with fewer top-level categories than before would leave the kept selection out of
    // range, so it falls back to the first.
    if (m_selParentTableCellId >= m_parentCategory.size())
        m_selParentTableCellId = 0;
    // With no top-level categories the columns stay hidden and a toast says there are none.
    showColumns(!m_parentCategory.empty());
    if (m_parentCategory.empty())
        Common::showBottomToast("暂无商品分类");
    m_parentTableView->reloadData();
    m_childTableView->reloadData();
    if (!m_parentCategory.empty()) {
        // Highlights the selected top-level row so the left column matches the children shown on
        // the right.
        m_parentTableView->selectRowAtIndexPath(
            { 0, static_cast<int>(m_selParentTableCellId) }, false, ui::TableViewScrollPosition::None);
    }
}

int GoodsCatagoryViewController::numberOfRowsInSection(ui::TableView& table, int)
{
    if (&table == m_parentTableView.get())
        return static_cast<int>(m_parentCategory.size());
    // Before any reply both lists are empty, and this gives the right table 0 rows.
    if (m_selParentTableCellId >= m_childCategory.size())
        return 0;
    return static_cast<int>(m_childCategory[m_selParentTableCellId].size());
}

std::shared_ptr<ui::TableViewCell> GoodsCatagoryViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    if (&table == m_parentTableView.get()) {
        auto cell = std::static_pointer_cast<ParentCatagoryTableViewCell>(
            table.dequeueReusableCellWithIdentifier("ParentCatagoryTableViewCell"));
        // at() throws on a row beyond the list rather than reading past it.
        cell->loadCellData(m_parentCategory.at(row));
        return cell;
    }
    auto cell = std::static_pointer_cast<ChildCatagoryTableViewCell>(
        table.dequeueReusableCellWithIdentifier("ChildCatagoryTableViewCell"));
    // Both the selection and the row go through at(), so either one out of range throws.
    cell->loadCellData(m_childCategory.at(m_selParentTableCellId).at(row));
    return cell;
}

void GoodsCatagoryViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    if (&table == m_parentTableView.get()) {
        // A row beyond the list is ignored and the selection is kept.
        if (row >= m_parentCategory.size())
            return;
        m_selParentTableCellId = row;
        // Only the right table reloads; the left one keeps its highlight on the tapped row.
        m_childTableView->reloadData();
        return;
    }
    // Guards both indices before the category is read.
    if (m_selParentTableCellId >= m_childCategory.size() || row >= m_childCategory[m_selParentTableCellId].size())
        return;
    // Copied, because it is moved into the goods list below.
    auto chosen = m_childCategory[m_selParentTableCellId][row];
    auto* navigation = navigationController();
    // Module 1 hands the category to the block, if one is set, and pops the picker even when no
    // block is set.
    if (m_module == 1) {
        if (m_selectGoodsCategoryBlock)
            m_selectGoodsCategoryBlock(chosen);
        if (navigation)
            navigation->popViewController(true);
        return;
    }
    // Clears the highlight so the row is not left selected on return from the goods list.
    m_childTableView->deselectRowAtIndexPath(indexPath, false);
    auto list = std::make_shared<NormalGoodsListViewController>();
    list->setGoodsCategory(std::move(chosen));
    list->setESearchGoodsType(1);
    // Without a navigation controller nothing opens.
    if (navigation)
        navigation->pushViewController(list, true);
}
