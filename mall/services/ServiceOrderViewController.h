#pragma once

#include "account/addresses/RoadData.h"
#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/KeptSubmission.h"
#include "app/PayMethodViewDelegate.h"
#include "app/PhotoSlotRow.h"
#include "app/Screens.h"
#include "mall/services/ServiceDetail.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class DatePicker;
class Label;
class TableView;
class View;
}

// The booking form of one home service ("立即预约"): contact, an immediate or booked time, coupons (for
// services paid when booked), a remark and up to three photos. Submitting creates the order on the server
// ("uploadServiceOrders"), sends the photos one by one to it, then either pays (pay-method page, then
// "payOrder") or reports the booking on the result page. Money is kept in whole cents.
//
// A submission in flight ignores further taps. When the photo chain stops on a failure, the order exists:
// the next tap sends the photos still unsent to that order and goes on to payment, instead of making a
// second order. A booking goes under an idempotency key, kept with it in the local store until its answer comes
// (KeptSubmission): a tap after a lost answer sends it again as it was, under the same key, and the operator answers
// with the booking it made. While one is kept (this form's, or one taken up when the form opens) the form shows what
// was kept, says that it is being confirmed, and its contact, time, coupons and remark take no change; an answer
// gives the form back.
class ServiceOrderViewController : public BaseViewController,
                                   public ImageDetailViewDelegate,
                                   public PayMethodViewDelegate,
                                   public media::ImagePickerControllerDelegate,
                                   public ui::TextViewDelegate {
public:
    static constexpr const char* kNoTime = "请选择";
    static constexpr const char* kPickTime = "请选择时间";
    static constexpr const char* kImmediate = "半小时内";
    static constexpr const char* kNoAddress = "请选择联系地址";
    static constexpr const char* kNoName = "请选择联系人";
    // What the name label says while the default contact did not come (the address label says the failure).
    static constexpr const char* kContactNotLoaded = "联系人未能加载";
    static constexpr const char* kRemarkHint = "详情描述";
    static constexpr const char* kPayFirst = "先付费";
    static constexpr int kMaxPhotos { 3 };
    static constexpr double kRemarkMinHeight { 60 };

    std::string className() const override { return "ServiceOrderViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The service to book, as its detail page showed it.
    const ServiceDetail& serviceDetail() const { return m_serviceDetail; }
    void setServiceDetail(const ServiceDetail& detail) { m_serviceDetail = detail; }

    const std::vector<ui::Image>& photos() const { return m_photos; }
    void setPhotos(std::vector<ui::Image> photos);
    // The photo viewer deleted the photo at the index: the form drops it. Any other index changes nothing.
    void clickDel(int index) override;

    // The layout's actions.
    void clickImm();
    void clickAppoint();
    void clickSwitch();
    void clickDatePickOk();
    void clickDatePickCancel();
    void contactInfoClickhandler();
    void selectCouponBtnClickHandler();
    void clickCommit();
    void handleSingleFingerEvent(int tag);

    // The coupon picker's and the address book's choices, as their blocks hand them back.
    void takeCoupons(const std::vector<Screens::PickedCoupon>& coupons);
    void takeContact(const RoadData& road);

    // The pay-method page's outcome: a payment registers the order as paid.
    void paymentOkTodo() override;
    std::optional<PayableOrder> payableOrder() const override;
    using PayMethodViewDelegate::paymentOkTodo;

    void didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image) override;
    void didCancel(media::ImagePickerController& picker) override;
    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    void textViewDidChange(ui::TextView& textView) override;

    bool isPayFirst() const;
    int64_t priceCents() const;
    int64_t discountCents() const { return m_discountCents; }
    int64_t totalCents() const { return priceCents() - m_discountCents; }
    const std::string& couponIds() const { return m_couponIds; }
    const std::optional<RoadData>& roadData() const { return m_roadData; }
    const std::string& orderId() const { return m_orderId; }
    const std::string& orderNo() const { return m_orderNo; }
    bool isSubmitting() const { return m_submitting; }
    const KeptSubmission& keptSubmission() const { return m_kept; }
    double remarkTextHeight() const { return m_remarkTextHeight; }
    // The photos not yet sent to the order that exists, after the photo chain stopped.
    const std::vector<ui::Image>& unsentPhotos() const { return m_unsentPhotos; }

    std::shared_ptr<ui::TableView> table() const { return m_table; }
    std::shared_ptr<ui::View> tableFoot() const { return m_tableFoot; }
    std::shared_ptr<ui::TextView> remarks() const { return m_remarks; }
    std::shared_ptr<ui::Label> contactNameLabel() const { return m_contactNameLabel; }
    std::shared_ptr<ui::Label> contactTelLabel() const { return m_contactTelLabel; }
    std::shared_ptr<ui::Label> contactAddrLabel() const { return m_contactAddrLabel; }
    std::shared_ptr<ui::Button> dateImm() const { return m_dateImm; }
    std::shared_ptr<ui::Button> dateAppoint() const { return m_dateAppoint; }
    std::shared_ptr<ui::Button> datePickSwitchBtn() const { return m_datePickSwitchBtn; }
    std::shared_ptr<ui::Label> dateLabel() const { return m_dateLabel; }
    std::shared_ptr<ui::View> datePickView() const { return m_datePickView; }
    std::shared_ptr<ui::DatePicker> datePick() const { return m_datePick; }
    std::shared_ptr<ui::View> servicePriceView() const { return m_servicePriceView; }
    std::shared_ptr<ui::Label> servicePriceLabel() const { return m_servicePriceLabel; }
    std::shared_ptr<ui::View> couponView() const { return m_couponView; }
    std::shared_ptr<ui::Label> couponLabel() const { return m_couponLabel; }
    std::shared_ptr<ui::Label> totalPrice() const { return m_totalPrice; }
    std::shared_ptr<ui::ImageView> img(int tag) const { return m_photoSlots.slot(tag); }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }
    std::shared_ptr<ui::Button> contactButton() const { return m_contactButton; }
    std::shared_ptr<ui::Button> couponButton() const { return m_couponButton; }
    std::shared_ptr<ui::Label> keptNote() const { return m_keptNote; }

