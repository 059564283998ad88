/*
 * The cart page's behaviour: viewDidLoad builds the list, the all-check row, the footer strip and
 * the failure view, and viewDidLayoutSubviews stacks them from the bottom up. Each viewWillAppear
 * runs initCartView, which takes the shared bottom bar back and calls downLoadCartInfoFromServer.
 * Lines come from the local table (type 0 goods, type 1 services) into takeCartLines.
 * takeCartLines merges them with the shown lines through keepingShownOrder, groups goods with
 * sectionsBySeller and recounts ticks. A server fill ends in takeServerCart or cartNotRenewed, and
 * both finish in showCartLines; m_cartUnconfirmed and m_loadFailure carry the last fill's outcome
 * to the next call.
 */
#include "checkout/cart/ShoppingCartViewController.h"

#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "checkout/CheckoutReplies.h"
#include "checkout/cart/RecommendGoods.h"
#include "checkout/cart/ShoppingCartCheckBox.h"
#include "checkout/cart/ShoppingCartCollectionViewCell.h"
#include "checkout/cart/ShoppingCartServiceTableViewCell.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

// Module path used by both requests: the cart read and the seller's goods for the strip.
constexpr const char* kGoodsModule = "rest/goodsModuleInfo";
// Height of the all-check row, which sits between the table's bottom and the bar's top.
constexpr double kAllCheckHeight = 44;
// Holds the 130-point strip, a 4-point gap and the 36-point button placed at y 134, so 134 + 36 =
// 170.
constexpr double kFooterHeight = 170;

// Makes a new view on each call, so every separator is its own instance; its 0.5-point height is
// set in viewDidLayoutSubviews.
std::shared_ptr<ui::View> hairline()
{
    auto line = ui::make<ui::View>();
    line->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    return line;
}

}

ShoppingCartViewController::ShoppingCartViewController() = default;

ShoppingCartViewController::~ShoppingCartViewController() = default;

// Downcasts shared_from_this, so the page must already be owned by a shared_ptr; before that,
// shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<ShoppingCartViewController> ShoppingCartViewController::self()
{
    return std::static_pointer_cast<ShoppingCartViewController>(shared_from_this());
}

void ShoppingCartViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Only a tab page (from-type other than 1) keeps the bottom bar when it pushes another page.
    if (!isPushedPage())
        setHidesBottomBarWhenPushed(false);
    initNavBar();

    auto root = view();
    // Control actions capture a weak pointer because the page owns these views, and a strong
    // capture would keep page and views alive through each other.
    std::weak_ptr<ShoppingCartViewController> weak = self();

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_topLine = hairline();

    m_allCheckBoxView = ui::make<ui::View>();
    m_allCheckBoxView->setBackgroundColor(ui::Color::whiteColor());
    m_allCheckBox = ShoppingCartCheckBox::make();
    m_allCheckBox->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->allCheckBtnClickHandler();
    });
    m_allCheckLabel = ui::make<ui::Label>();
    m_allCheckLabel->setText("全选");
    m_allCheckLabel->setFont(ui::Font::systemFont(14));
    m_allCheckLabel->setTextColor(ui::Color::rgb255(87, 87, 87));
    m_allCheckBoxView->addSubview(m_allCheckBox);
    m_allCheckBoxView->addSubview(m_allCheckLabel);
    m_bottomLine = hairline();
    m_cartBottomView = ui::make<ui::View>();
    m_bottomLine2 = hairline();

    // The footer: the first seller's other goods in a strip, and a way to the mall.
    double width = ui::Window::screenSize().width;
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    layout->setItemSize(ui::Size { 100, 130 });
    layout->setMinimumLineSpacing(5);
    m_collectionView = ui::make<ui::CollectionView>(ui::Rect(0, 0, width, 130), layout);
    m_collectionView->setBackgroundColor(ui::Color::whiteColor());
    m_collectionView->registerCell(
        ShoppingCartCollectionViewCell::Identifier, [] { return std::make_shared<ShoppingCartCollectionViewCell>(); });
    // The strip's source and delegate are the page itself, handed over as weak pointers.
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self()));
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self()));
    m_recommendGoodsBtn = ui::Button::make(ui::Rect(0, 134, width, 36));
    m_recommendGoodsBtn->setTitle("去商城逛逛");
    m_recommendGoodsBtn->setTitleColor(ui::Color::rgb255(246, 131, 29));
    m_recommendGoodsBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    m_recommendGoodsBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->recommendGoodsBtnClickHandler();
    });
    m_tableFooter->addSubview(m_collectionView);
    m_tableFooter->addSubview(m_recommendGoodsBtn);

    // Shown in place of the list when a fill failed and the page has no line at all.
    m_failureView = ui::make<ui::LoadFailureView>();
    m_failureView->setHidden(true);
    m_failureView->onRetry = [weak] {
        if (auto page = weak.lock())
            page->downLoadCartInfoFromServer();
    };

    // Added in this order, so the failure view, added last, lies over the table in the area they
    // share.
    for (auto& part : std::vector<std::shared_ptr<ui::View>> {
             m_tableView, m_topLine, m_allCheckBoxView, m_bottomLine, m_cartBottomView, m_bottomLine2, m_failureView })
        root->addSubview(part);

    // Must follow the creation of m_tableView, because it registers cells on it and makes the page
    // its source.
    initBasicDataInfo();
    // State is reset before initCartBottomView, whose updateCarBarDispInfo reads the edit flag and
    // the goods list.
    m_isEditting = false;
    m_selectedCount = 0;
    m_totalValCents = 0;
    initCartBottomView();

    ui::EndEditingTapGestureRecognizer::addTo(*root);
}

