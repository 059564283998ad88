#pragma once

#include "app/BaseViewController.h"
#include "app/PendingSubOrder.h"
#include "app/ShopCartModel.h"
#include "checkout/order/ContactSelectDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CartBottomBar;

namespace ui {
class Button;
class Label;
}

// The older order page ("提交订单"): the ticked cart lines are ordered in one go, one goods order for every
// ticked goods line ("uploadGoodsOrder") and one service order per ticked service line ("uploadCrmOrder"),
// all under one order id, with the chosen address, contact and remark. It asks for no payment; when the
// accepted orders reach the number to send it opens the result page. Accepted lines leave the local cart,
// the server's cart, the cart count and the page. The orders are kept in the local store from before they are
// sent until their answers come: a tap after a lost answer sends the same orders under the same order id.
class SubmitOrderViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::ActionSheetDelegate,
                                  public ContactSelectDelegate {
public:
    static constexpr const char* kNoAddress = "请选择收货地址";
    static constexpr const char* kRemarkHint = "请输入备注信息";
    static constexpr double kRemarkMinHeight { 33 };

    std::string className() const override { return "SubmitOrderViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    // Set by the opener before the push.
    void setCartArray(ShopCartModel::List lines) { m_cartArray = std::move(lines); }
    const ShopCartModel::List& cartArray() const { return m_cartArray; }
    // The opener's figure; the page shows, and orders, what its ticked lines cost: each at its current price.
    void setTotalVal(double total);
    double totalVal() const { return static_cast<double>(m_totalCents) / 100; }
    int64_t orderCents() const;
    // Goods lines at their current prices times their counts, the amount of their order.
    static int64_t goodsCents(const ShopCartModel::List& goods);

    void getDefaultAddress();
    void submitBtnClickHandler();
    // The remark as sent: its prompt counts as no remark.
    std::string remarks() const;

    void setSelectedContactName(const std::string& name, const std::string& telno) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override
    {
        BaseViewController::clickedButtonAtIndex(alert, index);
    }
    // The remark view's delegate calls.
    bool textViewShouldBeginEditing(ui::TextView&);
    void textViewDidChange(ui::TextView&);

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::string& addr() const { return m_addr; }
    const std::string& projectId() const { return m_projectId; }
    const std::string& buildingId() const { return m_buildingId; }
    const std::string& name() const { return m_name; }
    const std::string& telno() const { return m_telno; }
    const std::string& contact() const { return m_contact; }
    const std::string& payMethod() const { return m_payMethod; }
    const std::vector<std::pair<std::string, std::string>>& submitDataArray() const { return m_submitDataArray; }
    int64_t shouldSubmitCount() const { return m_shouldSubmitCount; }
    int64_t hasSubmittedCount() const { return m_hasSubmittedCount; }
    int64_t hasReturnResultCount() const { return m_hasReturnResultCount; }
    double remarkTextHeight() const { return m_remarkTextHeight; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::View>& footerView() const { return m_footerView; }
    const std::shared_ptr<ui::TextView>& remarkTextView() const { return m_remarkTextView; }
    const std::shared_ptr<ui::Label>& waresMoneyLabel() const { return m_waresMoneyLabel; }
    const std::shared_ptr<ui::Label>& totalMoneyLabel() const { return m_totalMoneyLabel; }
    const std::shared_ptr<ui::Button>& submitButton() const { return m_submitButton; }

private:
    std::shared_ptr<SubmitOrderViewController> self();
    void buildHeader();
    void buildFooter();
    void layoutFooter();
    void rebuildRows();
    void showMoney();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    ShopCartModel::List tickedLines(int64_t type) const;
    void submitWaresDataToServer();
    void send(const PendingSubOrder& order);
    void orderAccepted(int resultCode);
    void replyReceived();
    void removeLines(const PendingSubOrder& order);

    ShopCartModel::List m_cartArray;
    int64_t m_totalCents { 0 };
    std::string m_addr { kNoAddress };
    std::string m_projectId;
    std::string m_buildingId;
    std::string m_name;
    std::string m_telno;
    std::string m_contact;
    std::string m_payMethod;
    std::vector<std::pair<std::string, std::string>> m_submitDataArray;
    int64_t m_shouldSubmitCount { 0 };
    int64_t m_hasSubmittedCount { 0 };
    int64_t m_hasReturnResultCount { 0 };
    // Replies still to come for the submission under way; taps on submit wait for them.
    int64_t m_repliesAwaited { 0 };
    // The orders of the last submission whose answer has not come, kept in the local store as they were sent.
    std::vector<PendingSubOrder> m_kept;
    double m_remarkTextHeight { kRemarkMinHeight };

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::View> m_footerView;
    std::shared_ptr<ui::View> m_remarkBgView;
    std::shared_ptr<ui::TextView> m_remarkTextView;
    std::shared_ptr<ui::Label> m_waresMoneyLabel;
    std::shared_ptr<ui::Label> m_dispatchMoneyLabel;
    std::shared_ptr<ui::Label> m_discountMoneyLabel;
    std::shared_ptr<ui::Label> m_totalMoneyLabel;
    std::shared_ptr<ui::Button> m_submitButton;
    std::shared_ptr<CartBottomBar> m_carBar;
    // Hands the remark view's calls to the page (the page cannot be a text view delegate and a table view
    // delegate at once: both derive from the scroll view delegate).
    std::shared_ptr<ui::TextViewDelegate> m_remarkDelegate;
};
