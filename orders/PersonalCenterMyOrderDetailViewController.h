#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "app/PayMethodViewDelegate.h"
#include "orders/PersonalCenterMyOrderCommodityDetailCell.h"
#include "orders/records/CommodityOrderDetailModel.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ui {
class Button;
class Label;
class View;
}

// "订单详情": one goods (type 0), service (type 1) or group-buy (type 2) order with its amounts, contact and
// lines or tickets. A line opens its goods or service page, its service button the after-sale form; a
// group-buy order's button starts a refund of the ticked tickets (state 3) or its payment (state 5); a ticket
// opens its after-sale history. The right button shares a group-buy order and asks arbitration for the others.
//
// The order is loaded when the view loads, and asked again when the page comes back on screen after the
// resident changed an order, an after-sale or tickets elsewhere (a refund asked, an after-sale sent, a payment):
// it then shows each line's and ticket's state as it is now. Ticked tickets live in the order's records until
// they are asked again.
class PersonalCenterMyOrderDetailViewController : public BaseViewController,
                                                  public ui::TableViewDataSource,
                                                  public ui::TableViewDelegate,
                                                  public PersonalCenterMyOrderCommodityDelegate,
                                                  public PayMethodViewDelegate {
public:
    using OrderRecord = std::variant<std::shared_ptr<CommodityOrderDetailModel>, std::shared_ptr<GrouponTicket>>;

    std::string className() const override { return "PersonalCenterMyOrderDetailViewController"; }

    void setOrderId(const std::string& orderId, int64_t orderType);
    const std::string& orderId() const { return m_orderId; }
    int64_t orderType() const { return m_orderType; }

    // "代金券", "折扣券", "满减券", "买赠券", "福利券" for the kinds 1 to 5; empty for any other.
    static std::string getCouponsType(const std::string& code);
    // The refund share in cents of the selected tickets of a group-buy order: what was paid ("payMoney", else
    // "totalMoney") spread over the tickets bought. A count that is not a positive whole number is replaced by
    // the tickets listed. The tickets already refunded or being refunded keep their shares, so all the refunds
    // of an order together never exceed what was paid.
    static int64_t refundShareCents(const GrouponTicket& order, size_t selected);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void navBarRightItemClick() override;
    void toCustomerService(PersonalCenterMyOrderCommodityDetailCell& row) override;
    void clickApplyRefund();
    void clickImgDetail();

    // A group-buy order paid from this page gets its tickets, which the page then shows.
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    std::optional<PayableOrder> payableOrder() const override;
    // Whether the page's report of a payment is on its way; a report meanwhile sends nothing.
    bool isAskingTickets() const { return m_askingTickets; }

    const std::vector<OrderRecord>& orderDetail() const { return m_orderDetail; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    // The labels the page writes, by their layout names ("No", "state", "goodsMoney", "labelValue1", ...).
    std::shared_ptr<ui::Label> label(const std::string& name) const;
    std::shared_ptr<ui::Button> operationButton() const { return m_operationButton; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 75; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PersonalCenterMyOrderDetailViewController> self();
    void requestOrder();
    void orderFailed(const std::string& why);
    void buildCommodityHead();
    void buildCouponHead();
    void fillCommodity(const CommodityOrderDetailModel& order);
    void fillGroupon(const GrouponTicket& order);
    const materialsModel* lineAt(int row) const;
    std::string afterSaleStateOf(const materialsModel& line) const;
    std::shared_ptr<CommodityOrderDetailModel> firstCommodity() const;
    std::shared_ptr<GrouponTicket> firstGroupon() const;
    std::shared_ptr<ui::Label> addLabel(const std::string& name, ui::View& parent, const ui::Rect& frame,
        const std::string& text, double fontSize = 13);
    void push(std::shared_ptr<ui::ViewController> page);

    std::string m_orderId;
    int64_t m_orderType { 0 };
    bool m_askingTickets { false }; // a paid group-buy order's tickets are on their way
    ChangeWatch m_changes { Changes::Kind::Orders, Changes::Kind::AfterSales, Changes::Kind::Tickets };
    bool m_stale { false }; // a change came that the page has not asked about successfully yet
    // The order's record: one that did not come is said over the page, placeholders and all.
    ui::RecordLoad m_record;
    std::vector<OrderRecord> m_orderDetail;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::Button> m_operationButton;
    std::vector<std::pair<std::string, std::shared_ptr<ui::Label>>> m_labels;
};