void ShoppingCartViewController::initNavBar()
{
    setTitle("购物车");
    // The item is 60 wide and starts 60 points from the screen's right edge.
    m_navRightItem = ui::make<ui::View>(ui::Rect(ui::Window::screenSize().width - 60, 7, 60, 30));
    m_navRightItem->setBackgroundColor(ui::Color::clear());
    m_rightBarTitle = ui::Button::make(ui::Rect(0, 0, 60, 30));
    // The normal and selected states get their own titles; viewWillDisappear clears the selected
    // state, so the button shows the first title again.
    m_rightBarTitle->setTitle("编辑");
    m_rightBarTitle->setTitle("完成", ui::Selected);
    m_rightBarTitle->setTitleColor(ui::Color::rgb255(87, 87, 87));
    m_rightBarTitle->setTitleColor(ui::Color::rgb255(87, 87, 87), ui::Selected);
    std::weak_ptr<ShoppingCartViewController> weak = self();
    m_rightBarTitle->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->rightBarButtonItemClickHandler();
    });
    m_navRightItem->addSubview(m_rightBarTitle);
    setNavBarItemRightView(m_navRightItem);
    if (isPushedPage())
        setNavBarLeftItemAsBackArrow();
}

// Empties every list, then registers each row type under its Identifier so rows can be made by
// that name.
void ShoppingCartViewController::initBasicDataInfo()
{
    m_cartWaresArray.clear();
    m_cartServiceArray.clear();
    m_cartGoodsArray.clear();
    m_selectedCountInSection.clear();
    m_recommendGoodsArray.clear();
    m_tableView->registerCell(
        ShoppingCartTableViewCell::Identifier, [] { return std::make_shared<ShoppingCartTableViewCell>(); });
    m_tableView->registerCell(ShoppingCartServiceTableViewCell::Identifier,
        [] { return std::make_shared<ShoppingCartServiceTableViewCell>(); });
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self()));
}

