/*
 * Runs a coupon picker page: it loads coupons for the goods id it was given, lists them in a table
 * above a fixed confirm button, and tracks which ones are ticked. The server reply goes through
 * takeCoupons, which builds the listed coupons and the ticked subset. Taps on a row or its check
 * box both go through selectCouponAtIndex, which keeps the selection rules and reloads the table.
 * Confirming checks that the ticked coupons share one ticketstype, hands them to
 * selectCouponsBlock and pops the page. Goods id and id lists must be set before the view loads,
 * because the request starts in viewDidLoad.
 */
#include "checkout/coupons/CouponSelectViewController.h"

#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/LoginConfig.h"
#include "checkout/CheckoutReplies.h"
#include "checkout/coupons/CouponTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// Height of the bottom confirm button; the table gets the rest of the view, clamped at zero so a
// short view never gives a negative height.
constexpr double kConfirmHeight = 50;

// An absent id never matches, so coupons without a cpId are neither hidden nor pre-ticked.
bool contains(const std::vector<std::string>& ids, const std::optional<std::string>& id)
{
    return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

}

void CouponSelectViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("选择优惠券");
    m_couponDataArray.clear();
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    auto bounds = root->bounds();
    m_tableView = ui::make<ui::TableView>(
        ui::Rect(0, 0, bounds.width(), std::max(0.0, bounds.height() - kConfirmHeight)));
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Supplies a fresh cell whenever the table has no reusable one under this identifier.
    m_tableView->registerCell(CouponTableViewCell::Identifier, [] { return std::make_shared<CouponTableViewCell>(); });
    auto self = std::static_pointer_cast<CouponSelectViewController>(shared_from_this());
    // The page is handed over as weak_ptr, so the table shares no ownership of it.
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    // Index 0 keeps the table below the confirm button inserted at index 1.
    root->insertSubview(m_tableView, 0);

    m_confirmBtn = ui::Button::make(
        ui::Rect(0, std::max(0.0, bounds.height() - kConfirmHeight), bounds.width(), kConfirmHeight));
    m_confirmBtn->setTitle("确定");
    m_confirmBtn->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    // The button's action holds the page weakly and does nothing once the page is gone.
    std::weak_ptr<CouponSelectViewController> weak = self;
    m_confirmBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->confirmBtnClickHandler();
    });
    root->insertSubview(m_confirmBtn, 1);

    // The request starts here, so setGoodsId and the id lists must already be set.
    getCouponsFromServer();
}

// The view is sized by its container after it loads: the confirm button stays at the bottom of what shows.
void CouponSelectViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    auto bounds = view()->bounds();
    double confirmTop = std::max(0.0, bounds.height() - kConfirmHeight);
    if (m_tableView)
        m_tableView->setFrame(ui::Rect(0, 0, bounds.width(), confirmTop));
    if (m_confirmBtn)
        m_confirmBtn->setFrame(ui::Rect(0, confirmTop, bounds.width(), kConfirmHeight));
}

