#pragma once

#include "app/BaseViewController.h"
#include "orders/aftersale/AfterSaleDetail.h"
#include "platform/ui/RecordLoad.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class View;
}

// "申请详情": an order's after-sale application with its state, type, reason, amount, description, shop
// and latest handling step, fetched every time the page comes on screen. The footer follows the state:
// modify, withdraw and message while the application is open or refused; waybill and message once a
// return is approved; message once a refund is approved.
class AfterSaleCheckViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    static constexpr double RowHeight = 45;

    std::string className() const override { return "AfterSaleCheckViewController"; }

    // The goods id is the empty text for an application on the whole order.
    void setOrderId(const std::string& orderId, const std::string& goodsId)
    {
        m_orderId = orderId;
        m_goodId = goodsId;
    }
    void setModuleType(const std::string& moduleType) { m_moduleType = moduleType; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void freshPage();
    // Asks for the case's record (again on every appearance).
    void loadCase();
    void toModify();
    void toDel();
    void toWay();
    void toHistory();
    void toMessgae();
    void toshop();
    void goToLookPic();

    std::shared_ptr<AfterSaleDetail> afterSaleDetail() const { return m_afterSaleDetail; }
    // 1 to 3, or 0 while no footer is shown.
    int footerNumber() const { return m_footerNumber; }
    std::shared_ptr<ui::View> tableFooter(int number) const;
    double headHeight() const { return m_headHeight; }
    double detailsHeight() const { return m_detailsHeight; }
    bool refundAmountShown() const { return m_refundAmountShown; }

    std::shared_ptr<ui::Label> stateLebel() const { return m_stateLebel; }
    std::shared_ptr<ui::Label> typeNameLabel() const { return m_typeNameLabel; }
    std::shared_ptr<ui::Label> reasonLabel() const { return m_reasonLabel; }
    std::shared_ptr<ui::Label> amountLabel() const { return m_amountLabel; }
    std::shared_ptr<ui::Label> detailsLabel() const { return m_detailsLabel; }
    std::shared_ptr<ui::Label> historyTitleLabel() const { return m_historyTitleLabel; }
    std::shared_ptr<ui::Label> shopName() const { return m_shopName; }
    std::shared_ptr<ui::View> shopRightArrow() const { return m_shopRightArrow; }
    std::shared_ptr<ui::Button> modifyApplyBtn() const { return m_modifyApplyBtn; }
    std::shared_ptr<ui::Button> delApplyBtn() const { return m_delApplyBtn; }
    std::shared_ptr<ui::Button> wayBtn() const { return m_wayBtn; }
    std::shared_ptr<ui::Button> toMessageBtn(int number) const;
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    const ui::RecordLoad& recordLoad() const { return m_record; }

    int numberOfRowsInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void caseFailed(const std::string& why);
    std::shared_ptr<AfterSaleCheckViewController> self();
    void buildHead(double width);
    void buildFooters(double width);
    void layoutHead();
    void sendWaybill(const std::string& courier, const std::string& number);

    std::string m_orderId, m_goodId, m_moduleType;
    std::shared_ptr<AfterSaleDetail> m_afterSaleDetail;
    int m_footerNumber { 0 };
    double m_headHeight { 0 };
    double m_detailsHeight { RowHeight };
    bool m_refundAmountShown { true };
    bool m_sendingWaybill { false };
    bool m_cancelling { false };

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_afterSaleSnapshotView;
    std::shared_ptr<ui::View> m_afterSaleHistoryView;
    std::shared_ptr<ui::View> m_stateRow, m_typeRow, m_reasonRow, m_refundCountView, m_refundAmountView, m_detailsRow,
        m_shopRow, m_picturesRow;
    std::shared_ptr<ui::Label> m_stateLebel, m_typeNameLabel, m_reasonLabel, m_countLabel, m_amountLabel,
        m_detailsLabel, m_historyTitleLabel, m_historyTimeLabel, m_shopName;
    std::shared_ptr<ui::View> m_shopRightArrow;
    std::shared_ptr<ui::View> m_tableFooter1, m_tableFooter2, m_tableFooter3;
    std::shared_ptr<ui::Button> m_modifyApplyBtn, m_delApplyBtn, m_wayBtn, m_toMessageBtn1, m_toMessageBtn2,
        m_toMessageBtn3;
    // The case's record: its actions wait for it, and a record that did not come is said in the page.
    ui::RecordLoad m_record;
};
