/*
 * Shows the estate's phone book. viewDidLoad builds a table with a pull-down refresh and asks for
 * the numbers at once, and each pull asks again through getDataFromServer. A reply replaces every
 * entry and reloads the table, and an alert appears when the estate has no numbers. A failure is
 * shown in the list, with a retry that calls getDataFromServer. Each cell gets a callback that
 * dials its own entry's number through the system URL opener.
 */
#include "home/butler/UserfulTelNoListViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "home/butler/UserfulTelNoCellTableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/RefreshControl.h"

namespace {
}

std::shared_ptr<UserfulTelNoListViewController> UserfulTelNoListViewController::self()
{
    return std::static_pointer_cast<UserfulTelNoListViewController>(shared_from_this());
}

void UserfulTelNoListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Starting empty makes the first fetch show the list's asking state.
    m_telDataArray.clear();
    setTitle("办事通");
    setNavBarLeftItemAsBackArrow();

    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->registerCell(
        UserfulTelNoCellTableViewCell::ReuseIdentifier, [] { return UserfulTelNoCellTableViewCell::make(); });
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    auto refresh = std::make_shared<ui::RefreshControl>();
    std::weak_ptr<UserfulTelNoListViewController> weak = self();
    refresh->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->getDataFromServer();
    };
    m_table->setRefreshHeader(refresh);
    // Inserted beneath the view's existing subviews.
    view()->insertSubview(m_table, 0);

    getDataFromServer();
}

void UserfulTelNoListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout may run before viewDidLoad has made the table.
    if (m_table)
        m_table->setFrame(view()->bounds());
}

void UserfulTelNoListViewController::stopRefreshing()
{
    // The header is ended only if the table has one.
    if (auto header = m_table->refreshHeader())
        header->endRefreshing();
}

void UserfulTelNoListViewController::getDataFromServer()
{
    // Re-read on every fetch, so a refresh uses the project stored now; with none stored, an empty
    // string is sent.
    m_projectId = foundation::UserDefaults::standard().string("projectId").value_or("");
    // While no numbers are shown, the list says it is asking until they or the failure come: never a bare list.
    if (m_telDataArray.empty())
        showListAsking(*m_table);
    auto page = self();
    getArrayFromServer(
        "rest/crmManagePhoneInfo", "managePhoneList", std::string("GET"), Parameters { { "projectId", m_projectId } },
        "crmManagePhone",
        [page](RecordList records) {
            // Replaced, not appended, so repeated refreshes do not duplicate rows.
            page->m_telDataArray.clear();
            for (auto& record : records)
                page->m_telDataArray.push_back(BaseModel::fromDictionary<ConnectMode>(record));
            page->stopRefreshing();
            page->m_table->hideLoadFailure();
            page->m_table->reloadData();
            // Only a successful empty reply brings up this alert; a failure shows the load failure
            // instead.
            if (page->m_telDataArray.empty()) {
                auto alert = std::make_shared<ui::AlertView>("提示", "亲，该社区暂时没有办事电话哦~",
                    std::weak_ptr<ui::AlertViewDelegate> {}, "取消", std::vector<std::string> {});
                alert->show();
            }
        },
        RequestFailure::said([page](const RequestError& error) {
            page->stopRefreshing();
            // Numbers that did not come are not an estate without numbers: the list says the failure.
            showListLoadFailure(
                *page->m_table, failureText(error), page, &UserfulTelNoListViewController::getDataFromServer);
        }));
}

void UserfulTelNoListViewController::dial(const std::string& telNo)
{
    auto url = ConnectMode::dialURL(telNo);
    // dialURL gives nothing for a string it does not take as a phone number; the tap is then only
    // logged.
    if (!url) {
        foundation::Log::info("phone book: the number is no phone number; nothing dialled");
        return;
    }
    ui::Application::shared().openURL(*url);
}

int UserfulTelNoListViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_telDataArray.size());
}

std::shared_ptr<ui::TableViewCell> UserfulTelNoListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<UserfulTelNoCellTableViewCell>(
        table.dequeueReusableCellWithIdentifier(UserfulTelNoCellTableViewCell::ReuseIdentifier));
    // A null dequeue, or a cell of another type, is replaced by a fresh cell.
    if (!cell)
        cell = UserfulTelNoCellTableViewCell::make();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_telDataArray.size()) {
        // Clearing the callback stops a reused cell from dialling the number it showed before.
        cell->setDialCallHotLine(nullptr);
        return cell;
    }
    auto entry = m_telDataArray[static_cast<size_t>(indexPath.row)];
    cell->loadCellData(*entry);
    // The number is copied into the closure, so the cell dials the number it was filled with, even
    // after m_telDataArray is replaced.
    auto telNo = entry->telNo.value_or("");
    cell->setDialCallHotLine([telNo] { dial(telNo); });
    return cell;
}

double UserfulTelNoListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return UserfulTelNoCellTableViewCell::Height;
}
