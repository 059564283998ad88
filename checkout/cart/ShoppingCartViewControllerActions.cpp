/*
 * Handles what the user does on the cart page: ticking lines, sections or the whole cart, changing
 * counts, deleting ticked lines, and moving on to checkout or other pages. Rows are read by table
 * position from m_cartGoodsArray, while the flat m_cartWaresArray and m_cartServiceArray give the
 * total that the all-check box is compared against. Three tick tallies are kept in step by hand:
 * each line's flag, m_selectedCount for the whole cart, and a per-section count held as decimal
 * text in m_selectedCountInSection. A deletion reaches the server first and touches the local
 * store only in its answers. A count change is written to the local store, then synced, and the
 * line's count changes only when the sync succeeds.
 */
#include "checkout/cart/ShoppingCartViewController.h"

#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "checkout/cart/RecommendGoods.h"
#include "checkout/cart/ShoppingCartHeaderView.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "mall/GoodsListViewController.h"
#include "mall/GoodsPacking.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/stores/GoodsForSaleViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

// The sign is checked before the cast, so a negative index such as -1 is rejected instead of
// wrapping to a huge size_t that could pass the bound test.
bool validIndex(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}

// Returns null when the section or the row is out of range, and every caller treats null as
// "nothing to do".
std::shared_ptr<ShopCartModel> ShoppingCartViewController::lineAt(const ui::IndexPath& indexPath) const
{
    if (!validIndex(indexPath.section, m_cartGoodsArray.size()))
        return nullptr;
    auto& section = m_cartGoodsArray[static_cast<size_t>(indexPath.section)];
    if (!validIndex(indexPath.row, section.size()))
        return nullptr;
    return section[static_cast<size_t>(indexPath.row)];
}

// Counts lines from the flat wares and service lists, not from the table sections, so the
// all-check test compares against this total.
int64_t ShoppingCartViewController::lineCount() const
{
    return static_cast<int64_t>(m_cartWaresArray.size() + m_cartServiceArray.size());
}

bool ShoppingCartViewController::isSectionTicked(int section) const
{
    // A section with no matching tally entry is never ticked.
    if (!validIndex(section, m_cartGoodsArray.size()) || !validIndex(section, m_selectedCountInSection.size()))
        return false;
    auto size = m_cartGoodsArray[static_cast<size_t>(section)].size();
    // The tally is text, so it is compared as text: a section of 3 lines counts as ticked only
    // when its entry is exactly "3". An empty section is never ticked.
    return size > 0 && m_selectedCountInSection[static_cast<size_t>(section)] == std::to_string(size);
}

void ShoppingCartViewController::reloadSection(int section)
{
    // Reloads the whole table whatever section is passed, so headers and the all-check state are
    // redrawn together.
    if (m_tableView)
        m_tableView->reloadData();
    (void)section;
}

void ShoppingCartViewController::redrawRow(const ui::IndexPath& indexPath)
{
    auto line = lineAt(indexPath);
    if (!line || !m_tableView)
        return;
    if (auto cell = std::dynamic_pointer_cast<ShoppingCartTableViewCell>(m_tableView->cellForRowAtIndexPath(indexPath)))
        cell->loadCellData(*line);
}

void ShoppingCartViewController::checkBoxStatusChanged(const ui::IndexPath& indexPath, bool selected)
{
    auto line = lineAt(indexPath);
    if (!line)
        return;
    // For a type-0 line the flag is set before the tallies change; for any other type the tallies
    // change first. Only type-0 lines go on to the special-offer reset and the section reload.
    if (line->type() == 0) {
        line->setIsSelected(selected);
        checkBoxChangeHandlerForStatus(selected, *line, indexPath);
        ShopCartModel::resetSpecialOfferUseRight(m_cartWaresArray);
        updateCarBarDispInfo();
        reloadSection(indexPath.section);
    } else {
        checkBoxChangeHandlerForStatus(selected, *line, indexPath);
        line->setIsSelected(selected);
    }
}

