/*
 * Shows one order's detail page, either a goods or service order or, when the order type is 2, a
 * group-buy order with its tickets. viewDidLoad builds the header and footer for that type, and
 * each named label goes into m_labels. requestOrder then replaces m_orderDetail with the parsed
 * records. The first record fills those labels, and the table reads its rows from that record's
 * lines or tickets. m_changes and m_stale decide whether a later appearance asks the server again,
 * and m_record remembers whether any answer has loaded. Row taps, the row delegate, the operation
 * button and the right nav button all read that first record to open the next page.
 */
#include "orders/PersonalCenterMyOrderDetailViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PXImagePickerViewController.h"
#include "app/PaymentKeeper.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "money/LineRefund.h"
#include "orders/PersonalCenterMyOrderCouponDetailCell.h"
#include "orders/PersonalCenterMyOrderServiceDetailCell.h"
#include "orders/comments/PersonalCenterArbitrateViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Every caption row in the heads and footers is this tall, and their frame heights are counted in
// multiples of it.
constexpr double kRowHeight = 24;
const ui::Color kCaption = ui::Color::rgb255(125, 125, 125);
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);

// An amount text read the way the page reads every amount: its leading number in whole cents, 0 without one.
int64_t centsOf(const std::optional<std::string>& text) { return ShopCartModel::priceCents(text); }

// The goods' own amount: what was paid plus the coupon's discount less the delivery fee. Absurd amounts stop
// at the largest one rather than wrap.
int64_t goodsCents(int64_t paid, int64_t coupon, int64_t delivery)
{
    // Worked example: paid 1500, coupon 300 and delivery 500 give 1500 + 300 - 500 = 1300 cents.
    // An addition can only overflow when both addends share a sign, so paid's sign tells which end
    // it hit. A subtraction overflows downward only when delivery is positive.
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t sum = 0;
    if (__builtin_add_overflow(paid, coupon, &sum))
        return paid < 0 ? -kLargest : kLargest;
    if (__builtin_sub_overflow(sum, delivery, &sum))
        return delivery > 0 ? -kLargest : kLargest;
    return sum;
}

// "ifPay" "0": nothing has been paid for the order yet.
bool isUnpaid(const CommodityOrderDetailModel& order) { return order.payInfo.ifPay == "0"; }

// A whole number above zero, or nothing.
std::optional<long> positiveCount(const std::optional<std::string>& text)
{
    // from_chars must consume the whole text. It does not skip spaces or take a leading '+', so
    // "3" gives 3, while " 3", "+3", "3a", "0" and a value too large for long all give nothing.
    if (!text || text->empty())
        return std::nullopt;
    long value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc {} || end != text->data() + text->size() || value <= 0)
        return std::nullopt;
    return value;
}

}

// Needs the page to be owned by a shared_ptr, because shared_from_this throws bad_weak_ptr
// otherwise. The data source, delegates and request closures all come from here.
std::shared_ptr<PersonalCenterMyOrderDetailViewController> PersonalCenterMyOrderDetailViewController::self()
{
    return std::static_pointer_cast<PersonalCenterMyOrderDetailViewController>(shared_from_this());
}

// Must be called before viewDidLoad, since the type picks the head, the endpoint and the row kind.
// 2 is a group-buy order, 1 a service order, and any other value a goods order.
void PersonalCenterMyOrderDetailViewController::setOrderId(const std::string& orderId, int64_t orderType)
{
    m_orderId = orderId;
    m_orderType = orderType;
}

std::string PersonalCenterMyOrderDetailViewController::getCouponsType(const std::string& code)
{
    // atoi turns non-numeric text into 0, so unknown or empty codes reach the default and give an
    // empty type name.
    switch (std::atoi(code.c_str())) {
    case 1:
        return "代金券";
    case 2:
        return "折扣券";
    case 3:
        return "满减券";
    case 4:
        return "买赠券";
    case 5:
        return "福利券";
    default:
        return {};
    }
}

