/*
 * Shows the state of a group-buy refund for one order and goods id. viewDidLoad builds two rounded
 * boxes: the snapshot, with four caption and value rows, and a history box with the latest step
 * and a tappable link. Each viewDidAppear calls loadRefund. loadRefund reads the first
 * tbgAfterSale record into m_detail and fills the labels, or hands the failure to refundFailed,
 * which toasts it and lets m_record cover the snapshot with a retry that calls loadRefund. A tap
 * on the history box opens the full history for the refund's afterSalesId.
 */
#include "orders/aftersale/MyCouponsRefundApplyViewController.h"

#include "app/Common.h"
#include "orders/aftersale/AfterSaleHistoryViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kRowHeight = 40;
constexpr double kMargin = 10;
constexpr double kCaptionWidth = 90;
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kGrey = ui::Color::white(140.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);

}

std::shared_ptr<MyCouponsRefundApplyViewController> MyCouponsRefundApplyViewController::self()
{
    return std::static_pointer_cast<MyCouponsRefundApplyViewController>(shared_from_this());
}

// Drops one trailing comma only: 'A1,B2,' becomes 'A1,B2', while 'A1,B2' and an empty text come
// back unchanged.
std::string MyCouponsRefundApplyViewController::ticketNumbersText(const std::string& allTicketsNum)
{
    if (!allTicketsNum.empty() && allTicketsNum.back() == ',')
        return allTicketsNum.substr(0, allTicketsNum.size() - 1);
    return allTicketsNum;
}

void MyCouponsRefundApplyViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("退款申请");
    double width = ui::Window::screenSize().width - 2 * kMargin;
    // Makes a white bordered box rows*40+10 tall at the given top; the four-row snapshot is 170
    // tall at y 10, so it ends at 180.
    auto box = [width](double top, int rows) {
        auto made = ui::make<ui::View>(ui::Rect(kMargin, top, width, rows * kRowHeight + 10));
        made->setBackgroundColor(ui::Color::whiteColor());
        made->setBorderWidth(1);
        made->setCornerRadius(8);
        made->setBorderColor(ui::Color::rgb255(212, 212, 212));
        made->setClipsToBounds(true);
        return made;
    };
    auto snapshot = box(kMargin, 4);
    m_snapshot = snapshot;
    // The top is 10+10+160+10 = 190, which leaves a 10pt gap below the snapshot.
    auto history = box(2 * kMargin + 4 * kRowHeight + 10, 2);
    // Puts a caption and a value label on row index, at 5+index*40; with no caption, the value
    // starts at the box margin. On a 375pt screen the box is 355 wide, and a captioned value is
    // 355-10-100-10 = 235 wide.
    auto row = [width](ui::View& parent, int index, const std::string& caption, const ui::Color& colour) {
        double top = 5 + index * kRowHeight;
        if (!caption.empty()) {
            auto captionLabel = ui::make<ui::Label>(ui::Rect(kMargin, top, kCaptionWidth, kRowHeight));
            captionLabel->setText(caption);
            captionLabel->setFont(ui::Font::systemFont(14));
            captionLabel->setTextColor(kGrey);
            parent.addSubview(captionLabel);
        }
        double x = caption.empty() ? kMargin : kMargin + kCaptionWidth;
        auto value = ui::make<ui::Label>(ui::Rect(x, top, width - kMargin - x - 10, kRowHeight));
        value->setFont(ui::Font::systemFont(14));
        value->setTextColor(colour);
        parent.addSubview(value);
        return value;
    };
    m_orderState = row(*snapshot, 0, "退款状态", kAccent);
    m_refundReason = row(*snapshot, 1, "退款原因", kText);
    m_refundGrouponId = row(*snapshot, 2, "团购券编号", kText);
    m_refundMoney = row(*snapshot, 3, "退款金额", kAccent);
    m_lastHistoryTitle = row(*history, 0, "", kText);
    m_lastHistoryTime = row(*history, 1, "", kGrey);
    // This label keeps its fixed text; fill leaves it alone.
    m_lastHistoryTime->setText("最新处理");
    auto link = ui::make<ui::Label>(ui::Rect(width - 95, 5, 85, 2 * kRowHeight));
    link->setText("历史详情 ›");
    link->setFont(ui::Font::systemFont(14));
    link->setTextColor(kAccent);
    history->addSubview(link);
    // Held weakly so that the tap recogniser does not keep the page alive.
    std::weak_ptr<MyCouponsRefundApplyViewController> weak = self();
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->onAction = [weak](ui::GestureRecognizer&) {
        if (auto page = weak.lock())
            page->toHistory();
    };
    history->addGestureRecognizer(tap);
    view()->insertSubview(snapshot, 0);
    view()->insertSubview(history, 1);
}

void MyCouponsRefundApplyViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    loadRefund();
}

void MyCouponsRefundApplyViewController::loadRefund()
{
    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", "getTbgAfterSaleDetail", std::string("GET"),
        Parameters { { "orderId", m_orderId }, { "goodsId", m_goodsId } }, "tbgAfterSale",
        [page](RecordList records) {
            // The page opens for a refund the operator holds: a reply without it is no answer, never a refund
            // of no state, reason or amount.
            if (records.empty()) {
                page->refundFailed(kServiceFailureText);
                return;
            }
            // Only the first record is read; any further records are ignored.
            page->m_detail = BaseModel::fromDictionary<AfterSaleDetail>(records.front());
            page->fill();
            page->m_record.loaded();
        },
        RequestFailure::said([page](const RequestError& error) { page->refundFailed(failureText(error)); }));
}

void MyCouponsRefundApplyViewController::refundFailed(const std::string& why)
{
    Common::showBottomToast(why);
    // m_record gets the snapshot box to cover and loadRefund as its retry.
    m_record.failed(m_snapshot, why, self(), &MyCouponsRefundApplyViewController::loadRefund);
}

void MyCouponsRefundApplyViewController::fill()
{
    m_orderState->setText(m_detail->afterSalesStateName.value_or(""));
    m_refundReason->setText(m_detail->afterSaleReasonId.value_or(""));
    m_refundGrouponId->setText(ticketNumbersText(m_detail->allTicketsNum.value_or("")));
    m_refundMoney->setText(m_detail->refundAmount.value_or(""));
    m_lastHistoryTitle->setText(m_detail->latestActionTitle.value_or(""));
}

void MyCouponsRefundApplyViewController::toHistory()
{
    // Without the refund there is no history to ask for; its failure is said in its place.
    if (!m_detail)
        return;
    auto history = std::make_shared<AfterSaleHistoryViewController>();
    // Only the application id is set, so the history page asks by that id rather than by a ticket
    // id.
    history->setAfterSalesId(m_detail->afterSalesId.value_or(""));
    // Without a navigation controller, the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->pushViewController(history, true);
}
