/*
 * The buying half of the goods detail page. checkData decides whether the goods may be added or
 * bought, using the network, the loaded record, the on-shelf flag, the count-down label's text and
 * the stock label's text. Adding sends one unit through addOneUnitToCart and then recounts the
 * badge from the local database. Buying goes to handOver, with a confirming alert first when the
 * special offer has already been used. initCartBottomView builds a CartBottomBar in m_bottomView:
 * its right button adds one unit, and its left button goes back or opens the cart depending on
 * m_efromType.
 */
#include "mall/detail/WaresDetailViewController.h"

#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/Screens.h"
#include "mall/GoodsPacking.h"
#include "mall/detail/GoodsCartAdding.h"
#include "mall/detail/WaresOrderSubmitting.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// Marks the special-offer alert, so clickedButtonAtIndex can tell it from alerts the base class
// answers.
constexpr int kSpecialOfferAlertTag { 3 };

}

bool WaresDetailViewController::checkData()
{
    // Each refusal shows its reason as a bottom toast and returns false, so each check below takes
    // one line.
    auto refuse = [](const char* why) {
        Common::showBottomToast(why);
        return false;
    };
    if (!Common::checkNetworkStatus())
        return refuse(kNoNetworkText);
    // Nothing is known of a goods whose record did not come: it is neither on sale nor off the shelf.
    if (!m_record.hasLoaded())
        return refuse("商品信息未能加载，请重新加载");
    // Only the exact value "1" counts as on the shelf; anything else refuses.
    if (m_waresDetail->isPutGoods != "1")
        return refuse("商品已下架, 不能加入购物车");
    // The sale window is judged from the count-down label as it was last drawn: "已结束" means ended,
    // and any text containing "开始" means not yet started.
    auto countDown = m_limitBuyTimeLabel->text();
    if (countDown == "已结束" || m_saleTimeUnreadable)
        return refuse("商品已过期, 不能加入购物车");
    if (countDown.find("开始") != std::string::npos)
        return refuse("商品未开始售卖, 不能加入购物车");
    // Stock is read back from the label, whose integer must be above 0: "3" passes, "0" refuses.
    if (GoodsPacking::leadingInteger(m_remainCountLabel->text()) > 0)
        return true;
    return refuse("库存不足");
}

void WaresDetailViewController::addIntoCartBtnClickHandler()
{
    // Adding needs both isGoToLogin and checkData to pass; if either fails, nothing is sent.
    if (!isGoToLogin() || !checkData())
        return;
    // An unset style becomes an empty string before cartWares() builds the cart line from the
    // record.
    if (!m_waresDetail->selectedStyle)
        m_waresDetail->selectedStyle = "";
    // The callbacks hold the page strongly, so it lives until the cart request answers.
    auto page = std::static_pointer_cast<WaresDetailViewController>(shared_from_this());
    addOneUnitToCart(
        *this, m_waresDetail->cartWares(),
        [page] {
            page->updateGoodsCountInCart();
            auto stock = GoodsPacking::leadingInteger(page->m_remainCountLabel->text());
            page->m_remainCountLabel->setText(std::to_string(stock - 1));
            Common::showBottomToast("已添加到购物车");
        },
        [page] { page->updateGoodsCountInCart(); });
}

void WaresDetailViewController::updateGoodsCountInCart()
{
    // The badge shows the local cart total. It is hidden below 1 and shows "..." above 99, so 42
    // shows "42" and 100 shows "...".
    auto count = DBOperation::Instance().getTotalWaresAndServicesCountInCart();
    if (count < 1) {
        m_goodsCountInCartBtn->setHidden(true);
        return;
    }
    m_goodsCountInCartBtn->setTitle(count > 99 ? "..." : std::to_string(count));
    m_goodsCountInCartBtn->setHidden(false);
}