int64_t PersonalCenterMyOrderDetailViewController::refundShareCents(const GrouponTicket& order, size_t selected)
{
    // What the resident paid, not the price before the coupon: a refund never gives back more than was paid.
    auto paid = order.payMoney && !order.payMoney->empty() ? order.payMoney : order.totalMoney;
    // A negative or unreadable amount counts as 0, so no share is ever negative.
    int64_t paidCents = std::max<int64_t>(ShopCartModel::priceCents(paid), 0);
    auto bought = positiveCount(order.quantity);
    // The bought quantity decides how many equal shares there are. Without a usable quantity, the
    // number of listed tickets is used instead.
    int64_t count = bought ? *bought : static_cast<int64_t>(order.ticketsList.size());
    if (count <= 0)
        return 0;
    // Tickets already in state "3" or "4" and not ticked now count as taken before, so the ticked
    // ones take the next shares in line. Null entries are skipped.
    auto refunded = std::count_if(order.ticketsList.begin(), order.ticketsList.end(), [](const auto& ticket) {
        return ticket && !ticket->isSelected && (ticket->ticketStatus == "3" || ticket->ticketStatus == "4");
    });
    // The first k tickets' shares together, rounded to the cent: the shares of all the tickets add up to the
    // amount paid exactly, and no more tickets than were bought are ever paid back.
    auto sharesOf = [paidCents, count](int64_t tickets) {
        // Clamping keeps a request for more tickets than were bought at the full amount paid.
        tickets = std::clamp<int64_t>(tickets, 0, count);
        auto whole = paidCents / count * tickets;
        // The remainder cents are spread pro rata and rounded. With 1000 cents and 3 tickets: one
        // ticket is 333, two are 666 + llround(0.667) = 667, and three are 999 + 1 = 1000.
        auto rest = static_cast<long double>(paidCents % count) * static_cast<long double>(tickets)
            / static_cast<long double>(count);
        return whole + std::llround(rest);
    };
    // Example: 1000 cents, 3 tickets, one already taken and one ticked gives sharesOf(2) -
    // sharesOf(1) = 667 - 333 = 334 cents.
    auto before = static_cast<int64_t>(refunded);
    return sharesOf(before + static_cast<int64_t>(selected)) - sharesOf(before);
}

// A linear search that returns the first label registered under the name, or null. Callers use the
// result directly, so every name they ask for must have been registered by the head built for this
// page's order type.
std::shared_ptr<ui::Label> PersonalCenterMyOrderDetailViewController::label(const std::string& name) const
{
    for (auto& [key, value] : m_labels) {
        if (key == name)
            return value;
    }
    return nullptr;
}

// The label's parent keeps it on screen. An empty name leaves it unregistered, which is how the
// fixed captions are made.
std::shared_ptr<ui::Label> PersonalCenterMyOrderDetailViewController::addLabel(
    const std::string& name, ui::View& parent, const ui::Rect& frame, const std::string& text, double fontSize)
{
    auto made = ui::make<ui::Label>(frame);
    made->setFont(ui::Font::systemFont(fontSize));
    made->setTextColor(kText);
    made->setText(text);
    parent.addSubview(made);
    if (!name.empty())
        m_labels.emplace_back(name, made);
    return made;
}

void PersonalCenterMyOrderDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("订单详情");
    setNavBarLeftItemAsBackArrow();

    // The table fills the whole view. It is inserted at index 0 so the navigation items stay above
    // it.
    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->registerCell(PersonalCenterMyOrderCommodityDetailCell::ReuseIdentifier,
        [] { return PersonalCenterMyOrderCommodityDetailCell::make(); });
    // Service orders show their lines in goods rows; the service row is there for a page that wants it.
    m_table->registerCell(PersonalCenterMyOrderServiceDetailCell::ReuseIdentifier,
        [] { return PersonalCenterMyOrderServiceDetailCell::make(); });
    m_table->registerCell(PersonalCenterMyOrderCouponDetailCell::ReuseIdentifier,
        [] { return PersonalCenterMyOrderCouponDetailCell::make(); });
    // Both casts depend on self(), so viewDidLoad may only run once a shared_ptr owns the page.
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    // Only one head is built per page, so names both heads use, such as "No" and "state", are
    // registered once.
    if (m_orderType == 2)
        buildCouponHead();
    else
        buildCommodityHead();
    m_table->setTableHeaderView(m_tableHead);
    m_table->setTableFooterView(m_tableFooter);
    view()->insertSubview(m_table, 0);

    // Clearing first means the table shows no rows until the first answer arrives.
    m_orderDetail.clear();
    // What changed before the page was made is in its first answer already.
    m_changes.take();
    requestOrder();

    // A goods or service order's right button opens the arbitration: it says so, as a button no one sees is one no
    // one finds.
    if (m_orderType == 2)
        setNavBarItemRightViewForNorImg("ShareBtnNor", "ShareBtnPre");
    else
        setNavBarRightItemTitle("仲裁", "", "");
}

