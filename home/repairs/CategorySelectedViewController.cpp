/*
 * Drives the two-list category picker. viewDidLoad builds both table views with this controller as
 * their data source and delegate, then asks the server for the service types; fill turns the
 * returned records into RepairCategories and reloads both lists. The left list shows the top-level
 * types. m_selParentTableCellId holds the index of the selected one and decides which children the
 * right list shows. Tapping a right-hand row opens the post editor with that child's service id.
 * All the data source and delegate methods serve both lists and tell them apart by comparing the
 * table's address with m_categoryTableView.
 */
#include "home/repairs/CategorySelectedViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "home/repairs/CategoryTableViewCell.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "home/repairs/SubCategoryTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

std::shared_ptr<CategorySelectedViewController> CategorySelectedViewController::self()
{
    // shared_from_this only works if the controller is already owned by a shared_ptr; the cast
    // gives the derived type that the callbacks and the table hookups need.
    return std::static_pointer_cast<CategorySelectedViewController>(shared_from_this());
}

void CategorySelectedViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("选择分类");
    setNavBarLeftItemAsBackArrow();
    // Reset before the load so both lists start empty and the first top-level type counts as the
    // selected one.
    m_categories = {};
    m_selParentTableCellId = 0;

    // Each list gets its cell factory under that cell's reuse identifier, with this controller as
    // its data source and delegate.
    auto makeList = [this](const std::string& identifier, std::function<std::shared_ptr<ui::TableViewCell>()> factory) {
        auto list = ui::make<ui::TableView>();
        list->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        list->registerCell(identifier, std::move(factory));
        list->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
        list->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
        return list;
    };
    m_categoryTableView = makeList(CategoryTableViewCell::ReuseIdentifier, [] { return CategoryTableViewCell::make(); });
    m_categoryTableView->setBackgroundColor(ui::Color::white(245.0 / 255));
    m_subCategoryTableView
        = makeList(SubCategoryTableViewCell::ReuseIdentifier, [] { return SubCategoryTableViewCell::make(); });
    m_subCategoryTableView->setBackgroundColor(ui::Color::whiteColor());
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_categoryTableView, 0);
    view()->insertSubview(m_subCategoryTableView, 1);

    // Requested only after both lists exist, because the success and failure callbacks reload and
    // mark rows in them.
    getDataFromServer();
}

void CategorySelectedViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has built the lists; nothing is placed then.
    if (!m_categoryTableView)
        return;
    auto bounds = view()->bounds();
    // The left list is ParentListWidth, 120, wide unless the view is narrower, and the right list
    // takes the rest: a 375-wide view gives 120 and 255.
    double left = std::min(ParentListWidth, bounds.width());
    m_categoryTableView->setFrame(ui::Rect(0, 0, left, bounds.height()));
    m_subCategoryTableView->setFrame(ui::Rect(left, 0, std::max(0.0, bounds.width() - left), bounds.height()));
}