void ShoppingCartViewController::checkBoxChangeHandlerForStatus(
    bool selected, const ShopCartModel&, const ui::IndexPath& indexPath)
{
    // Ticking fills the all-check box once every line counts as ticked. Unticking always clears
    // it, and the count never goes below 0.
    if (selected) {
        ++m_selectedCount;
        if (m_selectedCount == lineCount())
            m_allCheckBox->setSelected(true);
    } else {
        m_selectedCount = std::max<int64_t>(0, m_selectedCount - 1);
        m_allCheckBox->setSelected(false);
    }
    if (validIndex(indexPath.section, m_selectedCountInSection.size())) {
        auto& entry = m_selectedCountInSection[static_cast<size_t>(indexPath.section)];
        // The section entry is read back as a number, moved by one and written back as text,
        // floored at 0. For example, "2" with an untick becomes "1".
        auto value = GoodsPacking::leadingInteger(entry) + (selected ? 1 : -1);
        entry = std::to_string(std::max<int64_t>(0, value));
    }
    updateCarBarDispInfo();
    if (m_tableView && validIndex(indexPath.section, m_cartGoodsArray.size())) {
        // Only the visible header, if any, is updated here. Other headers pick up isSectionTicked
        // when they are rebuilt.
        if (auto header = std::dynamic_pointer_cast<ShoppingCartHeaderView>(m_tableView->headerViewForSection(indexPath.section)))
            header->sectionCheckBox()->setSelected(isSectionTicked(indexPath.section));
    }
}

void ShoppingCartViewController::sectionCheckBoxClicked(int section)
{
    if (!validIndex(section, m_cartGoodsArray.size()) || !validIndex(section, m_selectedCountInSection.size()))
        return;
    // The click flips the section to the opposite of its current full-ticked state, so a partly
    // ticked section becomes fully ticked.
    bool ticked = !isSectionTicked(section);
    auto& lines = m_cartGoodsArray[static_cast<size_t>(section)];
    m_selectedCountInSection[static_cast<size_t>(section)] = ticked ? std::to_string(lines.size()) : "0";
    for (auto& line : lines) {
        // Only lines whose flag actually changes move m_selectedCount. For example, ticking a
        // 3-line section that had 1 line ticked adds 2 and sets the entry to "3".
        if (line->isSelected() == ticked)
            continue;
        line->setIsSelected(ticked);
        m_selectedCount += ticked ? 1 : -1;
    }
    m_selectedCount = std::max<int64_t>(0, m_selectedCount);
    m_allCheckBox->setSelected(m_selectedCount == lineCount());
    ShopCartModel::resetSpecialOfferUseRight(m_cartWaresArray);
    updateCarBarDispInfo();
    reloadSection(section);
}

void ShoppingCartViewController::allCheckBtnClickHandler()
{
    // Flips every line in both flat lists and sets m_selectedCount straight to the total, so the
    // per-line increments of checkBoxChangeHandlerForStatus are not needed here.
    bool ticked = !m_allCheckBox->isSelected();
    m_allCheckBox->setSelected(ticked);
    for (auto* list : { &m_cartWaresArray, &m_cartServiceArray }) {
        for (auto& line : *list)
            line->setIsSelected(ticked);
    }
    m_selectedCount = ticked ? lineCount() : 0;
    // Stops at the shorter of the two section lists; any extra entries are left as they were.
    for (size_t i = 0; i < m_selectedCountInSection.size() && i < m_cartGoodsArray.size(); ++i)
        m_selectedCountInSection[i] = ticked ? std::to_string(m_cartGoodsArray[i].size()) : "0";
    ShopCartModel::resetSpecialOfferUseRight(m_cartWaresArray);
    updateCarBarDispInfo();
    m_tableView->reloadData();
}