// take() reports changes made since its last call. m_stale stays set until a successful answer
// clears it, so a reload that failed is tried again at the next appearance.
void PersonalCenterMyOrderDetailViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (m_changes.take())
        m_stale = true;
    // The table check keeps a call before viewDidLoad from requesting into a page that has no
    // table yet.
    if (m_stale && m_table)
        requestOrder();
}

void PersonalCenterMyOrderDetailViewController::buildCommodityHead()
{
    double width = ui::Window::screenSize().width;
    // 10 top margin, seven rows and 20 below give 198 points for the seven rows that follow.
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, 10 + 7 * kRowHeight + 20));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());
    auto& head = *m_tableHead;
    double value = width - 100;
    double y = 10;
    // The lambda takes y by reference, so each call places its row under the previous one. It
    // returns the value label so the caller can style it.
    auto row = [&](const std::string& caption, const std::string& name) {
        auto captionLabel = addLabel("", head, ui::Rect(15, y, 80, kRowHeight), caption);
        captionLabel->setTextColor(kCaption);
        auto made = addLabel(name, head, ui::Rect(95, y, value, kRowHeight), "");
        y += kRowHeight;
        return made;
    };
    row("订单编号：", "No");
    row("订单状态：", "state")->setTextColor(kOrange);
    row("联 系 人：", "name");
    row("地　　址：", "address")->setNumberOfLines(1);
    row("备　　注：", "remark");
    row("商　　家：", "sellerName");
    row("小　　区：", "projectName");

    // The footer is 20 + 5 rows + 20 tall. The white block starts 10 down and holds the five rows
    // from y = 5.
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, 20 + 5 * kRowHeight + 20));
    auto& foot = *m_tableFooter;
    auto block = ui::make<ui::View>(ui::Rect(0, 10, width, 5 * kRowHeight + 10));
    block->setBackgroundColor(ui::Color::whiteColor());
    foot.addSubview(block);
    y = 5;
    // "payment" and "useCoupon" keep this built text whenever fillCommodity does not overwrite it.
    // An online-paid goods order shows this default.
    addLabel("payment", *block, ui::Rect(15, y, width - 30, kRowHeight), "在线支付");
    y += kRowHeight;
    addLabel("useCoupon", *block, ui::Rect(15, y, width - 30, kRowHeight), "未使用优惠券")->setTextColor(kCaption);
    y += kRowHeight;
    // The caption sits at the left. The value is right-aligned in a 120-wide box ending 15 points
    // from the right edge.
    auto amountRow = [&](const std::string& captionName, const std::string& valueName) {
        addLabel(captionName, *block, ui::Rect(15, y, 120, kRowHeight), "")->setTextColor(kCaption);
        addLabel(valueName, *block, ui::Rect(width - 135, y, 120, kRowHeight), "")
            ->setTextAlignment(ui::TextAlignment::Right);
        y += kRowHeight;
    };
    amountRow("goodsMoneyLabel", "goodsMoney");
    amountRow("deliveryMoneyLabel", "commodityMaterialsPrice");
    addLabel("commodityTotalLabel", *block, ui::Rect(15, y, 120, kRowHeight), "实付款")->setTextColor(kCaption);
    auto total = addLabel("commodityTotalPrice", *block, ui::Rect(width - 135, y, 120, kRowHeight), "", 15);
    total->setTextAlignment(ui::TextAlignment::Right);
    total->setTextColor(kOrange);
}

