#include "checkout/payment/PayMethodViewController.h"

#include "app/AppDelegate.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/NetworkHelper.h"
#include "app/PaymentKeeper.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "checkout/payment/PayMethodTableViewCell.h"
#include "checkout/payment/PaymentProductModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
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
    m_header = header;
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
    m_stateLabel = ui::make<ui::Label>(ui::Rect(15, 84, width - 30, 0));
    m_stateLabel->setFont(ui::Font::systemFont(14));
    m_stateLabel->setTextColor(ui::Color::rgb255(245, 86, 37));
    m_stateLabel->setNumberOfLines(0);
    m_stateLabel->setHidden(true);
    header->addSubview(m_stateLabel);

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

    std::weak_ptr<PayMethodViewController> weak = self;
    m_orderChanges = std::make_unique<ChangeWatch>(std::initializer_list<Changes::Kind> { Changes::Kind::Orders });
    m_orderChanges->onChange = [weak](Changes::Kind) {
        if (auto page = weak.lock(); page && page->m_paid)
            page->showKept();
    };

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
        if (succeeded) {
            delegate->paymentOkTodo();
            // Kept until the operator acknowledges it: said on the page, and told again while it stays on screen.
            self->showKept();
            self->scheduleRetell();
        } else {
            self->walletRefused();
        }
    });
}

PayMethodViewController::PayMethodViewController() = default;

PayMethodViewController::~PayMethodViewController() { listenForNetwork(false); }

void PayMethodViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    listenForNetwork(true);
    m_retellWait = kFirstRetell;
    if (tellKeptPayment(false))
        scheduleRetell();
}

void PayMethodViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    listenForNetwork(false);
    stopRetelling();
}

void PayMethodViewController::listenForNetwork(bool listen)
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    if (!listen) {
        if (m_networkToken)
            centre.removeObserver(m_networkToken);
        m_networkToken = 0;
        return;
    }
    if (m_networkToken)
        return;
    std::weak_ptr<PayMethodViewController> weak = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    m_networkToken
        = centre.addObserver(NetworkHelper::ReachableAgainNotification, [weak](const foundation::Notification&) {
              auto page = weak.lock();
              if (!page)
                  return;
              // The acknowledgement most likely failed for want of a network: told now, and the waits start again.
              page->m_retellWait = kFirstRetell;
              if (page->tellKeptPayment(false))
                  page->scheduleRetell();
          });
}

void PayMethodViewController::scheduleRetell()
{
    stopRetelling();
    auto kept = PaymentKeeper::kept(m_orderId);
    if (!kept || kept->refused)
        return;
    std::weak_ptr<PayMethodViewController> weak = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    m_retellTimer = foundation::RunLoop::main().scheduleTimer(m_retellWait, false, [weak](foundation::Timer&) {
        auto page = weak.lock();
        if (!page)
            return;
        page->m_retellTimer.reset();
        page->m_retellWait = std::min(page->m_retellWait * 2, std::chrono::seconds(kLongestRetell));
        // Told again only while a payment is kept; the acknowledgement forgets it and lands on the road's page.
        if (page->tellKeptPayment(false))
            page->scheduleRetell();
    });
}

void PayMethodViewController::stopRetelling()
{
    if (m_retellTimer)
        m_retellTimer->invalidate();
    m_retellTimer.reset();
}

void PayMethodViewController::markPaid()
{
    if (!m_paid) {
        m_paid = true;
        if (m_tableView)
            m_tableView->reloadData();
    }
    showKept();
}

void PayMethodViewController::markUnpayable(const std::string& rowMark, const std::string& why)
{
    m_rowMark = rowMark;
    setStateText(why);
    if (m_tableView)
        m_tableView->reloadData();
}

std::string PayMethodViewController::stateText() const
{
    return m_stateLabel && !m_stateLabel->isHidden() ? m_stateLabel->text() : std::string();
}