void CouponSelectViewController::getCouponsFromServer()
{
    // When isGoToLogin() is false, no request is made and the list stays empty.
    if (!isGoToLogin())
        return;
    // Without a goods id there is no request and no empty-list toast either.
    if (m_goodsId.empty())
        return;
    // A missing stored projectId is sent as an empty string.
    Parameters parameters {
        { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") },
        { "goodsId", m_goodsId },
        { "userId", LoginConfig::Instance().userID() },
    };
    // The callbacks hold the page strongly, so it lives until the reply or failure arrives.
    auto self = std::static_pointer_cast<CouponSelectViewController>(shared_from_this());
    getOrignStringFromServer(
        "rest/goodsModuleInfo", "getCouponsInfoForGoods", std::string("GET"), parameters,
        [](const std::string& reply) { return CheckoutReplies::coupons(reply); },
        [self](Coupon::List coupons) { self->takeCoupons(coupons); },
        // Coupons that did not come are not an order without usable coupons: the list says the failure and asks
        // again.
        RequestFailure::said([self](const RequestError& error) {
            // The failure is shown in the table with a retry of this same request; before the
            // table exists, only a toast is shown.
            if (self->m_tableView)
                showListLoadFailure(
                    *self->m_tableView, failureText(error), self, &CouponSelectViewController::getCouponsFromServer);
            else
                Common::showBottomToast(failureText(error));
        }));
}

// Rebuilds both lists from scratch. Example: other ids {A}, chosen ids {B}, reply [A, B, C] gives
// listed [B, C] and ticked [B].
void CouponSelectViewController::takeCoupons(const Coupon::List& coupons)
{
    if (m_tableView)
        m_tableView->hideLoadFailure();
    m_couponDataArray.clear();
    m_selectCoupons.clear();
    for (auto& coupon : coupons) {
        if (contains(m_otherSelectCouponIds, coupon->cpId()))
            continue;
        m_couponDataArray.push_back(coupon);
        if (contains(m_selectCouponIds, coupon->cpId())) {
            coupon->setIsSelected(true);
            m_selectCoupons.push_back(coupon);
        }
    }
    if (m_tableView)
        m_tableView->reloadData();
    // An empty list after filtering also shows the "no data" toast.
    if (m_couponDataArray.empty())
        Common::showBottomToast("暂无数据");
}

void CouponSelectViewController::selectCouponAtIndex(size_t index)
{
    // Out-of-range indexes are ignored.
    if (index >= m_couponDataArray.size())
        return;
    auto coupon = m_couponDataArray[index];
    auto at = std::find(m_selectCoupons.begin(), m_selectCoupons.end(), coupon);
    // Welfare coupons flip on their own and are added or removed to match the new state.
    if (coupon->isWelfare()) {
        coupon->setIsSelected(!coupon->isSelected());
        if (coupon->isSelected() && at == m_selectCoupons.end())
            m_selectCoupons.push_back(coupon);
        else if (!coupon->isSelected() && at != m_selectCoupons.end())
            m_selectCoupons.erase(at);
    } else {
        // Of the other kinds only one coupon is ticked at a time; welfare coupons stay.
        std::erase_if(m_selectCoupons, [](const std::shared_ptr<Coupon>& chosen) {
            if (chosen->isWelfare())
                return false;
            chosen->setIsSelected(false);
            return true;
        });
        // Tapping a non-welfare coupon that is already ticked leaves it ticked: it is cleared
        // above and ticked again here.
        coupon->setIsSelected(true);
        m_selectCoupons.push_back(coupon);
    }
    if (m_tableView)
        m_tableView->reloadData();
}

void CouponSelectViewController::confirmBtnClickHandler()
{
    // With zero or one coupon ticked there is nothing to compare; an empty list is still handed
    // back.
    if (m_selectCoupons.size() > 1) {
        auto& kind = m_selectCoupons.front()->ticketstype();
        // Any ticketstype that differs from the first one counts as mixed, and the page stays
        // open.
        bool mixed = std::any_of(m_selectCoupons.begin(), m_selectCoupons.end(),
            [&](const std::shared_ptr<Coupon>& coupon) { return coupon->ticketstype() != kind; });
        if (mixed) {
            Common::showBottomToast(MixedKindsMessage);
            return;
        }
    }
    // The block runs before the pop, so the opener has the coupons when it shows again.
    if (selectCouponsBlock)
        selectCouponsBlock(m_selectCoupons);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

int CouponSelectViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_couponDataArray.size());
}

std::shared_ptr<ui::TableViewCell> CouponSelectViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A dequeued cell that is not a CouponTableViewCell is replaced by a new one.
    auto cell = std::dynamic_pointer_cast<CouponTableViewCell>(
        table.dequeueReusableCellWithIdentifier(CouponTableViewCell::Identifier));
    if (!cell)
        cell = std::make_shared<CouponTableViewCell>();
    auto row = static_cast<size_t>(indexPath.row);
    // Rows outside the list keep whatever the reused cell showed before.
    if (indexPath.row >= 0 && row < m_couponDataArray.size())
        cell->loadCellData(*m_couponDataArray[row], true);
    // The box takes the tap from its row; left alone it would show a tick the choice never got.
    std::weak_ptr<CouponSelectViewController> weak
        = std::static_pointer_cast<CouponSelectViewController>(shared_from_this());
    // The block is reset on every dequeue, so a reused cell reports its current row; the box state
    // it passes is ignored because selectCouponAtIndex decides.
    cell->selectCouponCheckBoxBlock = [weak, row](bool) {
        if (auto page = weak.lock())
            page->selectCouponAtIndex(row);
    };
    return cell;
}

double CouponSelectViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return CouponTableViewCell::Height;
}

void CouponSelectViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Negative rows are ignored; a row tap and a box tap lead to the same selection change.
    if (indexPath.row >= 0)
        selectCouponAtIndex(static_cast<size_t>(indexPath.row));
}