void CategorySelectedViewController::getDataFromServer()
{
    auto& login = LoginConfig::Instance();
    // The project id comes from the stored user defaults, or is empty if none is stored; userId is
    // added only when a user is logged in.
    Parameters parameters {
        { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") },
        { "serviceType", "-1" },
    };
    if (login.userLogged())
        parameters.emplace_back("userId", login.userID());
    // The callbacks hold a strong reference, so the controller stays alive until the request
    // answers.
    auto page = self();
    getArrayFromServer(
        "rest/crmFeedBackInfo", "serviceTypeList", std::string("GET"), parameters, "serviceType",
        [page](RecordList records) {
            // Clears any failure message left by an earlier attempt before the new types are
            // shown.
            page->m_subCategoryTableView->hideLoadFailure();
            page->fill(records);
        },
        RequestFailure::said([page](const RequestError& error) {
            // Types that did not come are not an estate without services: the wider, right-hand list says the
            // failure for both, as the network's or the service's.
            showListLoadFailure(*page->m_subCategoryTableView, failureText(error), page,
                &CategorySelectedViewController::getDataFromServer);
        }));
}

void CategorySelectedViewController::fill(const RecordList& records)
{
    m_categories = RepairCategories::fromRecords(records);
    // If the previous selection is past the end of the new top-level list, it falls back to the
    // first row. For example, row 4 selected with 3 types returned gives row 0. With no types at
    // all the index stays 0 and nothing gets marked.
    if (m_selParentTableCellId >= static_cast<int64_t>(m_categories.parentCategory.size()))
        m_selParentTableCellId = 0;
    m_categoryTableView->reloadData();
    m_subCategoryTableView->reloadData();
    // Marked after the reload so the selection applies to the rows just loaded.
    markSelectedParent();
}

void CategorySelectedViewController::markSelectedParent()
{
    // With no top-level types even index 0 is out of range, so no row is selected.
    if (m_selParentTableCellId < static_cast<int64_t>(m_categories.parentCategory.size()))
        m_categoryTableView->selectRowAtIndexPath(
            ui::IndexPath { 0, static_cast<int>(m_selParentTableCellId) }, false, ui::TableViewScrollPosition::None);
}

int CategorySelectedViewController::numberOfRowsInSection(ui::TableView& table, int)
{
    if (&table == m_categoryTableView.get())
        return static_cast<int>(m_categories.parentCategory.size());
    // Any other table is the right list, whose rows are the children of the selected parent.
    return static_cast<int>(m_categories.childrenOf(m_selParentTableCellId).size());
}

std::shared_ptr<ui::TableViewCell> CategorySelectedViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A negative row is clamped to 0 so the cast to size_t cannot wrap to a huge index.
    auto row = static_cast<size_t>(std::max(0, indexPath.row));
    if (&table == m_categoryTableView.get()) {
        auto cell = std::dynamic_pointer_cast<CategoryTableViewCell>(
            table.dequeueReusableCellWithIdentifier(CategoryTableViewCell::ReuseIdentifier));
        if (!cell)
            cell = CategoryTableViewCell::make();
        if (row < m_categories.parentCategory.size())
            cell->loadCellData(*m_categories.parentCategory[row]);
        // The check box and colours follow the stored index rather than the table's own selection,
        // so a reused cell shows the right state.
        cell->setSelected(indexPath.row == m_selParentTableCellId);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SubCategoryTableViewCell>(
        table.dequeueReusableCellWithIdentifier(SubCategoryTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = SubCategoryTableViewCell::make();
    // The children are read for each cell from the currently selected parent, so they match what
    // numberOfRowsInSection counted.
    auto& children = m_categories.childrenOf(m_selParentTableCellId);
    if (row < children.size())
        cell->loadCellData(*children[row]);
    return cell;
}

double CategorySelectedViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&)
{
    return &table == m_categoryTableView.get() ? CategoryTableViewCell::Height : SubCategoryTableViewCell::Height;
}

void CategorySelectedViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    if (&table == m_categoryTableView.get()) {
        // Taps outside the loaded types are ignored, which keeps the stored index inside
        // parentCategory.
        if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_categories.parentCategory.size()))
            return;
        m_selParentTableCellId = indexPath.row;
        // The left list is reloaded and re-marked to move the highlight, and the right list is
        // reloaded to show the new parent's children.
        m_categoryTableView->reloadData();
        markSelectedParent();
        m_subCategoryTableView->reloadData();
        return;
    }
    // Deselected so the tapped sub-type does not stay highlighted after coming back from the
    // editor.
    table.deselectRowAtIndexPath(indexPath, true);
    openEditor(indexPath.row);
}

void CategorySelectedViewController::openEditor(int64_t row)
{
    auto& children = m_categories.childrenOf(m_selParentTableCellId);
    // Guards against a row that no longer matches the current children.
    if (row < 0 || static_cast<size_t>(row) >= children.size())
        return;
    // The editor opens only when isGoToLogin returns true.
    if (!isGoToLogin())
        return;
    auto editor = std::make_shared<PostRepairEditViewController>();
    // A child without a service id passes an empty id.
    editor->setServiceId(children[static_cast<size_t>(row)]->serviceId.value_or(""));
    // The editor is pushed only when this controller sits inside a navigation controller.
    if (auto* navigation = navigationController())
        navigation->pushViewController(editor, true);
}