bool PayMethodViewController::showKept()
{
    auto kept = PaymentKeeper::kept(m_orderId);
    if (kept)
        setStateText(PaymentKeeper::keptText(*kept));
    else if (m_paid)
        setStateText(PaymentKeeper::payabilityText(PaymentKeeper::Payability::Paid));
    return kept.has_value();
}

void PayMethodViewController::setStateText(const std::string& text)
{
    if (!m_stateLabel || !m_header || !m_tableView)
        return;
    double width = m_header->frame().size.width;
    double height = 0;
    m_stateLabel->setText(text);
    if (!text.empty())
        height = m_stateLabel->sizeThatFits(ui::Size(width - 30, 1000)).height;
    m_stateLabel->setHidden(text.empty());
    m_stateLabel->setFrame(ui::Rect(15, 84, width - 30, height));
    m_header->setFrame(ui::Rect(0, 0, width, text.empty() ? 90 : 84 + height + 12));
    m_tableView->setTableHeaderView(m_header);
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
    // The road's page reports it; the keeper sends nothing while an acknowledgement of it is on its way.
    if (auto delegate = this->delegate()) {
        delegate->paymentOkTodo();
        return true;
    }
    // No page of its road is there to hear it: the keeper tells the operator itself, and the resident lands on
    // the road's page once it is acknowledged.
    std::weak_ptr<PayMethodViewController> weak = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    PaymentKeeper::report(
        *this, *kept,
        [weak](const KeptPayment& payment, const PaymentKeeper::Answer& answer) {
            auto page = weak.lock();
            if (!page)
                return;
            page->showKept();
            auto* navigation = page->navigationController();
            if (auto landing = PaymentKeeper::landing(payment, answer); landing && navigation)
                navigation->pushViewController(landing, true);
        },
        [weak](const KeptPayment&) {
            if (auto page = weak.lock())
                page->showKept();
        },
        // Its answer on its way lands the resident; the page says meanwhile that the payment waits for it.
        [weak](const KeptPayment&) {
            if (auto page = weak.lock())
                page->showKept();
        },
        // Still kept: said on the page, and told again.
        RequestFailure::toast());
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
    std::snprintf(
        text, sizeof text, "%s%" PRIu64 ".%02" PRIu64, cents < 0 ? "-" : "", magnitude / 100, magnitude % 100);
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

int PayMethodViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_payMethodArray.size());
}

std::shared_ptr<ui::TableViewCell> PayMethodViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PayMethodTableViewCell>(
        table.dequeueReusableCellWithIdentifier(PayMethodTableViewCell::Identifier));
    if (!cell)
        cell = std::make_shared<PayMethodTableViewCell>();
    auto& [title, image] = m_payMethodArray.at(static_cast<size_t>(indexPath.row));
    cell->setPayMethodName(title, image);
    cell->setMark(m_paid ? "（已支付）" : m_rowMark);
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
    if (m_rowMark == kPartlyPaidMark) {
        offerTheGoodsOrders(stateText());
        return;
    }
    if (!m_rowMark.empty()) {
        Common::showBottomToast(stateText());
        return;
    }
    if (!Common::checkNetworkStatus()) {
        Common::showBottomToast(kNoNetworkText);
        return;
    }
    if (m_payment != 0 && m_payment != 1)
        return;
    if (m_checking)
        return;
    // A payment the store could not keep could not be told again were its acknowledgement lost: nothing is paid.
    if (auto problem = DBOperation::Instance().keepingProblem()) {
        foundation::Log::warning("pay page: the store cannot keep a payment; nothing handed to the wallet");
        Common::showBottomToast(*problem);
        return;
    }
    payAfterChecks(indexPath.row);
}

