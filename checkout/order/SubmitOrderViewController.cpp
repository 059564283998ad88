/*
 * Runs the older order page. viewDidLoad builds a table of four choice rows with a money header
 * and a footer holding the remark box and the submit button, fetches the default address, and
 * fixes how many orders a submission sends. A tap on submit checks the address, contact and pay
 * method, then builds one goods order and one order per service line under a fresh order id, keeps
 * them in the store, and sends each one. Every reply passes through replyReceived, and every
 * acceptance through orderAccepted and removeLines. Orders that got no answer stay in m_kept and
 * are sent again unchanged on the next tap.
 */
#include "checkout/order/SubmitOrderViewController.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "app/CartBottomBar.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/order/ContactSelect.h"
#include "checkout/order/OrderSubmission.h"
#include "checkout/order/SubmitOrderTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// The header card starts 10 points down and is 175 tall; it holds the title and four 30-point
// lines at 40, 70, 100 and 130, the last ending at 160.
constexpr double kHeaderHeight { 195 };
// Footer height with the remark at its minimum; layoutFooter adds whatever the remark grows by.
constexpr double kFooterHeight { 134 };

// Every amount is kept in whole cents and formatted by the cart model, so the labels and the goods
// order's totalMoney read alike.
std::string money(int64_t cents) { return ShopCartModel::priceText(cents); }

// Forwards the remark view's two calls to the page through a weak pointer, so this forwarder,
// which the page owns, never keeps the page alive.
class RemarkDelegate : public ui::TextViewDelegate {
public:
    explicit RemarkDelegate(std::weak_ptr<SubmitOrderViewController> page)
        : m_page(std::move(page))
    {
    }
    bool textViewShouldBeginEditing(ui::TextView& view) override
    {
        auto page = m_page.lock();
        // With the page gone, editing is allowed rather than refused.
        return !page || page->textViewShouldBeginEditing(view);
    }
    void textViewDidChange(ui::TextView& view) override
    {
        if (auto page = m_page.lock())
            page->textViewDidChange(view);
    }

private:
    std::weak_ptr<SubmitOrderViewController> m_page;
};

}

std::shared_ptr<SubmitOrderViewController> SubmitOrderViewController::self()
{
    return std::static_pointer_cast<SubmitOrderViewController>(shared_from_this());
}

// Rounds to the nearest cent instead of truncating: 19.99 times 100 can land just under 1999 in
// floating point, and llround still gives 1999. showMoney in viewDidLoad replaces this figure with
// the page's own.
void SubmitOrderViewController::setTotalVal(double total) { m_totalCents = std::llround(total * 100); }

int64_t SubmitOrderViewController::goodsCents(const ShopCartModel::List& goods)
{
    int64_t cents { 0 };
    // Each line adds its price in cents times its count: a 1250-cent line with count 2 adds 2500.
    for (auto& line : goods)
        cents += ShopCartModel::priceCents(line->currentPrice()) * line->count();
    return cents;
}

int64_t SubmitOrderViewController::orderCents() const
{
    // The goods at their current prices, the services at theirs: what the orders are made for.
    auto cents = goodsCents(tickedLines(0));
    // A service line adds its price once, whatever its count, matching the single order each
    // service line gets.
    for (auto& line : tickedLines(1))
        cents += ShopCartModel::priceCents(line->currentPrice());
    return cents;
}

void SubmitOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("提交订单");
    setNavBarLeftItemAsBackArrow();

    auto& login = LoginConfig::Instance();
    m_name = login.userName();
    m_telno = login.userAccount();
    m_contact = m_name + "   " + m_telno;
    m_payMethod = "货到付款";
    m_addr = kNoAddress;
    m_submitDataArray.clear();
    m_remarkTextHeight = kRemarkMinHeight;

    m_tableView = ui::make<ui::TableView>(view()->bounds());
    // cellForRowAtIndexPath dequeues this identifier and casts the cell, which relies on this
    // factory making only SubmitOrderTableViewCell.
    m_tableView->registerCell("SubmitOrderTableViewCell", [] { return SubmitOrderTableViewCell::make(); });
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->addSubview(m_tableView);
    // The header and footer are built after the table exists, because both install themselves on
    // it.
    buildHeader();
    buildFooter();
    ui::EndEditingTapGestureRecognizer::addTo(*m_tableView);
    // The address arrives asynchronously; until then the row shows the kNoAddress prompt, and
    // submitting refuses it.
    getDefaultAddress();

    showMoney();
    m_carBar = CartBottomBar::instanceCartBottomBar();
    m_hasSubmittedCount = 0;
    // All ticked goods lines make one order and each ticked service line makes its own: 3 goods
    // lines and 2 service lines give 1 + 2 = 3. orderAccepted and replyReceived compare against
    // this number.
    m_shouldSubmitCount = (tickedLines(0).empty() ? 0 : 1) + static_cast<int64_t>(tickedLines(1).size());
}

void SubmitOrderViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // The rows are rebuilt on every appearance, so an address or contact chosen on a pushed page
    // shows once that page is popped.
    rebuildRows();
}

void SubmitOrderViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void SubmitOrderViewController::buildHeader()
{
    auto width = ui::Window::screenSize().width;
    m_headerView = ui::make<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
    auto card = ui::make<ui::View>(ui::Rect(0, 10, width, kHeaderHeight - 20));
    card->setBackgroundColor(ui::Color::whiteColor());
    m_headerView->addSubview(card);
    auto title = ui::make<ui::Label>(ui::Rect(15, 5, width - 30, 30));
    title->setText("订单金额");
    title->setFont(ui::Font::boldSystemFont(15));
    card->addSubview(title);
    // Adds a grey caption on the left and returns the right-aligned value label beside it on the
    // same line.
    auto addLine = [&](double top, const std::string& caption) {
        auto label = ui::make<ui::Label>(ui::Rect(15, top, 100, 30));
        label->setText(caption);
        label->setTextColor(ui::Color::rgb255(131, 131, 131));
        card->addSubview(label);
        auto value = ui::make<ui::Label>(ui::Rect(115, top, width - 130, 30));
        value->setTextAlignment(ui::TextAlignment::Right);
        value->setTextColor(ui::Color::rgb255(57, 57, 57));
        card->addSubview(value);
        return value;
    };
    m_waresMoneyLabel = addLine(40, "商品金额");
    m_dispatchMoneyLabel = addLine(70, "运费");
    // Delivery fee and discount stay at zero; only the goods and total labels change, in
    // showMoney.
    m_dispatchMoneyLabel->setText("0.00");
    m_discountMoneyLabel = addLine(100, "优惠");
    m_discountMoneyLabel->setText("0.00");
    m_totalMoneyLabel = addLine(130, "合计");
    m_totalMoneyLabel->setTextColor(ui::Color::rgb255(236, 68, 17));
    m_tableView->setTableHeaderView(m_headerView);
}

void SubmitOrderViewController::buildFooter()
{
    auto width = ui::Window::screenSize().width;
    m_footerView = ui::make<ui::View>(ui::Rect(0, 0, width, kFooterHeight));
    m_remarkBgView = ui::make<ui::View>();
    m_remarkBgView->setBackgroundColor(ui::Color::whiteColor());
    m_footerView->addSubview(m_remarkBgView);
    m_remarkTextView = ui::make<ui::TextView>();
    m_remarkTextView->setFont(ui::Font::systemFont(14));
    m_remarkTextView->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_remarkTextView->setText(kRemarkHint);
    m_remarkDelegate = std::make_shared<RemarkDelegate>(self());
    m_remarkTextView->setDelegate(m_remarkDelegate);
    m_remarkBgView->addSubview(m_remarkTextView);
    m_submitButton = ui::Button::make();
    m_submitButton->setTitle("提交订单");
    m_submitButton->setTitleColor(ui::Color::whiteColor());
    m_submitButton->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    m_submitButton->setCornerRadius(4);
    std::weak_ptr<SubmitOrderViewController> weak = self();
    // The button keeps this closure and the page owns the button, so the page is captured weakly.
    m_submitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->submitBtnClickHandler();
    });
    m_footerView->addSubview(m_submitButton);
    layoutFooter();
}

void SubmitOrderViewController::layoutFooter()
{
    auto width = ui::Window::screenSize().width;
    double grown = m_remarkTextHeight - kRemarkMinHeight;
    // The footer grows by the remark's height above its minimum, plus 3 points once grown: a
    // 50-point remark gives 17 + 134 + 3 = 154, while at 33 points it stays 134.
    m_footerView->setFrame(ui::Rect(0, 0, width, grown + kFooterHeight + (grown > 0 ? 3 : 0)));
    m_remarkBgView->setFrame(ui::Rect(0, 10, width, m_remarkTextHeight + 10));
    m_remarkTextView->setFrame(ui::Rect(10, 5, width - 20, m_remarkTextHeight));
    // The button sits 40 points below the remark's height, which puts it at y 73 when the remark
    // is at its minimum.
    m_submitButton->setFrame(ui::Rect(15, m_remarkTextHeight + 40, width - 30, 44));
    // The footer is set again so the table picks up its new height.
    m_tableView->setTableFooterView(m_footerView);
}

