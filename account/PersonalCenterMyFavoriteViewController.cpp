/*
 * Runs the favourites list. viewDidLoad builds a bordered tab strip, the table and a hidden
 * failure view, then selects the goods tab, which starts the first load. Each tab tap goes through
 * selectTab, which marks the tab, stores its kind in m_favSelected and calls getFavDataFromServer.
 * That load bumps m_loadGeneration, and its callbacks compare the counter on return, so only the
 * newest answer changes m_favDataArray, m_favDataType and the failure view. viewWillLayoutSubviews
 * places the strip, the tabs, the table and the failure view from the root bounds.
 */
#include "account/PersonalCenterMyFavoriteViewController.h"

#include "account/PersonalCenterMyFavoriteTableViewCell.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "platform/ui/LoadFailureView.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kTabBoxMargin = 10;
constexpr double kTabBoxHeight = 36;
const ui::Color kTabSelected = ui::Color::rgb255(246, 131, 29);
const ui::Color kTabText = ui::Color::rgb255(80, 80, 80);
}

std::shared_ptr<PersonalCenterMyFavoriteViewController> PersonalCenterMyFavoriteViewController::self()
{
    // Needs the controller to be owned by a std::shared_ptr; the tabs, the retry hook and the data
    // source all go through it.
    return std::static_pointer_cast<PersonalCenterMyFavoriteViewController>(shared_from_this());
}

void PersonalCenterMyFavoriteViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的收藏夹");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    double width = root->bounds().width();
    // The frame is provisional; viewWillLayoutSubviews recomputes it from the bounds.
    m_headerView = ui::make<ui::View>(
        ui::Rect(kTabBoxMargin, kTabBoxMargin, width - 2 * kTabBoxMargin, kTabBoxHeight));
    m_headerView->setBorderWidth(1);
    m_headerView->setBorderColor(ui::Color::rgb255(225, 225, 225));
    m_headerView->setCornerRadius(5);
    m_headerView->setClipsToBounds(true);
    // makeTab adds each button to m_headerView, so the header must exist first.
    m_commodityBtn = makeTab("商品", &PersonalCenterMyFavoriteViewController::clickCommodityBtn);
    m_limiteBtn = makeTab("限时抢购", &PersonalCenterMyFavoriteViewController::clickLimiteBtn);
    m_grouponBtn = makeTab("团购", &PersonalCenterMyFavoriteViewController::clickGrouponBtn);

    m_table = ui::make<ui::TableView>();
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->registerCell(PersonalCenterMyFavoriteTableViewCell::ReuseIdentifier,
        [] { return PersonalCenterMyFavoriteTableViewCell::make(); });
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));

    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_table, 0);
    root->insertSubview(m_headerView, 1);
    m_failureView = ui::make<ui::LoadFailureView>();
    m_failureView->setHidden(true);
    std::weak_ptr<PersonalCenterMyFavoriteViewController> weak = self();
    // A retry loads the kind in m_favSelected, which is the tab selected last.
    m_failureView->onRetry = [weak] {
        if (auto page = weak.lock())
            page->getFavDataFromServer();
    };
    // Index 2 puts the failure view above the table and the tab strip.
    root->insertSubview(m_failureView, 2);

    // Selecting the goods tab here is what triggers the first load.
    selectTab(m_commodityBtn, GoodsType);
}

std::shared_ptr<ui::Button> PersonalCenterMyFavoriteViewController::makeTab(
    const std::string& title, void (PersonalCenterMyFavoriteViewController::*action)())
{
    auto tab = ui::Button::make();
    tab->setTitle(title, ui::Normal);
    tab->setTitleColor(kTabText, ui::Normal);
    tab->setTitleColor(ui::Color::whiteColor(), ui::Selected);
    tab->titleLabel()->setFont(ui::Font::systemFont(14));
    std::weak_ptr<PersonalCenterMyFavoriteViewController> weak = self();
    // The closure holds a weak pointer and a member-function pointer, so a tap after the page is
    // gone does nothing.
    tab->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    m_headerView->addSubview(tab);
    return tab;
}

void PersonalCenterMyFavoriteViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Loads again only when the watch reports a favourites change.
    if (m_favouriteChanges.take())
        getFavDataFromServer();
}

void PersonalCenterMyFavoriteViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout may run before viewDidLoad has built the views.
    if (!m_table)
        return;
    auto bounds = view()->bounds();
    double boxWidth = std::max(0.0, bounds.width() - 2 * kTabBoxMargin);
    m_headerView->setFrame(ui::Rect(kTabBoxMargin, kTabBoxMargin, boxWidth, kTabBoxHeight));
    // With a 375-point view the box is 355 wide and each tab is about 118.3. The last tab takes
    // what is left, 355 - 2 × 118.3, so the three tabs always fill the box exactly.
    double tabWidth = boxWidth / 3;
    m_commodityBtn->setFrame(ui::Rect(0, 0, tabWidth, kTabBoxHeight));
    m_limiteBtn->setFrame(ui::Rect(tabWidth, 0, tabWidth, kTabBoxHeight));
    m_grouponBtn->setFrame(ui::Rect(2 * tabWidth, 0, boxWidth - 2 * tabWidth, kTabBoxHeight));
    // The table starts 46 points down, just under the strip.
    double top = kTabBoxMargin + kTabBoxHeight;
    m_table->setFrame(ui::Rect(0, top, bounds.width(), std::max(0.0, bounds.height() - top)));
    // The failure view covers exactly the area of the list.
    m_failureView->setFrame(m_table->frame());
}