void PersonalCenterMyOrderDetailViewController::buildCouponHead()
{
    double width = ui::Window::screenSize().width;
    // The head is 10 + 72 + 30 = 112 points tall. The bordered card inside it leaves 10 points of
    // margin at each side.
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, 10 + 3 * kRowHeight + 30));
    auto couponBaseView = ui::make<ui::View>(ui::Rect(10, 10, width - 20, 3 * kRowHeight + 20));
    couponBaseView->setBackgroundColor(ui::Color::whiteColor());
    couponBaseView->setBorderWidth(0.5);
    couponBaseView->setBorderColor(ui::Color::white(212.0 / 255));
    couponBaseView->setCornerRadius(1);
    couponBaseView->setClipsToBounds(true);
    m_tableHead->addSubview(couponBaseView);
    double y = 10;
    auto row = [&](const std::string& caption, const std::string& name) {
        addLabel("", *couponBaseView, ui::Rect(10, y, 80, kRowHeight), caption)->setTextColor(kCaption);
        auto made = addLabel(name, *couponBaseView, ui::Rect(90, y, width - 120, kRowHeight), "");
        y += kRowHeight;
        return made;
    };
    row("订单编号：", "No");
    row("团购名称：", "gpName");
    row("订单状态：", "state")->setTextColor(kOrange);

    // The footer's block is 82 points tall, from y 10 to 92. The operation button is placed at y
    // 102, just below it.
    m_tableFooter = ui::make<ui::View>(ui::Rect(0, 0, width, 3 * kRowHeight + 80));
    auto block = ui::make<ui::View>(ui::Rect(10, 10, width - 20, 3 * kRowHeight + 10));
    block->setBackgroundColor(ui::Color::whiteColor());
    m_tableFooter->addSubview(block);
    y = 5;
    auto amountRow = [&](const std::string& captionName, const std::string& valueName) {
        addLabel(captionName, *block, ui::Rect(10, y, 120, kRowHeight), "")->setTextColor(kCaption);
        addLabel(valueName, *block, ui::Rect(width - 150, y, 120, kRowHeight), "")
            ->setTextAlignment(ui::TextAlignment::Right);
        y += kRowHeight;
    };
    amountRow("label1", "labelValue1");
    amountRow("label2", "labelValue2");
    addLabel("", *block, ui::Rect(10, y, 120, kRowHeight), "合计")->setTextColor(kCaption);
    auto total = addLabel("totalPrice", *block, ui::Rect(width - 150, y, 120, kRowHeight), "", 15);
    total->setTextAlignment(ui::TextAlignment::Right);
    total->setTextColor(kOrange);

    // The operation area shows only when the order's state gives it something to do.
    m_operationButton = ui::Button::make(ui::Rect(width - 110, 3 * kRowHeight + 30, 100, 32));
    m_operationButton->setBackgroundColor(ui::Color::whiteColor());
    m_operationButton->setBorderWidth(0.5);
    m_operationButton->setBorderColor(ui::Color::white(210.0 / 255));
    m_operationButton->setCornerRadius(0.2);
    m_operationButton->setHidden(true);
    // The caption fills the button, and interaction is switched off on it so taps reach the button
    // beneath.
    auto caption = addLabel("operationLabel", *m_operationButton, m_operationButton->bounds(), "", 14);
    caption->setTextAlignment(ui::TextAlignment::Center);
    caption->setTextColor(kOrange);
    caption->setUserInteractionEnabled(false);
    // A weak capture: the page owns the footer, which owns the button and its action. A strong
    // capture would keep the page alive forever.
    std::weak_ptr<PersonalCenterMyOrderDetailViewController> weak = self();
    m_operationButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickApplyRefund();
    });
    m_tableFooter->addSubview(m_operationButton);
}

void PersonalCenterMyOrderDetailViewController::requestOrder()
{
    // The strong capture keeps the page alive until the answer or failure arrives.
    auto page = self();
    Parameters parameters { { "orderId", m_orderId } };
    if (m_orderType == 2) {
        getArrayFromServer(
            "rest/goodsModuleInfo", "getOrderDetailForGroupBuy", std::string("GET"), parameters, "groupBuyOrder",
            [page](RecordList records) {
                // An empty list counts as failure, with the service failure text.
                if (records.empty()) {
                    page->orderFailed(kServiceFailureText);
                    return;
                }
                // Only a successful answer clears m_stale and marks the record loaded. The old
                // order is then replaced wholesale.
                page->m_stale = false;
                page->m_record.loaded();
                page->m_orderDetail.clear();
                for (auto& record : records)
                    page->m_orderDetail.emplace_back(BaseModel::fromDictionary<GrouponTicket>(record));
                // Only the first record fills the labels and rows. Further records are kept but
                // never shown.
                if (auto first = page->firstGroupon())
                    page->fillGroupon(*first);
                page->m_table->reloadData();
            },
            RequestFailure::said([page](const RequestError& error) { page->orderFailed(failureText(error)); }));
        return;
    }
    getArrayFromServer(
        "rest/goodsModuleInfo", "getOrderDetail", std::string("GET"), parameters, "crmOrder",
        [page](RecordList records) {
            if (records.empty()) {
                page->orderFailed(kServiceFailureText);
                return;
            }
            page->m_stale = false;
            page->m_record.loaded();
            page->m_orderDetail.clear();
            // Each record is copied so the flag can be added before parsing without touching the
            // answer's list.
            for (auto record : records) {
                record["isDetailMaterials"] = "1";
                page->m_orderDetail.emplace_back(BaseModel::fromDictionary<CommodityOrderDetailModel>(record));
            }
            if (auto first = page->firstCommodity())
                page->fillCommodity(*first);
            page->m_table->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) { page->orderFailed(failureText(error)); }));
}

