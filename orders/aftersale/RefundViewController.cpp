/*
 * Builds two white, bordered boxes of caption and value label rows: four rows for the refund's
 * snapshot and two for its handling event. Each value label is kept in a member so it can be
 * filled later.
 */
#include "orders/aftersale/RefundViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kRowHeight = 36;
constexpr double kMargin = 10;
constexpr double kCaptionWidth = 80;

}

void RefundViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("禾巷集");
    // Box width leaves a 10-point margin on each side, so it is 355 on a 375-point screen.
    double width = ui::Window::screenSize().width - 2 * kMargin;
    m_refundSnapshotView = ui::make<ui::View>(ui::Rect(kMargin, kMargin, width, 4 * kRowHeight + 10));
    // The history box starts at 6 * 36 = 216, which is 52 points under the snapshot box's bottom
    // at 10 + 154 = 164.
    m_refundHistoryView = ui::make<ui::View>(ui::Rect(kMargin, 6 * kRowHeight, width, 2 * kRowHeight + 10));
    for (auto& box : { m_refundSnapshotView, m_refundHistoryView }) {
        box->setBackgroundColor(ui::Color::whiteColor());
        box->setBorderWidth(1);
        box->setCornerRadius(8);
        box->setBorderColor(ui::Color::rgb255(212, 212, 212));
        box->setClipsToBounds(true);
        view()->addSubview(box);
    }
    // Lays out the caption and its value label at a row index and stores the value label through
    // the reference. Row 3 sits at 5 + 3 * 36 = 113 and ends at 149, inside the 154-point snapshot
    // box. The value label gets the width left after both margins and the caption: 355 - 20 - 80 =
    // 255 on a 375-point screen.
    auto row = [width](ui::View& box, int index, const std::string& caption, std::shared_ptr<ui::Label>& value) {
        double top = 5 + index * kRowHeight;
        auto captionLabel = ui::make<ui::Label>(ui::Rect(kMargin, top, kCaptionWidth, kRowHeight));
        captionLabel->setText(caption);
        captionLabel->setFont(ui::Font::systemFont(14));
        captionLabel->setTextColor(ui::Color::white(140.0 / 255));
        box.addSubview(captionLabel);
        value = ui::make<ui::Label>(ui::Rect(kMargin + kCaptionWidth, top, width - 2 * kMargin - kCaptionWidth, kRowHeight));
        value->setFont(ui::Font::systemFont(14));
        value->setTextColor(ui::Color::rgb255(57, 57, 57));
        box.addSubview(value);
    };
    row(*m_refundSnapshotView, 0, "退款状态", m_refundStatus);
    row(*m_refundSnapshotView, 1, "退款原因", m_refundReason);
    row(*m_refundSnapshotView, 2, "退款数量", m_refundQuantity);
    row(*m_refundSnapshotView, 3, "退款金额", m_refundAmount);
    row(*m_refundHistoryView, 0, "处理事件", m_refundEvent);
    row(*m_refundHistoryView, 1, "处理时间", m_refundTime);
}