void PersonalCenterMyFavoriteViewController::clickCommodityBtn() { selectTab(m_commodityBtn, GoodsType); }

void PersonalCenterMyFavoriteViewController::clickLimiteBtn() { selectTab(m_limiteBtn, LimitBuyType); }

void PersonalCenterMyFavoriteViewController::clickGrouponBtn() { selectTab(m_grouponBtn, GrouponType); }

void PersonalCenterMyFavoriteViewController::selectTab(const std::shared_ptr<ui::Button>& tab, const std::string& type)
{
    // The chosen tab gets the orange background and its Selected title colour; the other two go
    // back to white.
    for (auto& each : { m_commodityBtn, m_limiteBtn, m_grouponBtn }) {
        each->setSelected(each == tab);
        each->setBackgroundColor(each == tab ? kTabSelected : ui::Color::whiteColor());
    }
    m_favSelected = type;
    // Tapping the tab that is already selected loads its list again.
    getFavDataFromServer();
}

void PersonalCenterMyFavoriteViewController::getFavDataFromServer()
{
    auto page = self();
    // The kind is copied so the callbacks know what was asked for, even after m_favSelected moves
    // on.
    auto type = m_favSelected;
    // Example: taps on limit-buy and then group-buy make generations 2 and 3. When the limit-buy
    // answer comes back tagged 2 while the counter is 3, both callbacks return early. Capturing
    // page as a shared_ptr keeps the controller alive until the answer arrives.
    auto generation = ++m_loadGeneration;
    getArrayFromServer(
        "rest/goodsModuleInfo", "getFavoritesByType", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() }, { "type", type } }, "result",
        [page, type, generation](RecordList records) {
            // An answer for a load that a later tab tap replaced is dropped.
            if (generation != page->m_loadGeneration)
                return;
            page->m_favDataArray.clear();
            for (auto& record : records)
                page->m_favDataArray.push_back(BaseModel::fromDictionary<Favorite>(record));
            // Rows and their kind change together, so didSelectRowAtIndexPath opens the kind the
            // rows were loaded for.
            page->m_favDataType = type;
            // A successful answer, even an empty one, hides any failure shown before.
            page->m_failureView->hideFailure();
            page->m_table->reloadData();
        },
        RequestFailure::said([page, type, generation](const RequestError& error) {
            // The later load that replaced this one says its own outcome.
            if (generation != page->m_loadGeneration)
                return;
            Common::showBottomToast(failureText(error));
            // The rows of another tab are not this tab's favourites: they go, and the failure stands in place of
            // the list. Only a tab's own rows stay when asking for them again failed.
            if (page->m_favDataType != type) {
                page->m_favDataArray.clear();
                page->m_favDataType = type;
                page->m_table->reloadData();
            }
            // With no rows to keep, the failure is said in place of the list: it is not an empty one.
            if (page->m_favDataArray.empty())
                page->m_failureView->showFailure("收藏未能加载", failureText(error));
        }));
}

int PersonalCenterMyFavoriteViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_favDataArray.size());
}

std::shared_ptr<ui::TableViewCell> PersonalCenterMyFavoriteViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyFavoriteTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMyFavoriteTableViewCell::ReuseIdentifier));
    // A dequeued cell that is missing or of another type is replaced with a new one.
    if (!cell)
        cell = PersonalCenterMyFavoriteTableViewCell::make();
    // An index outside the array leaves the cell as it was dequeued, without new data.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_favDataArray.size()))
        cell->loadCellData(*m_favDataArray[indexPath.row]);
    return cell;
}

double PersonalCenterMyFavoriteViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PersonalCenterMyFavoriteTableViewCell::Height;
}

void PersonalCenterMyFavoriteViewController::didSelectRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_favDataArray.size()))
        return;
    // A missing goods id becomes an empty string before the detail screen is made.
    auto id = m_favDataArray[indexPath.row]->goodsId().value_or("");
    auto& screens = Screens::shared();
    // The rows' own kind, not the tab selected since: a limit-buy favourite is goods too.
    auto detail = m_favDataType == GrouponType ? Screens::make(screens.grouponDetail, "grouponDetail", id)
                                               : Screens::make(screens.waresDetail, "waresDetail", id);
    // Screens::make can yield no screen, and then the tap does nothing.
    if (!detail)
        return;
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(detail), true);
}