// The toast is shown on every failure. m_record.failed is given requestOrder as the retry.
void PersonalCenterMyOrderDetailViewController::orderFailed(const std::string& why)
{
    Common::showBottomToast(why);
    // An order that did not come (no reply, or a reply without the order) is said in the page's place (its
    // captions, amounts and payment way are no facts of an order yet), with a way to ask again; an order once
    // shown stays.
    m_record.failed(m_table, why, self(), &PersonalCenterMyOrderDetailViewController::requestOrder);
}

// Null when nothing has loaded or the first record is a group-buy order, so goods code never reads
// a ticket record.
std::shared_ptr<CommodityOrderDetailModel> PersonalCenterMyOrderDetailViewController::firstCommodity() const
{
    if (m_orderDetail.empty())
        return nullptr;
    auto* order = std::get_if<std::shared_ptr<CommodityOrderDetailModel>>(&m_orderDetail.front());
    return order ? *order : nullptr;
}

std::shared_ptr<GrouponTicket> PersonalCenterMyOrderDetailViewController::firstGroupon() const
{
    if (m_orderDetail.empty())
        return nullptr;
    auto* order = std::get_if<std::shared_ptr<GrouponTicket>>(&m_orderDetail.front());
    return order ? *order : nullptr;
}

void PersonalCenterMyOrderDetailViewController::fillCommodity(const CommodityOrderDetailModel& order)
{
    // Only type 1 renames the two amount captions to the service wording. Goods orders get the
    // goods wording.
    bool service = m_orderType == 1;
    label("goodsMoneyLabel")->setText(service ? "服务费" : "商品金额");
    label("deliveryMoneyLabel")->setText(service ? "材料费" : "配送费");
    label("No")->setText(order.orderBase.orderNum.value_or(""));
    label("state")->setText(order.orderBase.state.value_or(""));
    label("name")->setText(order.userInfo.linkName.value_or("") + " " + order.userInfo.linkTel.value_or(""));
    label("address")->setText(order.userInfo.address.value_or(""));
    label("remark")->setText(order.userInfo.remarks.value_or(""));
    // A payment code of "1" chooses the later-payment wording. For a goods order paid online, the
    // label keeps the text it was built with.
    bool afterwards = order.payInfo.payment == "1";
    if (service)
        label("payment")->setText(afterwards ? "后付费服务" : "先付费服务");
    else if (afterwards)
        label("payment")->setText("货到付款");
    // The coupon line changes only when the order carries a non-empty coupon id. Otherwise the
    // built "no coupon" text stays.
    if (order.payInfo.couponsId && !order.payInfo.couponsId->empty()) {
        label("useCoupon")->setText("使用" + getCouponsType(order.payInfo.cpType.value_or("")) + " 优惠￥"
            + order.payInfo.couponsMoney.value_or(""));
    }
    label("sellerName")->setText(order.orderBase.sellerName.value_or(""));
    label("projectName")->setText(order.orderBase.projectName.value_or(""));
    // Example: sendMoney "5.00", money "15.00" and couponsMoney "3.00" give a delivery of 5.00, a
    // total of 15.00 and goods of 15.00 + 3.00 - 5.00 = 13.00.
    auto delivery = centsOf(order.orderBase.sendMoney);
    auto paid = centsOf(order.payInfo.money);
    auto coupon = centsOf(order.payInfo.couponsMoney);
    label("commodityMaterialsPrice")->setText("￥" + ShopCartModel::priceText(delivery));
    label("commodityTotalPrice")->setText("¥" + ShopCartModel::priceText(paid));
    // An order not paid yet (on delivery, or online still to pay) shows what it will cost, not money paid.
    label("commodityTotalLabel")->setText(isUnpaid(order) ? "应付款" : "实付款");
    label("goodsMoney")->setText("￥" + ShopCartModel::priceText(goodsCents(paid, coupon, delivery)));
}