void ShoppingCartViewController::initCartBottomView()
{
    // The one bar is shared with the goods pages: whichever page appears last holds it, so the cart takes it
    // back each time it comes on screen.
    m_carBar = CartBottomBar::instanceCartBottomBar();
    // Detaches the bar from whichever page held it last before it is placed here.
    m_carBar->removeFromSuperview();
    m_carBar->setFrame(m_cartBottomView->bounds());
    m_cartBottomView->addSubview(m_carBar);
    m_carBar->setCartBottomType(0);
    m_carBar->rightBtn()->setTitle("立即结算");
    std::weak_ptr<ShoppingCartViewController> weak = self();
    m_carBar->setRightBtnClickBlock([weak] {
        if (auto page = weak.lock())
            page->rightBtnClickHandler();
    });
    // An empty block replaces whatever left action the previous holder set.
    m_carBar->setLeftBtnClickBlock({});
    // The bar's count changes become the tab badge; setTabBadge shows no text for zero.
    m_carBar->setTotalCountChangeBlock([weak](int64_t count) {
        if (auto page = weak.lock())
            page->setTabBadge(count);
    });
    // Writes the cart's own title and total over what the previous holder showed.
    updateCarBarDispInfo();
}

void ShoppingCartViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    auto bounds = view()->bounds();
    double width = bounds.width();
    // The layout is stacked upward from the bottom, and std::max keeps a short view from giving
    // negative tops. With a 600-high view and a 50-high bar: barTop 550, checkTop 506, and the
    // table spans 0 to 506.
    double barTop = std::max(0.0, bounds.height() - CartBottomBar::height);
    double checkTop = std::max(0.0, barTop - kAllCheckHeight);
    m_tableView->setFrame(ui::Rect(0, 0, width, checkTop));
    m_topLine->setFrame(ui::Rect(0, checkTop, width, 0.5));
    m_allCheckBoxView->setFrame(ui::Rect(0, checkTop, width, kAllCheckHeight));
    m_allCheckBox->setFrame(ui::Rect(0, 2, 40, 40));
    m_allCheckLabel->setFrame(ui::Rect(40, 0, 80, kAllCheckHeight));
    m_bottomLine->setFrame(ui::Rect(0, barTop - 0.5, width, 0.5));
    m_cartBottomView->setFrame(ui::Rect(0, barTop, width, CartBottomBar::height));
    m_bottomLine2->setFrame(ui::Rect(0, bounds.height() - 0.5, width, 0.5));
    // Resized only while the bar is still in this page's container; another page may have taken
    // it.
    if (m_carBar && m_carBar->superview() == m_cartBottomView)
        m_carBar->setFrame(m_cartBottomView->bounds());
    // Covers the table's area only, not the all-check row or the bar.
    m_failureView->setFrame(ui::Rect(0, 0, width, checkTop));
}

void ShoppingCartViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    initCartView();
}

void ShoppingCartViewController::initCartView()
{
    if (!isPushedPage()) {
        if (auto* tabs = tabBarController())
            tabs->setTabBarHidden(false);
    }
    // The bar is taken back only when another page holds it.
    if (m_carBar && m_carBar->superview() != m_cartBottomView)
        initCartBottomView();
    downLoadCartInfoFromServer();
    // Redraws at once with what the page holds while any server request is still pending.
    m_tableView->reloadData();
}

void ShoppingCartViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // Leaving the page ends edit mode, so it comes back in settle mode.
    m_rightBarTitle->setSelected(false);
    m_isEditting = false;
}