void WaresDetailViewController::buyNowBtnClickHandler()
{
    if (!checkData())
        return;
    foundation::Log::info("specialOfferBuy: " + m_waresDetail->specialOfferBuy.value_or(""));
    // The special offer is on and already bought, so the user must confirm paying goodsPrice. The
    // alert's delegate is this page, so the answer comes back to clickedButtonAtIndex.
    if (m_waresDetail->specialOfferStatus == "1" && m_waresDetail->specialOfferBuy == "1") {
        auto alert = std::make_shared<ui::AlertView>("提示",
            "您已成功购买1件特价商品，如再次购买按原价" + m_waresDetail->goodsPrice.value_or("") + "进行计算，请仔细核对",
            std::static_pointer_cast<ui::AlertViewDelegate>(std::static_pointer_cast<WaresDetailViewController>(shared_from_this())), "取消",
            std::vector<std::string> { "确定" });
        alert->setTag(kSpecialOfferAlertTag);
        alert->show();
        return;
    }
    handOver();
}

void WaresDetailViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() != kSpecialOfferAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    // Any button but cancel goes on to the order page.
    if (index != alert.cancelButtonIndex())
        handOver();
}

void WaresDetailViewController::handOver()
{
    // The order screen is made by name. If it does not take WaresOrderSubmitting, it is still
    // pushed but without the goods.
    auto screen = Screens::make(Screens::shared().waresOrderSubmit, "WaresOrderSubmitViewController");
    if (auto* order = dynamic_cast<WaresOrderSubmitting*>(screen.get())) {
        order->setWaresDetail(m_waresDetail);
        order->setPaymentTypes(m_supportPaymentType);
        // The stock handed over is the label's text, which includes any units added on this page.
        order->setRemainCount(m_remainCountLabel->text());
    }
    pushScreen(screen);
}

void WaresDetailViewController::initCartBottomView()
{
    m_carBar = CartBottomBar::instanceCartBottomBar();
    m_carBar->setFrame(ui::Rect(0, 0, m_bottomView->bounds().width(), m_bottomView->bounds().height()));
    m_carBar->rightBtn()->setTitle("加入购物车");
    auto& database = DBOperation::Instance();
    // showCount writes the bar's total into its left button and hides it below 1. Unlike
    // updateGoodsCountInCart, it has no "..." cap.
    m_carBar->setTotalCount(database.getTotalWaresAndServicesCountInCart());
    auto showCount = [](CartBottomBar& bar) {
        bar.leftCartCountBtn()->setTitle(std::to_string(bar.totalCount()));
        bar.leftCartCountBtn()->setHidden(bar.totalCount() < 1);
    };
    showCount(*m_carBar);
    m_carBar->setCartBottomType(1);
    // The bar's blocks hold the page weakly, and each block returns if the page is gone.
    std::weak_ptr<WaresDetailViewController> weak = std::static_pointer_cast<WaresDetailViewController>(shared_from_this());
    m_carBar->setRightBtnClickBlock([weak, showCount] {
        auto page = weak.lock();
        if (!page || !page->isGoToLogin())
            return;
        // The bar counts what the cart holds once the server's cart has answered, whatever the answer.
        auto recount = [weak, showCount] {
            auto page = weak.lock();
            if (!page || !page->m_carBar)
                return;
            page->m_carBar->setTotalCount(DBOperation::Instance().getTotalWaresAndServicesCountInCart());
            showCount(*page->m_carBar);
        };
        // Success and failure both recount the bar from the local database.
        addOneUnitToCart(*page, page->m_waresDetail->cartWares(), recount, recount);
    });
    m_carBar->setLeftBtnClickBlock([weak] {
        auto page = weak.lock();
        if (!page)
            return;
        // A type of 1 goes back, 0 opens the shopping cart, and any other value does nothing.
        if (page->m_efromType == 1) {
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        } else if (page->m_efromType == 0) {
            page->pushScreen(Screens::make(Screens::shared().shoppingCart, "ShoppingCartViewController"));
        }
    });
    m_bottomView->addSubview(m_carBar);
}