void SubmitOrderViewController::showMoney()
{
    // What the page shows is what its orders are made for, whatever figure the opener had.
    m_totalCents = orderCents();
    m_waresMoneyLabel->setText(money(m_totalCents));
    m_totalMoneyLabel->setText(money(m_totalCents));
}

void SubmitOrderViewController::rebuildRows()
{
    // The row order fixes what didSelectRowAtIndexPath opens: 0 address, 1 contact, 2 pay method,
    // 3 coupons. Each pair is an image name and a text.
    m_submitDataArray = { { "address", m_addr }, { "MyOrderDetailTime", m_contact }, { "MoneyIcon", m_payMethod },
        { "CouponIcon", "优惠券" } };
    if (m_tableView)
        m_tableView->reloadData();
}

void SubmitOrderViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    if (auto* navigation = navigationController(); navigation && screen)
        navigation->pushViewController(screen, true);
}

ShopCartModel::List SubmitOrderViewController::tickedLines(int64_t type) const
{
    ShopCartModel::List lines;
    // Only selected lines of the given type are taken; on this page type 0 is ordered as goods and
    // type 1 as services.
    for (auto& line : m_cartArray) {
        if (line && line->isSelected() && line->type() == type)
            lines.push_back(line);
    }
    return lines;
}

void SubmitOrderViewController::getDefaultAddress()
{
    auto page = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmDefaultLocation", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation",
        [page](RecordList records) {
            // The last record is used. An empty reply keeps the prompt, but the rows are rebuilt
            // either way.
            if (!records.empty()) {
                RoadData road(records.back());
                page->m_addr = road.projectName() + "  " + road.address();
                page->m_projectId = road.projectId();
                page->m_buildingId = road.buildingId();
            }
            page->rebuildRows();
        },
        // The address row keeps its prompt, which submitting asks to fill.
        RequestFailure::toast());
}

std::string SubmitOrderViewController::remarks() const
{
    auto text = m_remarkTextView ? m_remarkTextView->text() : std::string();
    // The untouched prompt reads as an empty remark, so the prompt itself is never sent.
    return text == kRemarkHint ? std::string() : text;
}

void SubmitOrderViewController::submitBtnClickHandler()
{
    // One submission at a time: a tap while its orders are being sent sends nothing more.
    if (m_repliesAwaited > 0)
        return;
    // The checks run in this order, each stopping with its toast: address (the prompt counts as
    // none), then contact, then pay method.
    if (m_addr.empty() || m_addr == kNoAddress) {
        Common::showBottomToast(kNoAddress);
        return;
    }
    if (m_contact.empty()) {
        Common::showBottomToast("请选择联系人");
        return;
    }
    if (m_payMethod.empty()) {
        Common::showBottomToast("选择支付方式");
        return;
    }
    // A submission whose answers did not all come is sent again as it was, under its order id: an order that was
    // made meanwhile is answered as made, never made twice.
    if (!m_kept.empty()) {
        // This loops over a copy, because each answer erases its order from m_kept and would
        // otherwise change the vector mid-loop.
        for (auto& order : std::vector<PendingSubOrder>(m_kept))
            send(order);
        return;
    }
    submitWaresDataToServer();
}

