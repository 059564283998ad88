/*
 * Lists the resident's coupons by tab and page, and checks codes that are scanned or typed.
 * viewDidLoad builds the tab bar, table, hint label and result card, and marks tab "1" without
 * loading it. viewWillAppear then calls refreshList, which loads page 1. Tabs, pull-to-refresh and
 * load-more all go through getCouponsFromServer, which numbers each request so only the latest
 * answer changes m_couponDataArray. The add sheet leads to scanCode or typeCode, and both hand
 * their code to checkCoupon. That shows a toast or the result card, then reloads the list; tapping
 * a row calls querySupport, which shows where the coupon applies.
 */
#include "groupbuy/coupons/CouponViewController.h"

#include "app/BarCodeScanViewController.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "checkout/coupons/CouponTableViewCell.h"
#include "groupbuy/coupons/CouponSupportInfo.h"
#include "groupbuy/coupons/CouponVerifyViewController.h"
#include "platform/foundation/Utf8.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"

#include <algorithm>

namespace {

constexpr const char* kModule = "rest/goodsModuleInfo";
constexpr double kTabBarHeight = 36;
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kBorderGrey { ui::Color::rgb255(225, 225, 225) };
const ui::Color kTextDark { ui::Color::rgb255(57, 57, 57) };

// Absent optional strings read as empty, so callers can test and concatenate without checking
// presence.
std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

}

// Valid only once the page is owned by a shared_ptr, as shared_from_this requires; every caller
// runs after the page is built.
std::shared_ptr<CouponViewController> CouponViewController::self()
{
    return std::static_pointer_cast<CouponViewController>(shared_from_this());
}

void CouponViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("我的优惠券");
    setNavBarLeftItemAsBackArrow();
    // The "添加" title opens the add sheet through navBarRightItemClick.
    setNavBarRightItemTitle("添加", "", "");
    buildViews();
    // Only marks tab "1" as selected; the first load comes from viewWillAppear.
    showTab("1");
}

void CouponViewController::buildViews()
{
    // Every callback below holds the page weakly, so buttons, refresh controls and the card never
    // keep the page alive, and a late event after it is gone does nothing.
    std::weak_ptr<CouponViewController> weak = self();
    m_headerView = ui::make<ui::View>();
    m_headerView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_headerView, 0.5, 5, kBorderGrey);
    // Each pair is a type code sent to the server and the tab's title; m_tabs keeps this order,
    // which the layout uses to place tabs left to right.
    for (auto [state, title] : { std::pair { "1", "可使用" }, std::pair { "2", "已使用" }, std::pair { "3", "已过期" } }) {
        auto button = ui::Button::make();
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kTextDark, ui::Normal);
        button->setTitleColor(ui::Color::whiteColor(), ui::Selected);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        // The code is copied into a std::string so each lambda owns its own value.
        std::string code = state;
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, code](ui::Control&) {
            if (auto page = weak.lock())
                page->selectTab(code);
        });
        m_headerView->addSubview(button);
        m_tabs.emplace_back(code, button);
    }
    view()->addSubview(m_headerView);

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // The factory lets the table make a CouponTableViewCell when no reusable one is left.
    m_tableView->registerCell(CouponTableViewCell::Identifier, [] { return std::make_shared<CouponTableViewCell>(); });
    view()->addSubview(m_tableView);
    auto refresh = std::make_shared<ui::RefreshControl>();
    refresh->onRefresh = [weak] {
        if (auto page = weak.lock())
            page->refreshList();
    };
    m_tableView->setRefreshHeader(refresh);
    auto footer = std::make_shared<ui::LoadMoreFooter>();
    footer->onLoadMore = [weak] {
        if (auto page = weak.lock())
            page->loadMore();
    };
    m_tableView->setLoadMoreFooter(footer);

    m_markLabel = makeLabel(12, ui::Color::rgb255(150, 150, 150));
    m_markLabel->setText("下拉刷新优惠券");
    m_markLabel->setTextAlignment(ui::TextAlignment::Center);
    // Hidden until a drag towards the top; while hidden, the layout gives it no height.
    m_markLabel->setHidden(true);
    view()->addSubview(m_markLabel);

    // The check result: a card over the whole page; a tap anywhere hides it.
    m_popUpBgView = ui::Button::make();
    m_popUpBgView->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.3));
    m_popUpBgView->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickGetNewCoupon();
    });
    m_popUpView = ui::make<ui::View>();
    m_popUpView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_popUpView, 0.5, 5, kBorderGrey);
    m_couponLogo = ui::make<ui::ImageView>();
    m_couponLogo->setImage(ui::Image::named("DefaultImg"));
    // The icon and the logo are one image view under two names, so setting the icon's image
    // changes the logo on the card.
    m_popUpViewIcon = m_couponLogo;
    m_popUpViewTicketsTypeName = makeLabel(17, kOrange);
    m_popUpViewSellerName = makeLabel(14, kTextDark);
    m_popUpViewEndDate = makeLabel(13, kTextDark);
    m_popUpViewTicketAmount = makeLabel(20, kOrange);
    m_popUpButton = ui::Button::make();
    m_popUpButton->setTitle("确定", ui::Normal);
    m_popUpButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_popUpButton->setBackgroundColor(kOrange);
    m_popUpButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickGetNewCoupon();
    });
    // The card's children are added in a fixed list; their frames come later, from
    // viewWillLayoutSubviews.
    for (auto& each : std::initializer_list<std::shared_ptr<ui::View>> { m_couponLogo, m_popUpViewTicketsTypeName,
             m_popUpViewSellerName, m_popUpViewEndDate, m_popUpViewTicketAmount, m_popUpButton })
        m_popUpView->addSubview(each);
    m_popUpBgView->addSubview(m_popUpView);
    m_popUpBgView->setCancelAction([weak] {
        if (auto page = weak.lock())
            page->clickGetNewCoupon();
    });
    // The card starts hidden; showPopUp shows it.
    m_popUpBgView->setHidden(true);
    view()->addSubview(m_popUpBgView);
}

void CouponViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Reloads page 1 each time the page appears, including the return from the scan or verify
    // page.
    refreshList();
}

void CouponViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before buildViews; until the table exists there is nothing to place.
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    double width = bounds.width();
    m_headerView->setFrame(ui::Rect(15, 8, width - 30, kTabBarHeight));
    // With a 375-point width the bar is 345 wide, so each of the three tabs is 115 wide, at x 0,
    // 115 and 230.
    double tabWidth = (width - 30) / static_cast<double>(m_tabs.size());
    for (size_t i = 0; i < m_tabs.size(); ++i)
        m_tabs[i].second->setFrame(ui::Rect(tabWidth * static_cast<double>(i), 0, tabWidth, kTabBarHeight));
    // The bar starts 8 points down, is 36 high and has 8 points below it, so the list starts at
    // 52.
    double top = 8 + kTabBarHeight + 8;
    double mark = m_markLabel->isHidden() ? 0 : 20;
    m_markLabel->setFrame(ui::Rect(0, top, width, mark));
    // A shown hint takes 20 points and pushes the table down by that much; the height never goes
    // below 0.
    m_tableView->setFrame(ui::Rect(0, top + mark, width, std::max(0.0, bounds.height() - top - mark)));
    m_popUpBgView->setFrame(bounds);
    // The card is at most 300 wide and keeps 20 points on each side; on a 320-point screen it is
    // 280 wide, at x 20.
    double cardWidth = std::min(300.0, width - 40);
    m_popUpView->setFrame(ui::Rect((width - cardWidth) / 2, 120, cardWidth, 200));
    m_couponLogo->setFrame(ui::Rect(15, 15, 50, 50));
    m_couponLogo->setCornerRadius(25);
    m_popUpViewTicketsTypeName->setFrame(ui::Rect(80, 15, cardWidth - 95, 24));
    m_popUpViewSellerName->setFrame(ui::Rect(80, 42, cardWidth - 95, 20));
    m_popUpViewTicketAmount->setFrame(ui::Rect(15, 80, cardWidth - 30, 28));
    m_popUpViewEndDate->setFrame(ui::Rect(15, 112, cardWidth - 30, 20));
    m_popUpButton->setFrame(ui::Rect(15, 148, cardWidth - 30, 36));
}