void PayMethodViewController::payAfterChecks(int row)
{
    auto delegate = this->delegate();
    auto order = delegate ? delegate->payableOrder() : std::nullopt;
    if (!order) {
        pay(row);
        return;
    }
    m_checking = true;
    std::weak_ptr<PayMethodViewController> weak = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    PaymentKeeper::askPayable(
        *this, *order,
        [weak, row](PaymentKeeper::Payability payability, const std::string& why) {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_checking = false;
            switch (payability) {
            case PaymentKeeper::Payability::Payable:
                page->pay(row);
                return;
            case PaymentKeeper::Payability::Paid:
                page->markPaid();
                Common::showBottomToast(why);
                return;
            default:
                page->sayUnpayable(payability, why);
                return;
            }
        },
        RequestFailure::toast([weak](const RequestError&) {
            if (auto page = weak.lock())
                page->m_checking = false;
        }));
}

// An order that cannot be paid here: closed, not known, or partly paid elsewhere. One payment pays the sub-orders
// together, so the ones still open of a partly paid order are paid each on its own, from the resident's goods
// orders, and the paid one is never paid again.
void PayMethodViewController::sayUnpayable(PaymentKeeper::Payability payability, const std::string& why)
{
    switch (payability) {
    case PaymentKeeper::Payability::PartlyPaid:
        markUnpayable(kPartlyPaidMark, why);
        offerTheGoodsOrders(why);
        return;
    case PaymentKeeper::Payability::Closed:
        markUnpayable("（已关闭）", why);
        break;
    default:
        markUnpayable("（不可支付）", why);
        break;
    }
    Common::showBottomToast(why);
}

void PayMethodViewController::walletRefused()
{
    auto delegate = this->delegate();
    auto order = delegate ? delegate->payableOrder() : std::nullopt;
    if (!order) {
        paymentTookNothing();
        return;
    }
    // The wallet refuses a trade that it paid already, for this home or another of the resident's: the operator
    // says whether the order was paid, and a paid one lands where its payment lands, never on "支付失败".
    m_checking = true;
    std::weak_ptr<PayMethodViewController> weak = std::static_pointer_cast<PayMethodViewController>(shared_from_this());
    PaymentKeeper::askPayable(
        *this, *order,
        [weak](PaymentKeeper::Payability payability, const std::string& why) {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_checking = false;
            auto delegate = page->delegate();
            switch (payability) {
            case PaymentKeeper::Payability::Paid:
                page->markPaid();
                if (delegate)
                    delegate->paidElsewhere();
                return;
            case PaymentKeeper::Payability::Payable:
                page->paymentTookNothing();
                return;
            default:
                page->sayUnpayable(payability, why);
                return;
            }
        },
        // Whether it was paid is not known: the page stays, and the next tap asks the operator first.
        RequestFailure::toast([weak](const RequestError&) {
            if (auto page = weak.lock())
                page->m_checking = false;
        }));
}

void PayMethodViewController::paymentTookNothing()
{
    setStateText(kNothingTaken);
    if (auto delegate = this->delegate())
        delegate->paymentFailTodo();
}

void PayMethodViewController::pay(int row)
{
    // Each road shows the overlay itself once a payment is under way, and hides it with the outcome; an
    // alert instead of a payment leaves the page as it was, so another row can be tapped.
    if (row == 0) {
        payWithAlipay();
    } else if (ui::Application::shared().canOpenURL("weixin://")) {
        payWithWeChat();
    } else {
        auto view = std::make_shared<ui::AlertView>("提示", "手机未安装微信，请安装微信",
            std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
        view->show();
    }
}

void PayMethodViewController::offerTheGoodsOrders(const std::string& why)
{
    auto view = std::make_shared<ui::AlertView>("提示", why,
        std::static_pointer_cast<ui::AlertViewDelegate>(
            std::static_pointer_cast<PayMethodViewController>(shared_from_this())),
        "取消", std::vector<std::string> { kToGoodsOrders });
    view->setTag(GoodsOrdersAlertTag);
    view->show();
}

void PayMethodViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() != GoodsOrdersAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    if (index != alert.cancelButtonIndex())
        navBarLeftItemBackBtnClick();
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