void SubmitOrderViewController::submitWaresDataToServer()
{
    // Every order of this page is sent unpaid, whatever was chosen.
    m_payMethod = "在线支付";
    // Only a new submission gets a fresh id; resending kept orders reuses the ids they were kept
    // with.
    auto orderId = Common::getUUIDString();
    auto userId = LoginConfig::Instance().userID();
    std::vector<PendingSubOrder> orders;
    auto goods = tickedLines(0);
    if (!goods.empty()) {
        // Each line "wsId:currentPrice:count", and the order's amount the sum of price times count: what the page
        // shows, which the operator checks line by line.
        std::string goodsIds;
        for (auto& line : goods) {
            // Entries are joined by commas, for example "a:12.50:2,b:3.00:1" for two lines.
            if (!goodsIds.empty())
                goodsIds += ",";
            goodsIds += line->wsId().value_or("") + ":" + line->currentPrice().value_or("") + ":"
                + std::to_string(line->count());
        }
        // totalMoney is the sum of price times count over the same lines listed in goodsIds, so
        // the operator's line-by-line check matches it.
        Parameters parameters { { "orderId", orderId }, { "ownerid", userId }, { "address", m_addr },
            { "payment", "0" }, { "linkName", m_name }, { "linkTel", m_telno }, { "moduleType", "2" },
            { "remarks", remarks() }, { "goodsIds", goodsIds }, { "totalMoney", money(goodsCents(goods)) } };
        // The goods order's sub-order number is the order id itself; each service order's is the
        // order id, a slash, and its wsId.
        orders.push_back(OrderSubmission::make(orderId, orderId, std::move(parameters), goods));
        orders.back().operation = OrderSubmission::kOlderGoodsOrder;
    }
    for (auto& line : tickedLines(1)) {
        // An appointment time is sent only for appointment type 2; other types send it empty.
        Parameters parameters { { "orderId", orderId }, { "userId", userId }, { "projectId", m_projectId },
            { "address", m_addr }, { "buildingId", m_buildingId }, { "linkName", m_name }, { "linkTel", m_telno },
            { "serviceId", line->wsId().value_or("") }, { "type", std::to_string(line->appointmentType()) },
            { "appointmenTime", line->appointmentType() == 2 ? line->serviceTime().value_or("") : std::string() },
            { "remarks", remarks() }, { "materials", "" }, { "payment", "0" }, { "ifPay", "0" },
            { "money", line->currentPrice().value_or("") } };
        // A service's wsId makes its sub-order number unique within the submission, which send's
        // erase relies on.
        auto subOrderNo = orderId + "/" + line->wsId().value_or("");
        orders.push_back(OrderSubmission::make(orderId, subOrderNo, std::move(parameters), { line }));
        orders.back().operation = OrderSubmission::kOlderServiceOrder;
    }
    // Nothing is sent that the store cannot keep: the orders until their answers come, an accepted order's lines
    // leaving the cart.
    if (!OrderSubmission::keepBeforeSending(orders))
        return;
    // This runs only once the store has kept the orders. m_kept is filled before any send, so each
    // answer can find and erase its order.
    m_kept = orders;
    for (auto& order : orders)
        send(order);
}

void SubmitOrderViewController::send(const PendingSubOrder& order)
{
    auto page = self();
    // Goods orders pass 2 to the result page and service orders pass 1; the result page shows the
    // code of whichever order's acceptance completes the count.
    int resultCode = order.operation == OrderSubmission::kOlderGoodsOrder ? 2 : 1;
    // The count rises before the request goes out, so a tap during the request is refused, and
    // every reply or failure lowers it through replyReceived.
    ++m_repliesAwaited;
    OrderSubmission::sendKept(
        order, *this,
        [page, order, resultCode](bool made) {
            // Any answer, whether made or refused, ends the order's keeping; only a request
            // failure leaves it kept for resending.
            std::erase_if(
                page->m_kept, [&](const PendingSubOrder& each) { return each.subOrderNo == order.subOrderNo; });
            // A made order counts toward the result page and takes its lines off the page; a
            // refused one shows a toast and keeps its lines.
            if (made) {
                page->orderAccepted(resultCode);
                page->removeLines(order);
            } else {
                Common::showBottomToast("订单提交失败");
            }
            page->replyReceived();
        },
        // Without an answer the order stays kept, and a tap again sends it as it was.
        RequestFailure::toast([page](const RequestError&) { page->replyReceived(); }));
}

void SubmitOrderViewController::orderAccepted(int resultCode)
{
    // Each acceptance counts once, and the result page opens only when the count equals
    // m_shouldSubmitCount: with 3 orders, only the third acceptance opens it.
    ++m_hasSubmittedCount;
    if (m_hasSubmittedCount != m_shouldSubmitCount)
        return;
    auto result = std::make_shared<CommitResultViewController>();
    result->setResultDesc("您选择的商品已经提交成功");
    result->setEFromViewID(resultCode);
    pushScreen(result);
}

void SubmitOrderViewController::replyReceived()
{
    // The count never goes below zero.
    if (m_repliesAwaited > 0)
        --m_repliesAwaited;
    // When every order has replied but not all were accepted, the money is recomputed from the
    // lines still on the page.
    ++m_hasReturnResultCount;
    if (m_hasReturnResultCount == m_shouldSubmitCount && m_hasSubmittedCount != m_shouldSubmitCount)
        showMoney();
}

void SubmitOrderViewController::removeLines(const PendingSubOrder& order)
{
    // The made order's lines have left the local cart, the server's cart and the cart count (settled); the page
    // lets them go too.
    std::erase_if(m_cartArray, [&order](const std::shared_ptr<ShopCartModel>& line) {
        // A line leaves when its (wsId, waresStyle) pair is among the order's lines.
        PendingSubOrder::Line key { line->wsId(), line->waresStyle() };
        return std::find(order.lines.begin(), order.lines.end(), key) != order.lines.end();
    });
    // The second tab's badge shows the cart bar's count and is cleared when the count is below 1;
    // with no cart bar the count is 0.
    auto count = m_carBar ? m_carBar->totalCount() : 0;
    if (auto* tabs = tabBarController(); tabs && tabs->viewControllers().size() > 1)
        tabs->viewControllers()[1]->tabBarItem().badgeValue = count < 1 ? std::string() : std::to_string(count);
}