void CouponViewController::navBarLeftItemBackBtnClick()
{
    // The default back step is kept unless setLeftBtnBackToRoot(true) was called.
    if (!m_leftBtnBackToRoot) {
        BaseViewController::navBarLeftItemBackBtnClick();
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popToRootViewController(true);
}

std::shared_ptr<ui::Button> CouponViewController::tabButton(const std::string& state) const
{
    for (auto& [code, button] : m_tabs) {
        if (code == state)
            return button;
    }
    // An unknown type code finds no tab; selectTab relies on this to ignore it.
    return nullptr;
}

void CouponViewController::showTab(const std::string& state)
{
    // Only the tab whose code matches ends up selected and orange; all others turn white.
    for (auto& [code, button] : m_tabs) {
        button->setSelected(code == state);
        button->setBackgroundColor(code == state ? kOrange : ui::Color::whiteColor());
    }
    // This only records which tab is shown; it does not mean the coupons held belong to it, which
    // m_couponsState tracks.
    m_couponUseState = state;
}

void CouponViewController::selectTab(const std::string& state)
{
    if (!tabButton(state))
        return;
    showTab(state);
    // A new tab always starts again from page 1, so its first answer replaces the list.
    m_pageNum = 1;
    getCouponsFromServer();
}

void CouponViewController::refreshList()
{
    m_pageNum = 1;
    getCouponsFromServer();
}

void CouponViewController::loadMore()
{
    // A full set of pages means more may follow: 20 coupons on page 2 asks for page 3, while 17
    // only stops the footer spinner.
    if (static_cast<int64_t>(m_couponDataArray.size()) == m_pageNum * PageSize) {
        ++m_pageNum;
        getCouponsFromServer();
        return;
    }
    m_tableView->loadMoreFooter()->endLoading();
}

void CouponViewController::getCouponsFromServer()
{
    // The number is taken before the sign-in check, so even a signed-out call makes any answer
    // still on its way stale.
    auto number = ++m_loadNumber;
    auto userId = LoginConfig::Instance().userID();
    // Signed out, the list is emptied and nothing is requested.
    if (userId.empty()) {
        m_couponDataArray.clear();
        endRefreshing();
        m_tableView->reloadData();
        return;
    }
    auto page = self();
    // The page number is captured by value, so a later refresh or load-more cannot change what
    // this answer counts as.
    auto pageNum = m_pageNum;
    getArrayFromServer(
        kModule, "checkCouponsListForUser", std::string("GET"),
        Parameters { { "type", m_couponUseState }, { "userId", userId }, { "pageNum", std::to_string(pageNum) },
            { "perSize", std::to_string(PageSize) } },
        "result",
        [page, number, pageNum, state = m_couponUseState](RecordList records) {
            // The answer to a load that a newer one replaced (another tab, another page 1) is dropped.
            if (number != page->m_loadNumber)
                return;
            // Page 1 replaces the list and later pages append to it; the held coupons are then
            // marked as belonging to the tab that was asked.
            if (pageNum == 1)
                page->m_couponDataArray.clear();
            page->m_couponsState = state;
            for (auto& record : records)
                page->m_couponDataArray.push_back(BaseModel::fromDictionary<Coupon>(record));
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
            if (page->m_couponDataArray.empty())
                Common::showBottomToast("暂无数据");
            page->endRefreshing();
            // A short page ends load-more: on page 2, 13 coupons in all is under 20, so there is
            // no more data.
            page->m_tableView->loadMoreFooter()->setNoMoreData(
                static_cast<int64_t>(page->m_couponDataArray.size()) < pageNum * PageSize);
        },
        RequestFailure::said([page, number, pageNum, state = m_couponUseState](const RequestError& error) {
            if (number != page->m_loadNumber)
                return;
            // A page that did not come is neither an empty list nor its end: the coupons of its tab stay, the
            // page number goes back to the last page shown, and the list says the failure with a way to ask
            // again. Another tab's coupons are not this tab's: they go, and the failure stands alone.
            if (pageNum == 1 && page->m_couponsState != state) {
                // Forgetting the tab as well keeps a later page-1 failure of any tab from treating
                // an empty list as its own.
                page->m_couponDataArray.clear();
                page->m_couponsState.reset();
                page->m_tableView->reloadData();
            }
            page->endRefreshing();
            // Receives both the failed page number and the current one, plus refreshList and
            // loadMore as the ways to ask again.
            showPageLoadFailure(*page->m_tableView, failureText(error), page, pageNum, page->m_pageNum,
                &CouponViewController::refreshList, &CouponViewController::loadMore);
        }));
}

void CouponViewController::endRefreshing()
{
    if (auto header = m_tableView->refreshHeader())
        header->endRefreshing();
    if (auto footer = m_tableView->loadMoreFooter())
        footer->endLoading();
}

void CouponViewController::navBarRightItemClick()
{
    // A sheet with a cancel button and two actions: scanning and typing a code.
    auto sheet = std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "",
        std::vector<std::string> { "扫描二维码", "输入验证码" });
    std::weak_ptr<CouponViewController> weak = self();
    // The sheet is held weakly in its own callback, so onClick does not keep the sheet alive.
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    sheet->onClick = [weak, weakSheet](int index) {
        auto page = weak.lock();
        auto shown = weakSheet.lock();
        if (!page || !shown)
            return;
        // Indexes are counted from the first non-cancel button, so cancel and any other index do
        // nothing.
        auto first = shown->firstOtherButtonIndex();
        if (index == first)
            page->scanCode();
        else if (index == first + 1)
            page->typeCode();
    };
    sheet->showInView(view());
}