void PersonalCenterMyOrderDetailViewController::fillGroupon(const GrouponTicket& order)
{
    label("No")->setText(order.orderNum.value_or(""));
    label("gpName")->setText(order.gbTitle.value_or(""));
    // An unknown status gives an empty name, and the state label then keeps its previous text.
    auto stateName = GrouponTicket::orderStatusName(order.orderStatus);
    if (!stateName.empty())
        label("state")->setText(stateName);
    auto status = order.orderStatus.value_or("");
    // Only status "3" (refund the ticked tickets) and status "5" (pay) give the button a job. Any
    // other status hides it.
    bool operation = status == "3" || status == "5";
    if (status == "3")
        label("operationLabel")->setText("申请退款");
    else if (status == "5")
        label("operationLabel")->setText("去支付");
    m_operationButton->setHidden(!operation);
    label("label1")->setText("团购金额");
    label("label2")->setText("优惠金额");
    // The record's total is the deal's price before the coupons and its pay money what the coupons left to
    // pay: the deal's amount less the discount is the total, as the goods orders show it.
    label("labelValue1")->setText("+" + order.totalMoney.value_or(""));
    auto coupon = order.couponsMoney.value_or("");
    // Without a coupon amount the row still shows a zero discount.
    label("labelValue2")->setText(coupon.empty() ? "-0.0" : "-" + coupon);
    // The texts are shown as the server sent them, unlike the goods amounts, which are reformatted
    // from cents.
    auto paid = order.payMoney && !order.payMoney->empty() ? order.payMoney : order.totalMoney;
    label("totalPrice")->setText("¥" + paid.value_or(""));
}

std::string PersonalCenterMyOrderDetailViewController::afterSaleStateOf(const materialsModel& line) const
{
    // A line's own after-sale state where the reply gives one, else the order's.
    if (line.CommodityState && !line.CommodityState->empty())
        return *line.CommodityState;
    auto order = firstCommodity();
    return order ? order->payInfo.asState.value_or("") : std::string();
}

// Bounds-checked. The pointer points into the first record's array and is only good until the next
// answer replaces m_orderDetail.
const materialsModel* PersonalCenterMyOrderDetailViewController::lineAt(int row) const
{
    auto order = firstCommodity();
    if (!order || row < 0 || row >= static_cast<int>(order->orderBase.materialsArray.size()))
        return nullptr;
    return &order->orderBase.materialsArray[static_cast<size_t>(row)];
}

// Before the first answer both branches give 0 rows.
int PersonalCenterMyOrderDetailViewController::numberOfRowsInSection(ui::TableView&, int)
{
    if (m_orderType == 2) {
        auto order = firstGroupon();
        return order ? static_cast<int>(order->ticketsList.size()) : 0;
    }
    // A service order's rows are its lines too: one row per record would read lines the order does not have.
    auto order = firstCommodity();
    return order ? static_cast<int>(order->orderBase.materialsArray.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> PersonalCenterMyOrderDetailViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A group-buy row shows one ticket. A dequeued cell of another kind fails the cast and is
    // replaced by a new one.
    if (m_orderType == 2) {
        auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderCouponDetailCell>(
            table.dequeueReusableCellWithIdentifier(PersonalCenterMyOrderCouponDetailCell::ReuseIdentifier));
        if (!cell)
            cell = PersonalCenterMyOrderCouponDetailCell::make();
        auto order = firstGroupon();
        // A row outside the ticket list gets the cell unfilled.
        if (!order || indexPath.row < 0 || indexPath.row >= static_cast<int>(order->ticketsList.size()))
            return cell;
        auto ticket = order->ticketsList[static_cast<size_t>(indexPath.row)];
        bool last = indexPath.row + 1 == static_cast<int>(order->ticketsList.size());
        // Rows are numbered from 1. The last flag is set only on the final ticket.
        cell->loadCellData(*ticket, indexPath.row + 1, last);
        std::weak_ptr<ticketModel> weakTicket = ticket;
        // The tick is stored on the ticket model, where clickApplyRefund and refundShareCents read
        // it. The weak capture means a cell from before a reload changes nothing once the old
        // tickets are gone.
        cell->selectGrouponsBlock = [weakTicket](bool selected) {
            if (auto chosen = weakTicket.lock())
                chosen->isSelected = selected;
        };
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
        table.dequeueReusableCellWithIdentifier(PersonalCenterMyOrderCommodityDetailCell::ReuseIdentifier));
    if (!cell)
        cell = PersonalCenterMyOrderCommodityDetailCell::make();
    // The row's customer service button reports back through toCustomerService.
    cell->delegate = std::static_pointer_cast<PersonalCenterMyOrderCommodityDelegate>(self());
    if (auto* line = lineAt(indexPath.row)) {
        cell->setCellText(line->CommodityPic.value_or(""), line->CommodityName.value_or(""),
            line->CommodityNum.value_or(""));
        cell->setAfterSaleState(afterSaleStateOf(*line));
    }
    // Nothing was taken from an order not paid yet: there is no money to ask back.
    auto order = firstCommodity();
    // With no order loaded the button stays visible, but toCustomerService checks again before
    // doing anything.
    cell->customerServiceBtn()->setHidden(order && isUnpaid(*order));
    return cell;
}

// A null page, or a page outside a navigation controller, does nothing.
void PersonalCenterMyOrderDetailViewController::push(std::shared_ptr<ui::ViewController> page)
{
    if (!page)
        return;
    if (auto* navigation = navigationController())
        navigation->pushViewController(page, true);
}

// A ticket row opens its after-sale history by ticket id. A service line opens the service detail,
// and any other line the goods detail, both by CommodityId.
void PersonalCenterMyOrderDetailViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (m_orderType == 2) {
        auto order = firstGroupon();
        if (!order || indexPath.row < 0 || indexPath.row >= static_cast<int>(order->ticketsList.size()))
            return;
        auto& ticket = *order->ticketsList[static_cast<size_t>(indexPath.row)];
        push(Screens::make(Screens::shared().afterSaleHistoryByTicket, "AfterSaleHistoryViewController",
            ticket.ticketId.value_or("")));
        return;
    }
    auto* line = lineAt(indexPath.row);
    if (!line)
        return;
    if (m_orderType == 1) {
        auto page = std::make_shared<DetailServiceViewController>();
        page->setServiceId(line->CommodityId.value_or(""));
        push(page);
        return;
    }
    auto page = std::make_shared<WaresDetailViewController>();
    page->setWaresId(line->CommodityId.value_or(""));
    push(page);
}

