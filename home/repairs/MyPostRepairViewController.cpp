/*
 * Drives the resident's post list: two tab buttons over one table, where each post is a section
 * holding a single row. A tab tap marks the selected tab, sets m_complateFlag and asks the server
 * for that tab's posts. Each request takes a new m_loadGeneration, so only the newest answer fills
 * m_posts and tags it with m_postsType. Cells send button taps back as section indexes, which
 * postAt turns into a post for the detail page, the follow-up page or the cancel alert. A
 * confirmed cancel posts to the server and then reloads the unfinished tab.
 */
#include "home/repairs/MyPostRepairViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/UserModel.h"
#include "home/repairs/MyPostRepairCellTableViewCell.h"
#include "home/repairs/MyPostRepairFollowViewController.h"
#include "home/repairs/PostDetailViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kSectionGap = 10;
const ui::Color kTabSelected = ui::Color::rgb255(246, 131, 29);
const ui::Color kTabText = ui::Color::white(80.0 / 255);

}

std::shared_ptr<MyPostRepairViewController> MyPostRepairViewController::self()
{
    // shared_from_this works only when a shared_ptr already owns the page, so each caller of
    // self() (viewDidLoad, makeTab, the loads, cells, the cancel) needs the page created through
    // one.
    return std::static_pointer_cast<MyPostRepairViewController>(shared_from_this());
}

void MyPostRepairViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的报事");
    setNavBarLeftItemAsBackArrow();

    // The tabs and the table exist from here on; viewWillAppear and viewWillLayoutSubviews test
    // m_table for exactly this.
    m_unComplateButton = makeTab("未完成", &MyPostRepairViewController::unselectButtonClick);
    m_complateButton = makeTab("已完成", &MyPostRepairViewController::selectButtonClick);
    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->registerCell(
        MyPostRepairCellTableViewCell::ReuseIdentifier, [] { return MyPostRepairCellTableViewCell::make(); });
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_table, 0);
    view()->insertSubview(m_unComplateButton, 1);
    view()->insertSubview(m_complateButton, 2);

    // Selecting the unfinished tab on load also sends the page's first request.
    unselectButtonClick();
}

void MyPostRepairViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Refetches the tab on screen only when the change watch reports a post sent meanwhile and the
    // view is built; flag 2 asks for "2", any other flag for "1".
    if (m_repairChanges.take() && m_table)
        getDataFromServer(m_complateFlag == 2 ? "2" : "1");
}

std::shared_ptr<ui::Button> MyPostRepairViewController::makeTab(
    const std::string& title, void (MyPostRepairViewController::*action)())
{
    auto tab = ui::Button::make();
    tab->setTitle(title, ui::Normal);
    tab->setTitleColor(kTabText, ui::Normal);
    tab->setTitleColor(kTabSelected, ui::Selected);
    tab->titleLabel()->setFont(ui::Font::systemFont(15));
    tab->setBackgroundColor(ui::Color::whiteColor());
    // The action holds the page weakly, so a button the page owns does not keep the page alive,
    // and a tap after the page is gone does nothing. The member pointer lets both tabs share this
    // builder.
    std::weak_ptr<MyPostRepairViewController> weak = self();
    tab->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    return tab;
}

void MyPostRepairViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_table)
        return;
    auto bounds = view()->bounds();
    // Example: a 375×667 view gives tabs of 187.5×40 at x 0 and 187.5, and a table at y 40 with
    // height 627. A view shorter than TabHeight gets a zero-height table rather than a negative
    // one.
    double half = bounds.width() / 2;
    m_unComplateButton->setFrame(ui::Rect(0, 0, half, TabHeight));
    m_complateButton->setFrame(ui::Rect(half, 0, bounds.width() - half, TabHeight));
    m_table->setFrame(ui::Rect(0, TabHeight, bounds.width(), std::max(0.0, bounds.height() - TabHeight)));
}

void MyPostRepairViewController::navBarLeftItemBackBtnClick()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    if (m_leftOp == 0)
        navigation->popViewController(true);
    else if (m_leftOp == 1)
        navigation->popToRootViewController(true);
}