void CouponViewController::scanCode()
{
    auto scanner = std::make_shared<BarCodeScanViewController>();
    std::weak_ptr<CouponViewController> weak = self();
    scanner->setScanCode([weak](const std::string& code) {
        // A scanned address is a code like any other: it is checked, never opened.
        if (auto page = weak.lock())
            page->checkCoupon(code);
    });
    // push does nothing when there is no navigation controller.
    push(scanner);
}

void CouponViewController::typeCode()
{
    auto verify = std::make_shared<CouponVerifyViewController>();
    std::weak_ptr<CouponViewController> weak = self();
    verify->setCouponCode([weak](const std::string& code) {
        if (auto page = weak.lock())
            page->checkCoupon(code);
    });
    push(verify);
}

void CouponViewController::checkCoupon(const std::string& code)
{
    // The previous check's answer is forgotten before anything else, so a failed or refused check
    // leaves no old coupon behind.
    m_couponCode = code;
    m_checkCouponData.reset();
    auto userId = LoginConfig::Instance().userID();
    if (userId.empty()) {
        // A signed-out user is sent to log in; the code is not checked.
        isGoToLogin();
        return;
    }
    // A code that is not valid UTF-8 text is refused here and never sent.
    if (!foundation::isValidUtf8(code)) {
        Common::showBottomToast(InvalidCouponText);
        return;
    }
    auto page = self();
    // A code containing '@', such as "X@Y", is a gift pack, which changes how results "1" and "2"
    // are read.
    bool giftPack = code.find('@') != std::string::npos;
    getArrayFromServer(
        kModule, "checkCouponsForUser", std::string("GET"),
        Parameters { { "couponsCode", code }, { "userId", userId } }, "list",
        [page, giftPack](RecordList records) {
            if (!records.empty())
                page->m_checkCouponData = BaseModel::fromDictionary<Coupon>(records.back());
            auto& checked = page->m_checkCouponData;
            // A check that names no result accepted nothing either.
            if (!checked || text(checked->result()).empty() || text(checked->result()) == "0") {
                Common::showBottomToast(InvalidCouponText);
                return;
            }
            auto result = text(checked->result());
            // For a gift pack, "1" means it was redeemed and the list reloads to show it, and "2"
            // means it was already redeemed. Any other result, and every plain coupon, gets the
            // result card.
            if (giftPack && result == "1") {
                Common::showBottomToast("礼包兑换成功");
                page->refreshList();
            } else if (giftPack && result == "2") {
                Common::showBottomToast("礼包已被兑换");
            } else {
                page->showPopUp(*checked);
                page->refreshList();
            }
        },
        RequestFailure::toast());
}