void ShoppingCartViewController::downLoadCartInfoFromServer()
{
    // Back on screen after the local cart changed elsewhere: its lines as they are now.
    if (m_cartChanges.take() && !m_cartWaresArray.empty()) {
        auto& database = DBOperation::Instance();
        takeCartLines(
            database.getAllWaresOrServiceDataInCartByType(0), database.getAllWaresOrServiceDataInCartByType(1));
        updateCarBarDispInfo();
    }
    // Lines shown and the last fill confirmed: the page redraws from memory and sends no cart
    // request. Example: three lines shown after a failed fill leave m_cartUnconfirmed true, so
    // this branch is skipped and a new fill is sent.
    if (!m_cartWaresArray.empty() && !m_cartUnconfirmed) {
        updateCarBarDispInfo();
        getRecommendGoodsDataFromServer();
        m_tableView->reloadData();
        return;
    }
    // Only an empty page shows local lines first; with lines already shown, the server's reply
    // replaces them.
    if (lineCount() == 0) {
        // While the server's cart is on its way: the lines the phone holds, or no total at all.
        auto& database = DBOperation::Instance();
        takeCartLines(
            database.getAllWaresOrServiceDataInCartByType(0), database.getAllWaresOrServiceDataInCartByType(1));
        bool shown = lineCount() > 0;
        m_allCheckBoxView->setHidden(!shown);
        m_cartBottomView->setHidden(!shown);
        m_navRightItem->setHidden(!shown);
        updateCarBarDispInfo();
        m_tableView->reloadData();
    }
    // The requests capture a strong pointer, so the page stays alive until each reply or failure
    // is handled.
    auto page = self();
    // Removals of ordered lines the server has not taken yet go first, so that the cart read back lacks them.
    sendKeptCartRemovals([page] {
        // The ticket is taken after the kept removals are done and before the read is sent, and it
        // travels with the reply into withoutRemovedLines.
        auto ticket = cartFillTicket();
        page->getOrignStringFromServer(
            kGoodsModule, "getShoppingsDetail", std::string("GET"), { { "userId", LoginConfig::Instance().userID() } },
            [](const std::string& reply) { return CheckoutReplies::cartLines(reply); },
            [page, ticket](
                ShopCartModel::List lines) { page->takeServerCart(withoutRemovedLines(std::move(lines), ticket)); },
            // No reply, or one that is not a cart, leaves the local lines as they are.
            RequestFailure::said([page](const RequestError& error) { page->cartNotRenewed(failureText(error)); }));
    });
}

void ShoppingCartViewController::takeServerCart(const ShopCartModel::List& lines)
{
    auto& database = DBOperation::Instance();
    // When the table refuses the server's lines, those lines still go to cartNotRenewed, which
    // shows them if the table has none.
    if (!database.replaceCartDataFromServer(lines)) {
        // The resident hears why the local lines were not renewed.
        auto problem = database.storageProblem();
        cartNotRenewed(problem ? *problem + "，购物车未能从服务器更新" : "购物车数据有误，请稍后重试", lines);
        return;
    }
    // Success clears both failure marks, then re-reads the table, so the page shows what the table
    // keeps rather than the reply as received.
    m_cartUnconfirmed = false;
    m_loadFailure.reset();
    takeCartLines(database.getAllWaresOrServiceDataInCartByType(0), database.getAllWaresOrServiceDataInCartByType(1));
    showCartLines();
}

void ShoppingCartViewController::cartNotRenewed(const std::string& message, const ShopCartModel::List& read)
{
    Common::showBottomToast(message);
    foundation::Log::warning("更新购物车失败");
    // Marks the shown lines as unconfirmed, so the next downLoadCartInfoFromServer asks the server
    // again even with lines on screen.
    m_cartUnconfirmed = true;
    auto& database = DBOperation::Instance();
    auto wares = database.getAllWaresOrServiceDataInCartByType(0);
    auto services = database.getAllWaresOrServiceDataInCartByType(1);
    if (wares.empty() && services.empty()) {
        // The local table keeps nothing: the server's lines of this project, as the table would list them (the
        // last kept first).
        auto project = foundation::UserDefaults::standard().string("projectId");
        // Walks the read lines backwards, skipping null entries and lines of other projects;
        // services stay empty in this case.
        for (auto at = read.rbegin(); at != read.rend(); ++at) {
            if (*at && (*at)->projectId() == project)
                wares.push_back(*at);
        }
    }
    takeCartLines(wares, services);
    // The message is kept only when nothing can be shown; getRecommendGoodsDataFromServer then
    // shows it in the failure view instead of an empty cart.
    m_loadFailure = lineCount() == 0 ? std::optional<std::string>(message) : std::nullopt;
    showCartLines();
}

void ShoppingCartViewController::showCartLines()
{
    // The total goes first; getRecommendGoodsDataFromServer then sets what is visible, and the
    // reload draws the rows.
    updateCarBarDispInfo();
    getRecommendGoodsDataFromServer();
    m_tableView->reloadData();
}

