/*
 * Shows the goods lines of one order as a table of comment rows, acting as the table's data source
 * and delegate and as the delegate each row calls back on. Callers set the order id and type
 * before the page appears, because both describe the order the page asks for. Every row has the
 * same fixed height.
 */
#pragma once

#include "app/BaseViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentTableViewCell.h"
#include "orders/records/CommodityOrderDetailModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>

// "订单评价": the goods lines of one goods (0) or service (1) order, each with its comment button. The order
// is asked again every time the page comes on screen, so a comment just saved shows as "已评价".
class PersonalCenterMyOrderCommentViewController : public BaseViewController,
                                                   public ui::TableViewDataSource,
                                                   public ui::TableViewDelegate,
                                                   public PersonalCenterMyOrderCommentDelegate {
public:
    // Returned by heightForRowAtIndexPath for every row, so all rows share this one height.
    static constexpr double RowHeight = 80;

    std::string className() const override { return "PersonalCenterMyOrderCommentViewController"; }

    void setOrderId(std::string orderId) { m_orderId = std::move(orderId); }
    const std::string& orderId() const { return m_orderId; }
    void setOrderType(int64_t type) { m_orderType = type; }
    int64_t orderType() const { return m_orderType; }
    std::shared_ptr<CommodityOrderDetailModel> order() const { return m_order; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Called from a row's cell through PersonalCenterMyOrderCommentDelegate, with that cell, when
    // its comment button is used.
    void toComment(PersonalCenterMyOrderCommentTableViewCell& row) override;

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return RowHeight; }

private:
    std::shared_ptr<PersonalCenterMyOrderCommentViewController> self();
    void requestOrder();

    std::string m_orderId;
    // Stays 0, the goods order, when setOrderType is never called.
    int64_t m_orderType { 0 };
    // Empty by default; order() hands out this same shared object rather than a copy.
    std::shared_ptr<CommodityOrderDetailModel> m_order;
    std::shared_ptr<ui::TableView> m_table;
};