void ShoppingCartViewController::rightBarButtonItemClickHandler()
{
    m_rightBarTitle->setSelected(!m_rightBarTitle->isSelected());
    // Edit mode simply follows the title button's selected state, which changes what
    // rightBtnClickHandler does.
    m_isEditting = m_rightBarTitle->isSelected();
    updateCarBarDispInfo();
}

void ShoppingCartViewController::rightBtnClickHandler()
{
    // In edit mode with something ticked, asks before deleting. The aliasing shared_ptr shares the
    // page's ownership while pointing at its delegate base, and the tag lets clickedButtonAtIndex
    // recognise this alert.
    if (m_isEditting && m_selectedCount > 0) {
        auto alert = std::make_shared<ui::AlertView>("提示", "确定删除选中的商品吗？",
            std::shared_ptr<ui::AlertViewDelegate>(shared_from_this(), static_cast<ui::AlertViewDelegate*>(this)),
            "取消", std::vector<std::string> { "确定" });
        alert->setTag(DeleteAlertTag);
        alert->show();
        return;
    }
    // Outside edit mode, ticked lines go to checkout. With nothing ticked, either mode only shows
    // the toast.
    if (!m_isEditting && m_selectedCount > 0) {
        settle();
        return;
    }
    Common::showBottomToast("请选择商品");
}

bool ShoppingCartViewController::checkPaymentType()
{
    // Only ticked type-0 lines are checked. The first line that is off sale, or that asks for more
    // than its stock, shows its toast and stops the checkout.
    for (auto& section : m_cartGoodsArray) {
        for (auto& line : section) {
            if (line->type() != 0 || !line->isSelected())
                continue;
            auto name = line->wsName().value_or("");
            if (line->isPutGoods() != "1") {
                Common::showBottomToast(name + "已下架");
                return false;
            }
            // Missing stock text is read as an empty string. For example, stock "2" against a
            // count of 3 fails with "库存不足".
            auto stock = GoodsPacking::leadingInteger(line->storeRemainCount().value_or(""));
            if (stock < line->count()) {
                Common::showBottomToast(name + "库存不足");
                return false;
            }
        }
    }
    return true;
}

void ShoppingCartViewController::settle()
{
    // Checkout goes ahead only when every ticked goods line is on sale and in stock.
    if (!checkPaymentType())
        return;
    for (auto& section : m_cartGoodsArray) {
        ShopCartModel::List ticked;
        std::copy_if(section.begin(), section.end(), std::back_inserter(ticked),
            [](const std::shared_ptr<ShopCartModel>& line) { return line->type() == 0 && line->isSelected(); });
        // At most one notice is shown (the loop breaks after it), and the notice does not stop the
        // checkout: the order page is still pushed below.
        if (ShopCartModel::isSpecialOfferNoRight(ticked)) {
            auto notice = std::make_shared<ui::AlertView>("提示",
                "您已成功购买1件特价商品，如再次购买按原价进行计算，请仔细核对", std::weak_ptr<ui::AlertViewDelegate>(),
                "确定", std::vector<std::string> {});
            notice->show();
            break;
        }
    }
    auto confirm = std::make_shared<ConfirmOrderViewController>();
    confirm->setCartGoodsArray(m_cartGoodsArray);
    // The order page receives the wares lines followed by the service lines as one list, alongside
    // the sectioned lines.
    ShopCartModel::List all = m_cartWaresArray;
    all.insert(all.end(), m_cartServiceArray.begin(), m_cartServiceArray.end());
    confirm->setCartArray(std::move(all));
    confirm->setTotalVal(totalVal());
    if (auto* navigation = navigationController())
        navigation->pushViewController(confirm, true);
}

void ShoppingCartViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Alerts other than the delete confirmation are left to the base class.
    if (alert.tag() != DeleteAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    // Only button index 1 starts the deletion; any other index leaves the cart untouched.
    if (index == 1)
        deleteSelectedLines();
}