ShoppingCartViewController::Sections ShoppingCartViewController::sectionsBySeller(const ShopCartModel::List& lines)
{
    Sections sections;
    std::map<std::optional<std::string>, size_t> sectionOfSeller;
    for (auto& line : lines) {
        // try_emplace adds only on a seller's first line, with the next free section index.
        auto [at, added] = sectionOfSeller.try_emplace(line->sellerId(), sections.size());
        if (added)
            sections.emplace_back();
        sections[at->second].push_back(line);
    }
    return sections;
}

void ShoppingCartViewController::updateCartWaresAndServiceArray()
{
    auto& database = DBOperation::Instance();
    m_cartWaresArray = database.getAllWaresOrServiceDataInCartByType(0);
    m_cartGoodsArray = sectionsBySeller(m_cartWaresArray);
    // Unlike takeCartLines, this replaces the lists wholesale and counts every section as "0"
    // whatever the lines' flags; m_selectedCount and the all-check box are left as they were.
    m_selectedCountInSection.assign(m_cartGoodsArray.size(), "0");

    m_cartServiceArray = database.getAllWaresOrServiceDataInCartByType(1);
    if (!m_cartServiceArray.empty()) {
        m_cartGoodsArray.push_back(m_cartServiceArray);
        m_selectedCountInSection.emplace_back("0");
    }
}

namespace {

bool sameLine(const ShopCartModel& a, const ShopCartModel& b)
{
    // A line's identity is its type, ware id and style; a changed quantity or price still matches.
    return a.type() == b.type() && a.wsId() == b.wsId() && a.waresStyle() == b.waresStyle();
}

// The fresh lines, those not shown before first (in their own order), then those shown before in the order shown,
// each keeping its tick.
ShopCartModel::List keepingShownOrder(const ShopCartModel::List& shown, const ShopCartModel::List& fresh)
{
    // stayed marks fresh entries already paired; each shown line takes the first unpaired match,
    // so duplicates pair in order. Example: shown [A, B] and fresh [C, B', A'] give [C, A', B'],
    // with A' and B' keeping the ticks of A and B.
    std::vector<bool> stayed(fresh.size(), false);
    ShopCartModel::List kept;
    for (auto& old : shown) {
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (stayed[i] || !fresh[i] || !sameLine(*old, *fresh[i]))
                continue;
            stayed[i] = true;
            fresh[i]->setIsSelected(old->isSelected());
            kept.push_back(fresh[i]);
            break;
        }
    }
    ShopCartModel::List lines;
    for (size_t i = 0; i < fresh.size(); ++i) {
        // Null fresh entries are dropped here as well as in the matching loop.
        if (!stayed[i] && fresh[i])
            lines.push_back(fresh[i]);
    }
    lines.insert(lines.end(), kept.begin(), kept.end());
    return lines;
}

}

void ShoppingCartViewController::takeCartLines(const ShopCartModel::List& wares, const ShopCartModel::List& services)
{
    m_cartWaresArray = keepingShownOrder(m_cartWaresArray, wares);
    m_cartServiceArray = keepingShownOrder(m_cartServiceArray, services);
    m_cartGoodsArray = sectionsBySeller(m_cartWaresArray);
    if (!m_cartServiceArray.empty())
        m_cartGoodsArray.push_back(m_cartServiceArray);
    // The per-section counts are rebuilt as decimal text from each line's flag, alongside the
    // overall count.
    m_selectedCountInSection.clear();
    m_selectedCount = 0;
    for (auto& section : m_cartGoodsArray) {
        auto ticked = std::count_if(section.begin(), section.end(), [](auto& line) { return line->isSelected(); });
        m_selectedCountInSection.push_back(std::to_string(ticked));
        m_selectedCount += ticked;
    }
    // The all-check box is ticked only when there is at least one line and every line is ticked;
    // an empty cart leaves it clear.
    m_allCheckBox->setSelected(lineCount() > 0 && m_selectedCount == lineCount());
    // Runs on the goods in their new order, after ticks and order are settled.
    ShopCartModel::resetSpecialOfferUseRight(m_cartWaresArray);
}