void PersonalCenterMyOrderDetailViewController::toCustomerService(PersonalCenterMyOrderCommodityDetailCell& row)
{
    auto order = firstCommodity();
    // The row must still be in the table. A row no longer on screen has no index path and does
    // nothing.
    auto indexPath = m_table ? m_table->indexPathForCell(row) : std::nullopt;
    if (!order || !indexPath || isUnpaid(*order))
        return;
    auto* line = lineAt(indexPath->row);
    // A line whose application the operator holds already is not asked for again.
    if (!line || PersonalCenterMyOrderCommodityDetailCell::holdsApplication(afterSaleStateOf(*line)))
        return;
    // The refund the line proposes is the whole line after its share of the coupons, by the rule the operator
    // checks it with; the form lets the resident return fewer units.
    std::vector<money::OrderLine> lines;
    // Every line goes in with its unit price in cents and its unit count, 0 when unreadable, so
    // the coupon and payment split over the whole order.
    for (auto& each : order->orderBase.materialsArray) {
        auto units = positiveCount(each.CommodityNum);
        lines.push_back({ centsOf(each.CommodityPrice), units ? int64_t { *units } : 0 });
    }
    auto count = line->CommodityNum.value_or("");
    auto units = positiveCount(line->CommodityNum);
    // The share is computed for the tapped line's index with its full unit count, from what was
    // paid and the delivery fee.
    auto share = money::lineRefundCents(lines, centsOf(order->payInfo.money), centsOf(order->orderBase.sendMoney),
        static_cast<size_t>(indexPath->row), units ? int64_t { *units } : 0);
    auto lineAmount = ShopCartModel::priceText(share);
    // Every field goes as text, empty where the reply left it out.
    std::vector<std::pair<std::string, std::string>> fields {
        { "orderId", order->orderBase.orderId.value_or("") },
        { "goodsId", line->CommodityId.value_or("") },
        { "afterSalesType", "2" },
        { "afterSalesReason", "" },
        { "returnGoodsNum", count },
        { "refundAmount", lineAmount },
        { "details", "" },
        { "userId", LoginConfig::Instance().userID() },
        { "sellerId", order->orderBase.sellerId.value_or("") },
        { "recordId", "" },
    };
    // Applications belong to the order: the operator refuses a second one while one holds, and the form
    // shows its answer.
    push(Screens::make(Screens::shared().afterSaleApply, "AfterSaleApplyViewController", fields));
}