void ShoppingCartViewController::deleteSelectedLines()
{
    // Without a network nothing is sent and nothing is removed.
    if (!Common::checkNetworkStatus()) {
        Common::showBottomToast("网络无连接！");
        return;
    }
    // A line leaves the local cart, and the page, only once the server's cart has let it go: a removal that
    // failed or was refused is said, and the line stays where the next visit would find it again.
    struct Removal {
        std::shared_ptr<ShopCartModel> line;
        bool service { false };
    };
    std::vector<Removal> removals;
    // While the all-check box is on, every line is removed whether or not its own flag is set.
    bool everything = m_allCheckBox->isSelected();
    for (auto* list : { &m_cartWaresArray, &m_cartServiceArray }) {
        for (auto& line : *list) {
            if (everything || line->isSelected())
                removals.push_back({ line, list == &m_cartServiceArray });
        }
    }
    // With nothing to remove, removalsAnswered is never called, so the page is left untouched.
    if (removals.empty())
        return;
    struct Answers {
        size_t left { 0 };
        std::optional<std::string> notDeleted;
    };
    // Shared by all the callbacks: left counts down the server answers still due, and notDeleted
    // keeps only the first local-store failure message.
    auto answers = std::make_shared<Answers>();
    answers->left = removals.size();
    auto page = self();
    for (auto& removal : removals) {
        removeCartLineOnServer(removal.line, [page, answers, removal](bool taken) {
            if (taken) {
                auto& database = DBOperation::Instance();
                // Service lines are stored without a style.
                auto style = removal.service ? std::optional<std::string>("") : removal.line->waresStyle();
                if (!database.deleteWaresDataFromCart(removal.line->wsId(), style) && !answers->notDeleted)
                    answers->notDeleted = database.storageProblem().value_or("购物车保存失败");
            }
            // Only the last answer to arrive refreshes the page, once, whatever order the answers
            // come in.
            if (--answers->left == 0)
                page->removalsAnswered(answers->notDeleted);
        });
    }
}

void ShoppingCartViewController::removalsAnswered(const std::optional<std::string>& notDeleted)
{
    if (notDeleted)
        Common::showBottomToast(*notDeleted + "，商品未能删除");
    // Nothing is ticked any more, so neither is the all-check box: lines listed later start unticked.
    m_allCheckBox->setSelected(false);
    m_selectedCount = 0;
    updateCartWaresAndServiceArray();
    updateCarBarDispInfo();
    // The tab badge shows pieces rather than lines. For example, two remaining lines with counts 2
    // and 1 give a badge of 3.
    int64_t remaining = 0;
    for (auto* list : { &m_cartWaresArray, &m_cartServiceArray }) {
        for (auto& line : *list)
            remaining += line->count();
    }
    setTabBadge(remaining);
    m_tableView->reloadData();
    getRecommendGoodsDataFromServer();
}