void ShoppingCartViewController::updateCarBarDispInfo()
{
    if (!m_carBar)
        return;
    // Edit mode shows the ticked count and leaves m_totalValCents at its last value.
    if (m_isEditting) {
        m_carBar->rightBtn()->setTitle("删除");
        m_carBar->leftLabel()->setText("已选" + std::to_string(m_selectedCount) + "件");
        return;
    }
    ShopCartModel::List ticked;
    // Only ticked goods are summed; service lines are never part of the total.
    std::copy_if(m_cartWaresArray.begin(), m_cartWaresArray.end(), std::back_inserter(ticked),
        [](const std::shared_ptr<ShopCartModel>& line) { return line->isSelected(); });
    m_totalValCents = ShopCartModel::calculationPriceCents(ticked);
    m_carBar->rightBtn()->setTitle("立即结算");
    m_carBar->leftLabel()->setText("合计:￥" + ShopCartModel::priceText(m_totalValCents));
}

void ShoppingCartViewController::getRecommendGoodsDataFromServer()
{
    // No sections: the strip and footer are removed and the controls hidden. The failure view or a
    // toast follows, depending on m_loadFailure.
    if (m_cartGoodsArray.empty()) {
        m_recommendGoodsArray.clear();
        m_collectionView->reloadData();
        m_allCheckBoxView->setHidden(true);
        m_cartBottomView->setHidden(true);
        m_navRightItem->setHidden(true);
        m_tableView->setTableFooterView(nullptr);
        // A cart that could not be read is not an empty one.
        if (m_loadFailure) {
            m_failureView->showFailure("购物车未能加载", *m_loadFailure);
        } else {
            m_failureView->hideFailure();
            Common::showBottomToast("赶紧添加商品进购物车吧!");
        }
        return;
    }
    m_failureView->hideFailure();
    m_allCheckBoxView->setHidden(false);
    m_cartBottomView->setHidden(false);
    m_navRightItem->setHidden(false);
    // The first section is the first seller's goods, or the services section when there are no
    // goods.
    auto& first = m_cartGoodsArray.front();
    if (first.empty())
        return;
    auto page = self();
    getArrayFromServer(
        kGoodsModule, "getGoodsBySeller", std::string("GET"),
        { { "sellerId", first.front()->sellerId().value_or("") } }, "result",
        [page](RecordList records) {
            // An empty reply keeps the previous strip and footer unchanged.
            if (records.empty())
                return;
            page->m_recommendGoodsArray.clear();
            for (auto& record : records)
                page->m_recommendGoodsArray.push_back(BaseModel::fromDictionary<RecommendGoods>(record));
            page->m_collectionView->reloadData();
            // The footer's frame is reset to full width and its fixed height before it becomes the
            // table's footer.
            page->m_tableFooter->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, kFooterHeight));
            page->m_tableView->setTableFooterView(page->m_tableFooter);
        },
        RequestFailure::toast());
}

void ShoppingCartViewController::setTabBadge(int64_t count)
{
    tabBarItem().badgeValue = count == 0 ? std::string() : std::to_string(count);
}

void ShoppingCartViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    auto inset = m_tableView->contentInset();
    // Only the difference from the height already added is applied, so repeated show notifications
    // do not stack. Example: 0 then 260 adds 260, and a later 300 adds 40, for 300 in all.
    inset.bottom += keyboardHeight() - m_keyboardInset;
    m_keyboardInset = keyboardHeight();
    m_tableView->setContentInset(inset);
}

void ShoppingCartViewController::keyboardDidHide()
{
    BaseViewController::keyboardDidHide();
    auto inset = m_tableView->contentInset();
    // Removes what the show handler added, clamped at zero.
    inset.bottom = std::max(0.0, inset.bottom - m_keyboardInset);
    m_keyboardInset = 0;
    m_tableView->setContentInset(inset);
}

void ShoppingCartViewController::hideKeyBoard()
{
    // Does nothing when there is no key window.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}