void MyPostRepairViewController::unselectButtonClick() { selectTab(1); }

void MyPostRepairViewController::selectButtonClick() { selectTab(2); }

// The buttons change before the request, so the new tab shows selected at once while the table
// keeps its old posts until an answer arrives.
void MyPostRepairViewController::selectTab(int64_t flag)
{
    m_unComplateButton->setSelected(flag == 1);
    m_complateButton->setSelected(flag == 2);
    m_complateFlag = flag;
    getDataFromServer(flag == 1 ? "1" : "2");
}

void MyPostRepairViewController::getDataFromServer(const std::string& orderType)
{
    // Only a signed-in resident (the first of the application's users) has posts to ask for.
    auto* app = Common::appDelegate();
    // With no app delegate, no users, or a null first user, nothing is sent, and the list and the
    // generation stay as they were.
    if (!app || app->userArray().empty() || !app->userArray().front())
        return;
    // A user without an id is sent with an empty userId.
    Parameters parameters { { "orderType", orderType }, { "userId", app->userArray().front()->userId().value_or("") } };
    auto page = self();
    // Each call, a retry from the failure notice included, takes a new generation, so of two quick
    // taps only the second's callbacks act. The callbacks hold the page strongly until the request
    // ends.
    auto generation = ++m_loadGeneration;
    getArrayFromServer(
        "rest/crmFeedBackInfo", "feedBackOrderList", std::string("GET"), parameters, "crmOrder",
        [page, generation, orderType](RecordList records) {
            // An answer for a tab that a later tap replaced is dropped.
            if (generation != page->m_loadGeneration)
                return;
            // Success replaces the whole list and records which tab it belongs to; the failure
            // path compares against that.
            page->m_posts.clear();
            for (auto& record : records)
                page->m_posts.push_back(BaseModel::fromDictionary<MyPostRepair>(record));
            page->m_postsType = orderType;
            // A failure notice left by an earlier attempt is cleared before the reload.
            page->m_table->hideLoadFailure();
            page->m_table->reloadData();
        },
        RequestFailure::said([page, generation, orderType](const RequestError& error) {
            if (generation != page->m_loadGeneration)
                return;
            // The other tab's posts are not this tab's: they go, and the list says the failure with a way to ask again.
            if (page->m_postsType != orderType) {
                page->m_posts.clear();
                page->m_postsType = orderType;
                page->m_table->reloadData();
            }
            // The retry calls getDataFromServer again with the same orderType, which takes a fresh
            // generation.
            showListLoadFailure(
                *page->m_table, failureText(error), page, &MyPostRepairViewController::getDataFromServer, orderType);
        }));
}

std::shared_ptr<MyPostRepair> MyPostRepairViewController::postAt(int index) const
{
    // Negative or out-of-range indexes give null, so a tag from a cell drawn before a reload opens
    // nothing.
    if (index < 0 || static_cast<size_t>(index) >= m_posts.size())
        return nullptr;
    return m_posts[static_cast<size_t>(index)];
}

// Each post is its own section with one row, so section headers give the kSectionGap space between
// posts, and indexPath.section is the post index throughout.
int MyPostRepairViewController::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(m_posts.size()); }

int MyPostRepairViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::TableViewCell> MyPostRepairViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A dequeued cell of another type casts to null, and a fresh cell is made instead.
    auto cell = std::dynamic_pointer_cast<MyPostRepairCellTableViewCell>(
        table.dequeueReusableCellWithIdentifier(MyPostRepairCellTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = MyPostRepairCellTableViewCell::make();
    if (auto post = postAt(indexPath.section))
        cell->loadCellData(*post);
    // Which buttons show depends on the current tab flag, not on the post.
    cell->showButtonsFor(m_complateFlag);
    // Each button carries the section as its tag; the callbacks below receive that tag back.
    for (auto& button : { cell->dealButton(), cell->cancelButton(), cell->delProgressButtonOfComplatePage() })
        button->setTag(indexPath.section);
    std::weak_ptr<MyPostRepairViewController> weak = self();
    // The closures are reassigned each time a cell is used, replacing those set for its previous
    // post. They hold the page weakly, so a cell does not keep it alive.
    cell->onTrack = [weak](int tag) {
        if (auto page = weak.lock())
            page->toDetail(tag);
    };
    cell->onDelProgressOfComplatePage = [weak](int tag) {
        if (auto page = weak.lock())
            page->toDelProgressOfComplatePage(tag);
    };
    cell->onCancel = [weak](int tag) {
        if (auto page = weak.lock())
            page->toCancel(tag);
    };
    return cell;
}

double MyPostRepairViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return MyPostRepairCellTableViewCell::Height;
}