void PersonalCenterMyOrderDetailViewController::clickApplyRefund()
{
    auto order = firstGroupon();
    if (!order)
        return;
    auto status = order->orderStatus.value_or("");
    // Status "3" refunds the ticked tickets. With none ticked, a toast is shown and nothing opens.
    if (status == "3") {
        std::vector<std::shared_ptr<ticketModel>> selected;
        for (auto& ticket : order->ticketsList) {
            if (ticket->isSelected)
                selected.push_back(ticket);
        }
        if (selected.empty()) {
            Common::showBottomToast("请选择购物券");
            return;
        }
        // The amount covers only the ticked tickets, by the shares in refundShareCents.
        auto money = ShopCartModel::priceText(refundShareCents(*order, selected.size()));
        push(Screens::make(Screens::shared().ticketRefund, "PersonalCenterApplyRefundViewController", selected, order, money));
        return;
    }
    if (status == "5") {
        // The pay page pays an order number, and what is due is the amount after the coupon.
        auto due = order->payMoney && !order->payMoney->empty() ? order->payMoney : order->totalMoney;
        auto pay = std::make_shared<PayMethodViewController>();
        pay->setOrderId(order->orderNum);
        // Amounts go through whole cents, so "12.50" becomes 1250 and then 12.5.
        pay->setAmount(static_cast<double>(centsOf(due)) / 100);
        pay->setDelegate(std::static_pointer_cast<PayMethodViewDelegate>(self()));
        push(pay);
    }
}

// Runs after the pay page reports success. m_askingTickets stops a second report while one is
// running, and every outcome below clears it.
void PersonalCenterMyOrderDetailViewController::paymentOkTodo()
{
    auto order = firstGroupon();
    if (!order || !order->orderId || m_askingTickets)
        return;
    m_askingTickets = true;
    auto page = self();
    auto due = order->payMoney && !order->payMoney->empty() ? order->payMoney : order->totalMoney;
    // The group-buy road of the payment keeper: the payment stays kept until the tickets come, and the resident
    // lands on the purchase-success page with them.
    PaymentKeeper::report(
        *this, PaymentKeeper::groupBuyPayment(order->orderNum.value_or(""), *order->orderId, centsOf(due)),
        [page](const KeptPayment& payment, const PaymentKeeper::Answer& answer) {
            // The answer's records replace the whole order, so the tickets it brings show at once,
            // before the landing page opens.
            page->m_askingTickets = false;
            page->m_orderDetail.clear();
            for (auto& record : answer.records)
                page->m_orderDetail.emplace_back(BaseModel::fromDictionary<GrouponTicket>(record));
            if (auto first = page->firstGroupon())
                page->fillGroupon(*first);
            page->m_table->reloadData();
            page->push(PaymentKeeper::landing(payment, answer));
        },
        [page](const KeptPayment&) { page->m_askingTickets = false; },
        // Asked by another road already: its answer brings the tickets.
        [page](const KeptPayment&) { page->m_askingTickets = false; },
        RequestFailure::toast([page](const RequestError&) { page->m_askingTickets = false; }));
}

// Null until a group-buy order with an id has loaded. The pay page then has nothing to keep.
std::optional<PayMethodViewDelegate::PayableOrder> PersonalCenterMyOrderDetailViewController::payableOrder() const
{
    auto order = firstGroupon();
    if (!order || !order->orderId)
        return std::nullopt;
    return PayableOrder { KeptPayment::Road::GroupBuy, *order->orderId };
}

void PersonalCenterMyOrderDetailViewController::navBarRightItemClick()
{
    // Until a first answer has loaded, neither sharing nor arbitration opens, and the resident is
    // asked to reload.
    if (!m_record.hasLoaded()) {
        Common::showBottomToast("订单信息未能加载，请重新加载");
        return;
    }
    if (m_orderType == 2) {
        auto order = firstGroupon();
        if (!order) {
            Common::showBottomToast("没有可分享的优惠券");
            return;
        }
        push(Screens::make(Screens::shared().couponShare, "CouponShareViewController", order));
        return;
    }
    // Arbitration takes the id the page was opened with, not one from the reply.
    auto arbitrate = std::make_shared<PersonalCenterArbitrateViewController>();
    arbitrate->setOrderId(m_orderId);
    push(arbitrate);
}

// Only opens the picker. Nothing in this page reads what is picked.
void PersonalCenterMyOrderDetailViewController::clickImgDetail()
{
    push(std::make_shared<PXImagePickerViewController>());
}