private:
    std::shared_ptr<ServiceOrderViewController> self();
    void buildHead();
    void buildFoot();
    void buildDatePicker();
    void getDefaultUser();
    void displayContact();
    void contactNotLoaded(const RequestError& error);
    void freshDiscount();
    bool toCheckCommit();
    void toCommitDetail();
    void sendKept();
    // Shows the kept booking and locks what it fixed, or gives the form back once nothing is kept.
    void showKept();
    void toCommitImg();
    void photosSent();
    void toPay();
    void payOk();
    void clickImgPicker();
    void openPicker(media::ImagePickerController::SourceType source);
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    std::string remarkText() const;
    std::string totalText() const;

    ServiceDetail m_serviceDetail;
    std::optional<RoadData> m_roadData;
    // The contact labels say that the default contact did not come.
    bool m_contactFailed { false };
    std::string m_couponIds;
    int64_t m_discountCents { 0 };
    std::vector<ui::Image> m_photos;
    int m_selImageTag { -1 };
    std::string m_orderId;
    std::string m_orderNo;
    // The total the order was made with, which it is paid at.
    int64_t m_orderCents { 0 };
    // The booking sent whose answer has not come, kept in the local store under its key.
    KeptSubmission m_kept { "rest/goodsModuleInfo", "uploadServiceOrders" };
    std::vector<ui::Image> m_unsentPhotos;
    // The order whose photo chain stopped on a failure; a new tap resumes it.
    bool m_resumable { false };
    bool m_submitting { false };
    double m_remarkTextHeight { kRemarkMinHeight };

    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFoot;
    std::shared_ptr<ui::TextView> m_remarks;
    std::shared_ptr<ui::Label> m_contactNameLabel;
    std::shared_ptr<ui::Label> m_contactTelLabel;
    std::shared_ptr<ui::Label> m_contactAddrLabel;
    std::shared_ptr<ui::Button> m_contactButton;
    std::shared_ptr<ui::Button> m_dateImm;
    std::shared_ptr<ui::Button> m_dateAppoint;
    std::shared_ptr<ui::Button> m_datePickSwitchBtn;
    std::shared_ptr<ui::Label> m_dateLabel;
    std::shared_ptr<ui::View> m_datePickView;
    std::shared_ptr<ui::DatePicker> m_datePick;
    std::shared_ptr<ui::View> m_servicePriceView;
    std::shared_ptr<ui::Label> m_servicePriceLabel;
    std::shared_ptr<ui::View> m_couponView;
    std::shared_ptr<ui::Label> m_couponLabel;
    std::shared_ptr<ui::Button> m_couponButton;
    std::shared_ptr<ui::View> m_totalPriceView;
    std::shared_ptr<ui::Label> m_totalPrice;
    PhotoSlotRow m_photoSlots;
    std::shared_ptr<ui::Button> m_commitButton;
    std::shared_ptr<ui::Label> m_keptNote;
    // Where the submit button sits when no note is shown above it.
    double m_commitTop { 0 };
};