double MyPostRepairViewController::heightForHeaderInSection(ui::TableView&, int) { return kSectionGap; }

std::shared_ptr<ui::View> MyPostRepairViewController::viewForHeaderInSection(ui::TableView&, int)
{
    auto header = ui::make<ui::View>();
    header->setBackgroundColor(ui::Color::clear());
    return header;
}

void MyPostRepairViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // The row is deselected before the lookup, so a tap on a post that has gone still clears the
    // highlight.
    table.deselectRowAtIndexPath(indexPath, true);
    auto post = postAt(indexPath.section);
    if (!post)
        return;
    // The detail page gets only the order id and loads the rest itself; a post without an id
    // passes an empty one.
    auto detail = std::make_shared<PostDetailViewController>();
    detail->setOrderId(post->orderId.value_or(""));
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}

// The follow-up button of the unfinished tab (its name is the layout's).
void MyPostRepairViewController::toDetail(int tag) { openFollowUp(tag); }

// The finished tab's follow-up button opens the same page as the unfinished tab's toDetail.
void MyPostRepairViewController::toDelProgressOfComplatePage(int tag) { openFollowUp(tag); }

void MyPostRepairViewController::openFollowUp(int tag)
{
    auto post = postAt(tag);
    if (!post)
        return;
    auto follow = std::make_shared<MyPostRepairFollowViewController>();
    follow->setData(post);
    if (auto* navigation = navigationController())
        navigation->pushViewController(follow, true);
}

void MyPostRepairViewController::toCancel(int tag)
{
    // One cancel at a time: a tap while one is under way asks nothing.
    if (m_cancelling)
        return;
    auto post = postAt(tag);
    if (!post)
        return;
    // The id is kept in m_orderId because the answer comes later through clickedButtonAtIndex,
    // which has no link back to the cell.
    m_orderId = post->orderId.value_or("");
    auto alert = std::make_shared<ui::AlertView>("提示", "是否确定取消订单",
        std::static_pointer_cast<ui::AlertViewDelegate>(self()), "确定", std::vector<std::string> { "取消" });
    // The tag lets clickedButtonAtIndex tell this alert apart; every other alert goes to the base
    // class.
    alert->setTag(CancelAlertTag);
    alert->show();
}

void MyPostRepairViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() != CancelAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    // "确定" stands in the cancel position.
    if (index == alert.cancelButtonIndex())
        sendCancel();
}

void MyPostRepairViewController::sendCancel()
{
    // Checked again because the alert can be answered after another cancel has already started.
    if (m_cancelling)
        return;
    m_cancelling = true;
    auto page = self();
    getStringFromServer(
        "rest/crmServiceInfo", "cancelOrder", std::string("POST"), Parameters { { "orderId", m_orderId } },
        // The list shows what the server holds now either way; a refusal is said as well.
        [page](std::optional<std::string> reply) {
            // An absent reply compares unequal to "1" and so counts as a refusal.
            page->m_cancelling = false;
            if (reply != "1")
                Common::showRefusedToast(reply, "取消失败，请稍后重试");
            // Reloading through the tab handler also switches the page to the unfinished tab,
            // whichever tab was shown.
            page->unselectButtonClick();
        },
        RequestFailure::toast([page](const RequestError&) { page->m_cancelling = false; }));
}