void ShoppingCartViewController::cartCountChanged(const ui::IndexPath& indexPath, int64_t count)
{
    auto line = lineAt(indexPath);
    // Only type-0 lines have a count that can change.
    if (!line || line->type() != 0)
        return;
    // The sync sends the newest local line: when this line is not in the table, another line would go.
    auto& database = DBOperation::Instance();
    if (!database.updateWaresData(line->wsId(), line->waresStyle(), count)) {
        // A line of the server's cart shown because the store could not keep it is not in the store: whether the
        // store can keep anything at all tells a full storage from a line that is not the store's.
        auto problem = database.storageProblem();
        // The keeping check is asked only when storage itself reported no problem.
        auto keeping = problem ? std::nullopt : database.keepingProblem();
        Common::showBottomToast(
            problem ? *problem + "，数量未能更改" : keeping.value_or("商品信息不正确, 无法加入购物车"));
        // The line's count was not changed, so redrawing the row puts the old count back on
        // screen.
        redrawRow(indexPath);
        return;
    }
    // Weak captures let the answers do nothing if the page or the line is gone by the time they
    // arrive.
    std::weak_ptr<ShoppingCartViewController> weak = self();
    std::weak_ptr<ShopCartModel> weakLine = line;
    // The row may show another line by the time the answer comes: find the line's row again then.
    auto redrawLine = [weak, weakLine](bool pricesOnly) {
        auto page = weak.lock();
        auto changed = weakLine.lock();
        if (!page || !changed)
            return;
        for (size_t s = 0; s < page->m_cartGoodsArray.size(); ++s) {
            auto& section = page->m_cartGoodsArray[s];
            // Lines are found by pointer identity. If the row is off screen, there is no cell and
            // nothing is drawn.
            auto at = std::find(section.begin(), section.end(), changed);
            if (at == section.end())
                continue;
            ui::IndexPath path { static_cast<int>(s), static_cast<int>(at - section.begin()) };
            auto cell = std::dynamic_pointer_cast<ShoppingCartTableViewCell>(page->m_tableView->cellForRowAtIndexPath(path));
            if (!cell)
                return;
            if (pricesOnly)
                cell->resetShowPrice(*changed);
            else
                cell->loadCellData(*changed);
            return;
        }
    };
    updateCartInfoToServerSuccess(
        [weak, weakLine, count, redrawLine](const std::string&) {
            auto page = weak.lock();
            auto changed = weakLine.lock();
            if (!page || !changed)
                return;
            // The bar total is moved by the difference before setCount, while changed->count()
            // still holds the old value. For example, a total of 5 with a line going from 2 to 4
            // becomes 4 + 5 − 2 = 7.
            page->m_carBar->setTotalCount(count + page->m_carBar->totalCount() - changed->count());
            changed->setCount(count);
            page->updateCarBarDispInfo();
            redrawLine(true);
        },
        RequestFailure::toast([redrawLine](const RequestError&) { redrawLine(false); }),
        [redrawLine] { redrawLine(false); });
}

void ShoppingCartViewController::storeBtnClicked(int section)
{
    // An empty or out-of-range section opens no store page.
    if (!validIndex(section, m_cartGoodsArray.size()) || m_cartGoodsArray[static_cast<size_t>(section)].empty())
        return;
    // Seller details are taken from the section's first line, and absent values are sent as empty
    // text.
    auto& first = m_cartGoodsArray[static_cast<size_t>(section)].front();
    auto store = std::make_shared<GoodsForSaleViewController>();
    store->setSellerName(first->sellerName().value_or(""));
    store->setSellerId(first->sellerId().value_or(""));
    store->setModuleType(first->moduleType().value_or(""));
    if (auto* navigation = navigationController())
        navigation->pushViewController(store, true);
}

void ShoppingCartViewController::recommendGoodsBtnClickHandler()
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<GoodsListViewController>(), true);
}

void ShoppingCartViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, false);
    // While the keyboard is up, a tap only hides it and opens nothing.
    if (keyboardIsVisible()) {
        hideKeyBoard();
        return;
    }
    auto line = lineAt(indexPath);
    auto* navigation = navigationController();
    if (!line || !navigation)
        return;
    // Type-0 lines open the goods detail page. Other types open the service page, and only when
    // they have a non-empty id.
    if (line->type() == 0) {
        auto detail = std::make_shared<WaresDetailViewController>();
        detail->setWaresId(line->wsId().value_or(""));
        detail->setEfromType(1);
        navigation->pushViewController(detail, true);
    } else if (line->wsId() && !line->wsId()->empty()) {
        auto service = std::make_shared<DetailServiceViewController>();
        service->setServiceId(*line->wsId());
        navigation->pushViewController(service, true);
    }
}

void ShoppingCartViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    // Taps outside the recommend list are ignored.
    if (!validIndex(indexPath.item(), m_recommendGoodsArray.size()))
        return;
    auto& goods = m_recommendGoodsArray[static_cast<size_t>(indexPath.item())];
    auto detail = std::make_shared<WaresDetailViewController>();
    detail->setWaresId(goods->goodsId.value_or(""));
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, true);
}