void SubmitOrderViewController::setSelectedContactName(const std::string& name, const std::string& telno)
{
    // The same three-space format as in viewDidLoad; the row changes in viewWillAppear once the
    // contact page is popped.
    m_contact = name + "   " + telno;
    m_name = name;
    m_telno = telno;
}

void SubmitOrderViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    auto title = sheet.buttonTitleAtIndex(index);
    // Cancel, or any other title, leaves the method as it was.
    if (title == "货到付款" || title == "在线支付")
        m_payMethod = title;
    rebuildRows();
}

bool SubmitOrderViewController::textViewShouldBeginEditing(ui::TextView& textView)
{
    // Only the prompt is cleared; written text stays.
    if (textView.text() == kRemarkHint)
        textView.setText("");
    return true;
}

void SubmitOrderViewController::textViewDidChange(ui::TextView& textView)
{
    // The text is measured at the view's width with a tall bound, so only the height it needs
    // comes back.
    auto needed = textView.sizeThatFits(ui::Size { textView.frame().width(), 10000 }).height;
    if (needed == m_remarkTextHeight)
        return;
    // The height never drops below 33 points, so deleting lines shrinks the box back to its
    // minimum and no further.
    m_remarkTextHeight = std::max(kRemarkMinHeight, needed);
    layoutFooter();
    // Scrolls past the keyboard by the remark's growth plus 5 points, keeping the growing box
    // above the keyboard: 17 points of growth scroll 22 points beyond the keyboard height.
    m_tableView->setContentOffset(
        ui::Point { 0, keyboardHeight() + (m_remarkTextHeight - kRemarkMinHeight) + 5 }, false);
}

void SubmitOrderViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // Scrolls the table up by the keyboard's height so the remark box and the submit button stay
    // above the keyboard.
    m_tableView->setContentOffset(ui::Point { 0, keyboardHeight() }, true);
}

void SubmitOrderViewController::keyboardDidHide()
{
    BaseViewController::keyboardDidHide();
    // The table returns to its top once the keyboard has gone.
    m_tableView->setContentOffset(ui::Point { 0, 0 }, true);
}

int SubmitOrderViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_submitDataArray.size());
}

std::shared_ptr<ui::TableViewCell> SubmitOrderViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<SubmitOrderTableViewCell>(
        table.dequeueReusableCellWithIdentifier("SubmitOrderTableViewCell"));
    // at() throws for any row beyond the four that rebuildRows builds.
    cell->loadCellData(m_submitDataArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

double SubmitOrderViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return SubmitOrderTableViewCell::kHeight;
}

void SubmitOrderViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    std::weak_ptr<SubmitOrderViewController> weak = self();
    switch (indexPath.row) {
    case 0: {
        auto book = std::make_shared<RoadAddressManageViewController>();
        book->setIsAddressSel(1);
        // The chosen address is only stored here; the row shows it when viewWillAppear runs after
        // the book is popped.
        book->selectAddressProjectIdAndBuildingId
            = [weak](const std::string& label, const std::string& projectId, const std::string& buildingId) {
                  if (auto page = weak.lock()) {
                      page->m_addr = label;
                      page->m_projectId = projectId;
                      page->m_buildingId = buildingId;
                  }
              };
        pushScreen(book);
        break;
    }
    case 1: {
        auto contact = std::make_shared<ContactSelect>();
        contact->setStrName(m_name);
        contact->setStrTelno(m_telno);
        // The contact page answers through setSelectedContactName on this page.
        contact->setDelegate(std::static_pointer_cast<ContactSelectDelegate>(self()));
        pushScreen(contact);
        break;
    }
    case 2: {
        // The two method titles here are the only ones clickedButtonAtIndex accepts; any other
        // title, including cancel, changes nothing.
        auto sheet = std::make_shared<ui::ActionSheet>("", std::static_pointer_cast<ui::ActionSheetDelegate>(self()),
            "取消", "", std::vector<std::string> { "货到付款", "在线支付" });
        sheet->showInView(view());
        break;
    }
    case 3:
        // The coupon row opens the shared coupon screen and brings nothing back to this page.
        pushScreen(Screens::make(Screens::shared().myCoupons, "CouponViewController"));
        break;
    default:
        break;
    }
}