void CouponViewController::showPopUp(const Coupon& coupon)
{
    auto kind = coupon.ticketsTypeName();
    // An empty type name leaves the label as it was.
    if (!kind.empty())
        m_popUpViewTicketsTypeName->setText(kind);
    m_popUpViewIcon->setImage(ui::Image::named("DefaultImg"));
    m_popUpViewSellerName->setText(text(coupon.cpNo()));
    // Keeps only the first ten characters of the end date; a shorter value is shown whole, and an
    // absent one leaves only the prefix.
    m_popUpViewEndDate->setText("有效期至:" + text(coupon.endDate()).substr(0, 10));
    m_popUpViewTicketAmount->setText("￥" + text(coupon.preferentialPrice()));
    m_popUpBgView->setHidden(false);
    // The card is raised above every other view so it covers the whole page.
    view()->bringSubviewToFront(m_popUpBgView.get());
}

// Used by the backdrop, its cancel action and the "确定" button alike; it only hides the card.
void CouponViewController::clickGetNewCoupon() { m_popUpBgView->setHidden(true); }

// False before buildViews has made the backdrop.
bool CouponViewController::popUpShown() const { return m_popUpBgView && !m_popUpBgView->isHidden(); }

void CouponViewController::querySupport(const Coupon& coupon)
{
    // The previous answer is cleared first, so a failed query leaves no old info behind.
    m_couponSupportInfo.reset();
    auto cpNo = text(coupon.cpNo());
    // A coupon without a cpNo is refused without asking the server.
    if (cpNo.empty()) {
        Common::showBottomToast(BadCouponInfoText);
        return;
    }
    auto page = self();
    getArrayFromServer(
        kModule, "getCouponsSupport", std::string("GET"), Parameters { { "cpNo", cpNo } }, "list",
        [page](RecordList records) {
            if (records.empty()) {
                Common::showBottomToast(BadCouponInfoText);
                return;
            }
            // The last record of the list is the one shown; its empty categories are left out of
            // the alert text, and "无" is shown when none remain.
            page->m_couponSupportInfo = BaseModel::fromDictionary<CouponSupportInfo>(records.back());
            auto alert = std::make_shared<ui::AlertView>("支持分类详情", page->m_couponSupportInfo->detailText(),
                std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string>());
            alert->show();
        },
        RequestFailure::toast());
}

void CouponViewController::push(std::shared_ptr<ui::ViewController> page)
{
    // Without a navigation controller or a page, nothing happens.
    if (auto* navigation = navigationController(); navigation && page)
        navigation->pushViewController(std::move(page), true);
}

int CouponViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_couponDataArray.size());
}

std::shared_ptr<ui::TableViewCell> CouponViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A cell of another type or none at all is replaced by a new CouponTableViewCell.
    auto cell = std::dynamic_pointer_cast<CouponTableViewCell>(
        table.dequeueReusableCellWithIdentifier(CouponTableViewCell::Identifier));
    if (!cell)
        cell = std::make_shared<CouponTableViewCell>();
    // A row outside the list gets a cell without data.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_couponDataArray.size()))
        cell->loadCellData(*m_couponDataArray[static_cast<size_t>(indexPath.row)], false);
    return cell;
}

double CouponViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Every row has the same fixed height.
    return CouponTableViewCell::Height;
}

void CouponViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Rows outside the list are ignored; a valid row asks the server where its coupon can be used.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_couponDataArray.size()))
        querySupport(*m_couponDataArray[static_cast<size_t>(indexPath.row)]);
}

void CouponViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView)
{
    // The offset at the start of a drag is what scrollViewDidEndDragging compares against.
    m_dragStartY = scrollView.contentOffset().y;
}

void CouponViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool)
{
    // Dragged back towards the top: the hint shows.
    bool towardsTop = scrollView.contentOffset().y < m_dragStartY;
    // When the hint is already in the wanted state, nothing changes and no new layout is asked
    // for.
    if (m_markLabel->isHidden() == !towardsTop)
        return;
    m_markLabel->setHidden(!towardsTop);
    // A new layout moves the table down or up by the hint's 20 points.
    view()->setNeedsLayout();
}
