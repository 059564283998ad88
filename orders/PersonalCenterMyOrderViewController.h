#pragma once

#include "app/BaseViewController.h"
#include "app/PayMethodViewDelegate.h"
#include "orders/OrderActionRules.h"
#include "orders/PersonalCenterMyOrderFooterViewDelegate.h"
#include "orders/records/CommodityOrderListModel.h"
#include "orders/records/ServiceOrderModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {
class Button;
class View;
}

class PersonalCenterMyOrderFooterView;

// "实物订单": the resident's goods orders (type 0) or service orders (type 1) in two tabs, ten a page, one
// section per order with the actions its state allows in the section's footer. It hears the pay-method
// page's outcome as its delegate, tells the server and shows the result page.
//
// Every fetch is tagged with its tab and page: a reply for a tab or page the resident has left changes
// nothing. The order paid or cancelled is taken at the tap, so a reload in between cannot swap it.
class PersonalCenterMyOrderViewController : public BaseViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate,
                                            public PayMethodViewDelegate,
                                            public PersonalCenterMyOrderFooterViewDelegate {
public:
    static constexpr int PageSize = 10;
    using Order = std::variant<std::shared_ptr<CommodityOrderListModel>, std::shared_ptr<ServiceOrderModel>>;

    PersonalCenterMyOrderViewController();

    std::string className() const override { return "PersonalCenterMyOrderViewController"; }

    int64_t orderType() const { return m_orderType; }
    void setOrderType(int64_t type);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void getDataFromServer();
    void initBasicDataInfo();
    void unselBtnClick();
    void selBtnClick();
    void refreshList();
    void loadMore();

    // The actions of the order in a section (an existing one). For a goods order it records its number.
    std::vector<OrderAction> setFooterBtnClickWithSection(int section);

    // Payment outcome.
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;

    // Footer actions; the button's tag is the order's section.
    void toPay(ui::Button&) override;
    void toCancel(ui::Button&) override;
    void toAccepted(ui::Button&) override;
    void toRefund(ui::Button&) override;
    void toRefundDetail(ui::Button&) override;
    void toTrace(ui::Button&) override;
    void toComment(ui::Button&) override;
    void toDeleteOrder(int section);
    void toTrackOrder(int section);
    // Whether a cancel or a receipt is on its way; further taps on either send nothing until it answers.
    bool isRunningOrderAction() const { return m_orderActionRunning; }
    // Whether the page's report of a payment is on its way; a report meanwhile sends nothing.
    bool isReportingPayment() const { return m_reportingPayment; }

    const std::vector<Order>& orderArray() const { return m_orderArray; }
    int64_t pageNum() const { return m_pageNum; }
    bool secondTabSelected() const { return m_secondTab; }
    int selIndex() const { return m_selIndex; }
    const std::string& orderstr() const { return m_orderstr; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> unselBtn() const { return m_unselBtn; }
    std::shared_ptr<ui::Button> selBtn() const { return m_selBtn; }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
    void willDisplayCell(ui::TableView&, ui::TableViewCell&, const ui::IndexPath&) override;
    // Opens the order's detail.
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    struct OrderFacts {
        std::string orderId, orderNum, state, money;
        bool hasOrderId { false }, hasOrderNum { false };
    };

    std::shared_ptr<PersonalCenterMyOrderViewController> self();
    void selectTab(bool second);
    void endRefreshing();
    void push(std::shared_ptr<ui::ViewController> page);
    const Order* orderAt(int section) const;
    static OrderFacts factsOf(const Order& order);
    std::shared_ptr<PersonalCenterMyOrderFooterView> dequeueFooter();
    void reloadFromFirstPage();
    void runOrderAction(const std::string& operation, const std::string& method, const Parameters& parameters);

    int64_t m_orderType { 0 };
    std::vector<Order> m_orderArray;
    int64_t m_pageNum { 1 };
    bool m_secondTab { false };
    int m_selIndex { -1 };
    int m_scrollNum { 0 };
    bool m_orderActionRunning { false };
    bool m_reportingPayment { false };
    std::string m_orderstr;
    // The order being paid, as it was when its pay button was tapped.
    std::optional<Order> m_payingOrder;

    std::shared_ptr<ui::View> m_tabStrip;
    std::shared_ptr<ui::Button> m_unselBtn;
    std::shared_ptr<ui::Button> m_selBtn;
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<std::shared_ptr<PersonalCenterMyOrderFooterView>> m_footers;
};
