#include "checkout/payment/PayMethodViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/PaymentKeeper.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "checkout/payment/PayMethodTableViewCell.h"
#include "checkout/payment/PaymentProductModel.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

void PayMethodViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("选择支付方式");

    m_payMethodArray = { { "支付宝支付", "AlipayPayImg" } };
    if (!m_daojiaNo)
        m_payMethodArray.emplace_back("微信支付", "WechatPayImg");

    double width = ui::Window::screenSize().width;
    auto root = view();
    auto header = ui::make<ui::View>(ui::Rect(0, 0, width, 90));
    auto caption = ui::make<ui::Label>(ui::Rect(15, 15, width - 30, 20));
    caption->setText("支付金额");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(ui::Color::rgb255(120, 120, 120));
    header->addSubview(caption);
    m_amountLabel = ui::make<ui::Label>(ui::Rect(15, 40, width - 30, 36));
    m_amountLabel->setFont(ui::Font::boldSystemFont(28));
    m_amountLabel->setTextColor(ui::Color::rgb255(245, 86, 37));
    m_amountLabel->setText("￥" + yuanText(m_amountCents));
    header->addSubview(m_amountLabel);

    m_tableView = ui::make<ui::TableView>(root->bounds());
    m_tableView->setScrollEnabled(false);
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->registerCell(
        PayMethodTableViewCell::Identifier, [] { return std::make_shared<PayMethodTableViewCell>(); });
    m_tableView->setTableHeaderView(header);
    auto self = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    root->insertSubview(m_tableView, 0);
    m_tableView->reloadData();

    waitForWxPayResult();
}

void PayMethodViewController::waitForWxPayResult()
{
    auto* app = Common::appDelegate();
    if (!app)
        return;
    auto self = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    app->setWxPayOKtoDo([self](bool succeeded) {
        // WeChat has answered: the payment is no longer under way.
        self->HUD().hide(true);
        if (succeeded)
            self->markPaid();
        auto delegate = self->delegate();
        if (!delegate)
            return;
        if (succeeded)
            delegate->paymentOkTodo();
        else
            delegate->paymentFailTodo();
    });
}

void PayMethodViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    tellKeptPayment(false);
}

void PayMethodViewController::markPaid()
{
    if (m_paid)
        return;
    m_paid = true;
    if (m_tableView)
        m_tableView->reloadData();
}

bool PayMethodViewController::tellKeptPayment(bool tapped)
{
    auto kept = PaymentKeeper::kept(m_orderId);
    if (!kept)
        return false;
    markPaid();
    if (kept->refused) {
        // The operator has not accepted it: nothing is sent again, and the resident is told what to do, once
        // as the page comes and at each tap.
        if (tapped || !m_refusalShown)
            PaymentKeeper::showRefusal(*kept);
        m_refusalShown = true;
        return true;
    }
    if (auto delegate = this->delegate()) {
        delegate->paymentOkTodo();
        return true;
    }
    // No page of its road is there to hear it: the keeper tells the operator itself.
    PaymentKeeper::report(*this, *kept, nullptr, nullptr,
        [](const RequestError&) { Common::showBottomToast("无法连接到网络，请检查网络后重试"); });
    return true;
}

void PayMethodViewController::setAmount(double yuan) { m_amountCents = centsOf(yuan); }

int64_t PayMethodViewController::centsOf(double yuan)
{
    double cents = yuan * 100;
    if (!std::isfinite(cents) || std::fabs(cents) > 9e15)
        return 0;
    return std::llround(cents);
}

void PayMethodViewController::setPayInfo(const PaymentProductModel& product) { m_amountCents = priceCents(product); }

int64_t PayMethodViewController::priceCents(const PaymentProductModel& product)
{
    return ShopCartModel::priceCents(product.productPrice);
}

std::string PayMethodViewController::yuanText(int64_t cents)
{
    char text[32];
    uint64_t magnitude = cents < 0 ? static_cast<uint64_t>(-(cents + 1)) + 1 : static_cast<uint64_t>(cents);
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%02" PRIu64, cents < 0 ? "-" : "", magnitude / 100,
        magnitude % 100);
    return text;
}

std::string PayMethodViewController::weChatFee(int64_t cents) { return std::to_string(cents < 1 ? 1 : cents); }

void PayMethodViewController::alert(const std::string& title, const std::string& message)
{
    auto view = std::make_shared<ui::AlertView>(
        title, message, std::weak_ptr<ui::AlertViewDelegate>(), "OK", std::vector<std::string> {});
    view->show();
}

void PayMethodViewController::showMissingAccountAlert()
{
    auto view = std::make_shared<ui::AlertView>("提示", "缺少partner或者seller或者私钥。",
        std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
    view->show();
}

int PayMethodViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(m_payMethodArray.size()); }

std::shared_ptr<ui::TableViewCell> PayMethodViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PayMethodTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PayMethodTableViewCell::Identifier));
    if (!cell)
        cell = std::make_shared<PayMethodTableViewCell>();
    auto& [title, image] = m_payMethodArray.at(static_cast<size_t>(indexPath.row));
    cell->setPayMethodName(title, image);
    cell->setPaid(m_paid);
    return cell;
}

double PayMethodViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return PayMethodTableViewCell::Height;
}

void PayMethodViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    // A paid order is never handed to the wallet again; a payment the operator has not acknowledged is told
    // to it again instead.
    if (tellKeptPayment(true))
        return;
    if (m_paid) {
        Common::showBottomToast(kOrderPaid);
        return;
    }
    if (!Common::checkNetworkStatus()) {
        Common::showBottomToast("无法连接到网络，请检查网络后重试");
        return;
    }
    if (m_payment != 0 && m_payment != 1)
        return;
    // Each road shows the overlay itself once a payment is under way, and hides it with the outcome; an
    // alert instead of a payment leaves the page as it was, so another row can be tapped.
    if (indexPath.row == 0) {
        payWithAlipay();
    } else if (ui::Application::shared().canOpenURL("weixin://")) {
        payWithWeChat();
    } else {
        auto view = std::make_shared<ui::AlertView>("提示", "手机未安装微信，请安装微信",
            std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
        view->show();
    }
}

void PayMethodViewController::navBarLeftItemBackBtnClick()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // Back always lands on the resident's goods orders, in place of the page that opened this one. A stack's
    // root (a tab's first page) stays: the orders go above it, so that their back arrow leads to it.
    auto stack = navigation->viewControllers();
    auto self = shared_from_this();
    auto position = std::find(stack.begin(), stack.end(), self);
    if (position == stack.end())
        return;
    if (position - stack.begin() > 1)
        position = stack.erase(position - 1);
    if (auto orders = Screens::make(Screens::shared().myOrders, "PersonalCenterMyOrderViewController", 0))
        stack.insert(position, orders);
    navigation->setViewControllers(stack, false);
    navigation->popViewController(true);
}
