/*
 * Shows the signed-in resident's group-buy tickets under a two-tab header. viewDidLoad builds the
 * rounded header with the "未完成" and "已完成" tabs and the table below it; a tab tap only moves the
 * highlight through selectTab. getGrouponOrderDataFromServer replaces m_grouponOrderArray with the
 * reply's "groupBuyOrder" elements or shows the failure with a retry. The table has one row per
 * held ticket, and each row is the registered cell left unfilled.
 */
#include "groupbuy/GrouponOrderListViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "groupbuy/GrouponOrderListTableViewCell.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kTabBarHeight = 36;
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kTextDark { ui::Color::rgb255(57, 57, 57) };

}

std::shared_ptr<GrouponOrderListViewController> GrouponOrderListViewController::self()
{
    return std::static_pointer_cast<GrouponOrderListViewController>(shared_from_this());
}

void GrouponOrderListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("团购订单");
    // The tab actions hold the page weakly, so buttons owned by the page's views do not keep it
    // alive.
    std::weak_ptr<GrouponOrderListViewController> weak = self();
    m_grouponOrderHeaderBgView = ui::make<ui::View>();
    m_grouponOrderHeaderBgView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_grouponOrderHeaderBgView, 0.5, 5, ui::Color::rgb255(210, 210, 210));
    auto tab = [&](const char* title, bool finished) {
        auto button = ui::Button::make();
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kTextDark, ui::Normal);
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, finished](ui::Control&) {
            if (auto page = weak.lock())
                finished ? page->clickFinishedBtn() : page->clickUnFinishedBtn();
        });
        m_grouponOrderHeaderBgView->addSubview(button);
        return button;
    };
    m_unFinishedBtn = tab("未完成", false);
    m_finishedBtn = tab("已完成", true);
    // Called only after both tabs exist, since it touches both; the page opens on "未完成".
    selectTab(false);
    view()->addSubview(m_grouponOrderHeaderBgView);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_tableView->registerCell(
        GrouponOrderListTableViewCell::ReuseIdentifier, [] { return GrouponOrderListTableViewCell::make(); });
    view()->addSubview(m_tableView);
}

void GrouponOrderListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Skips layout until viewDidLoad has built the views.
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    double width = bounds.width();
    // For a 375 by 667 view: header 345 wide at (15,8), each tab 172.5 wide, table from y 52 and
    // 615 tall.
    m_grouponOrderHeaderBgView->setFrame(ui::Rect(15, 8, width - 30, kTabBarHeight));
    double half = (width - 30) / 2;
    m_unFinishedBtn->setFrame(ui::Rect(0, 0, half, kTabBarHeight));
    m_finishedBtn->setFrame(ui::Rect(half, 0, half, kTabBarHeight));
    double top = 8 + kTabBarHeight + 8;
    m_tableView->setFrame(ui::Rect(0, top, width, std::max(0.0, bounds.height() - top)));
}

// The chosen tab is orange with its white Selected title colour; the other is white with dark
// text.
void GrouponOrderListViewController::selectTab(bool finished)
{
    m_unFinishedBtn->setSelected(!finished);
    m_unFinishedBtn->setBackgroundColor(finished ? ui::Color::whiteColor() : kOrange);
    m_finishedBtn->setSelected(finished);
    m_finishedBtn->setBackgroundColor(finished ? kOrange : ui::Color::whiteColor());
}

void GrouponOrderListViewController::clickUnFinishedBtn() { selectTab(false); }

void GrouponOrderListViewController::clickFinishedBtn() { selectTab(true); }

void GrouponOrderListViewController::getGrouponOrderDataFromServer()
{
    auto userId = LoginConfig::Instance().userID();
    // Without a signed-in user no request is made and the list stays as it was.
    if (userId.empty())
        return;
    // The reply closures hold the page strongly, so it stays alive until they are released.
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getOrderListForGroupBuy", std::string("GET"), Parameters { { "userId", userId } },
        "groupBuyOrder",
        [page](RecordList records) {
            // Each answer replaces the whole list rather than adding to it.
            page->m_grouponOrderArray.clear();
            for (auto& record : records)
                page->m_grouponOrderArray.push_back(BaseModel::fromDictionary<GrouponTicket>(record));
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
            if (page->m_grouponOrderArray.empty())
                Common::showBottomToast("暂无数据");
        },
        RequestFailure::said([page](const RequestError& error) {
            // The failure view's retry runs this method again.
            showListLoadFailure(*page->m_tableView, failureText(error), page,
                &GrouponOrderListViewController::getGrouponOrderDataFromServer);
        }));
}

int GrouponOrderListViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_grouponOrderArray.size());
}

std::shared_ptr<ui::TableViewCell> GrouponOrderListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath&)
{
    // The rows are the registered cell, left unfilled.
    auto cell = table.dequeueReusableCellWithIdentifier(GrouponOrderListTableViewCell::ReuseIdentifier);
    // Falls back to a fresh cell when the table has none to reuse.
    return cell ? cell : GrouponOrderListTableViewCell::make();
}

double GrouponOrderListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return GrouponOrderListTableViewCell::Height;
}

std::shared_ptr<ui::View> GrouponOrderListViewController::viewForHeaderInSection(ui::TableView&, int)
{
    // A new blank white view is made on each call.
    auto header = ui::make<ui::View>();
    header->setBackgroundColor(ui::Color::whiteColor());
    return header;
}
