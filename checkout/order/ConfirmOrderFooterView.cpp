/*
 * Builds the summary area below an order: a count and price line, then stacked rows for the
 * special offer, coupon, delivery, payment and remark. Each row is made by makeRow, and the rows
 * that have a button forward taps to a handler that calls the matching block when it is set. The
 * special offer and coupon rows start hidden and are turned on by showSpecialOffer and
 * showCouponView, which also flag the next layout. layoutSubviews stacks only the shown rows and
 * puts a divider under each, so heightFor must be given the same two flags to match the layout.
 */
#include "checkout/order/ConfirmOrderFooterView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <string>

namespace {

// Builds a label with a system font of the given size and the given colour.
std::shared_ptr<ui::Label> label(double size, const ui::Color& color)
{
    auto made = ui::make<ui::Label>();
    made->setFont(ui::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

}

ConfirmOrderFooterView::ConfirmOrderFooterView()
{
    setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    m_summaryView = ui::make<ui::View>();
    m_summaryView->setBackgroundColor(ui::Color::whiteColor());
    m_goodsCount = label(14, ui::Color::rgb255(51, 51, 51));
    m_goodsPrice = label(14, ui::Color::rgb255(246, 131, 29));
    m_goodsPrice->setTextAlignment(ui::TextAlignment::Right);
    m_summaryView->addSubview(m_goodsCount);
    m_summaryView->addSubview(m_goodsPrice);
    addSubview(m_summaryView);
    // The special offer row has no button, so tapping it does nothing.
    m_discountView = makeRow("特价优惠", m_discountLabel, nullptr, nullptr);
    m_couponView = makeRow("优惠券", m_couponLabel, &m_couponButton, &ConfirmOrderFooterView::selectCouponBtnClickHandler);
    m_deliverView = makeRow(
        "配送方式", m_deliverMethodLabel, &m_deliverButton, &ConfirmOrderFooterView::deliverMethodBtnClickHandler);
    m_paymentView
        = makeRow("支付方式", m_paymentTypeLabel, &m_paymentButton, &ConfirmOrderFooterView::paymentTypeButtonClicked);
    m_remarkView = makeRow("备注", m_remarkLabel, &m_remarkButton, &ConfirmOrderFooterView::remarkBtnClickHandler);
    // The remark is shown in the box; the label keeps the same text for the page's rebinding.
    m_remarkLabel->setHidden(true);
    m_remarkTextView = ui::make<ui::TextView>();
    m_remarkTextView->setFont(ui::Font::systemFont(13));
    m_remarkTextView->setTextColor(ui::Color::rgb255(120, 120, 120));
    m_remarkTextView->setEditable(false);
    m_remarkTextView->setUserInteractionEnabled(false);
    // Inserted at index 0 so the row's title, value and full-width button lie on top; the text
    // view also ignores touches, so the button gets the tap.
    m_remarkView->insertSubview(m_remarkTextView, 0);
    // Each divider starts with no frame; layout gives one to each shown row.
    for (auto& line : m_hLines) {
        line = ui::make<ui::View>();
        line->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
        addSubview(line);
    }
    // Both optional rows stay hidden until their show method turns them on.
    m_discountView->setHidden(true);
    m_couponView->setHidden(true);
}

// Stores the value label through the reference and the button through the pointer, when one is
// given; the action is a member pointer that is called on this view.
std::shared_ptr<ui::View> ConfirmOrderFooterView::makeRow(const std::string& caption, std::shared_ptr<ui::Label>& value,
    std::shared_ptr<ui::Button>* button, void (ConfirmOrderFooterView::*action)())
{
    auto row = ui::make<ui::View>();
    row->setBackgroundColor(ui::Color::whiteColor());
    auto title = label(14, ui::Color::rgb255(51, 51, 51));
    title->setText(caption);
    // Tag 1 marks the caption, so layoutSubviews can find it among the row's subviews.
    title->setTag(1);
    row->addSubview(title);
    value = label(14, ui::Color::rgb255(120, 120, 120));
    value->setTextAlignment(ui::TextAlignment::Right);
    row->addSubview(value);
    if (button) {
        *button = ui::Button::make();
        (*button)->addAction(ui::ControlEvent::TouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
        row->addSubview(*button);
    }
    addSubview(row);
    return row;
}

double ConfirmOrderFooterView::heightFor(bool specialOffer, bool coupon)
{
    // Summary, delivery, payment and remark rows are always counted. Example: with both flags on,
    // the height is 6 × RowHeight.
    return 4 * RowHeight + (specialOffer ? RowHeight : 0) + (coupon ? RowHeight : 0);
}

void ConfirmOrderFooterView::showSpecialOffer(bool show)
{
    m_showSpecialOffer = show;
    m_discountView->setHidden(!show);
    setNeedsLayout();
}

void ConfirmOrderFooterView::showCouponView(bool show)
{
    m_showCoupon = show;
    m_couponView->setHidden(!show);
    setNeedsLayout();
}

void ConfirmOrderFooterView::deliverMethodBtnClickHandler()
{
    if (selectExpressTypeBlock)
        selectExpressTypeBlock();
}

void ConfirmOrderFooterView::selectCouponBtnClickHandler()
{
    if (selectCouponBlock)
        selectCouponBlock();
}

void ConfirmOrderFooterView::paymentTypeButtonClicked()
{
    if (selectPaymentTypeBlock)
        selectPaymentTypeBlock();
}

void ConfirmOrderFooterView::remarkBtnClickHandler()
{
    if (writeRemarkBlock)
        writeRemarkBlock();
}

void ConfirmOrderFooterView::layoutSubviews()
{
    ui::View::layoutSubviews();
    double width = bounds().width();
    double y = 0;
    size_t line = 0;
    // Hidden rows take no space and no divider; each shown row moves y down by one RowHeight.
    auto place = [&](const std::shared_ptr<ui::View>& row, bool shown) {
        if (!shown)
            return;
        row->setFrame(ui::Rect(0, y, width, RowHeight));
        for (auto& part : row->subviews()) {
            if (part->tag() == 1)
                part->setFrame(ui::Rect(12, 0, 80, RowHeight));
            else if (std::dynamic_pointer_cast<ui::Button>(part))
                part->setFrame(ui::Rect(0, 0, width, RowHeight));
        }
        // Dividers are used in order, at most as many as m_hLines holds.
        if (line < m_hLines.size())
            m_hLines[line++]->setFrame(ui::Rect(0, y + RowHeight - 0.5, width, 0.5));
        y += RowHeight;
    };
    place(m_summaryView, true);
    m_goodsCount->setFrame(ui::Rect(12, 0, width / 2 - 12, RowHeight));
    m_goodsPrice->setFrame(ui::Rect(width / 2, 0, width / 2 - 12, RowHeight));
    place(m_discountView, m_showSpecialOffer);
    // Value labels start at 92, just after the 80-wide caption at 12, and leave a 12-point right
    // margin.
    m_discountLabel->setFrame(ui::Rect(92, 0, std::max(0.0, width - 104), RowHeight));
    place(m_couponView, m_showCoupon);
    m_couponLabel->setFrame(ui::Rect(92, 0, std::max(0.0, width - 104), RowHeight));
    place(m_deliverView, true);
    m_deliverMethodLabel->setFrame(ui::Rect(92, 0, std::max(0.0, width - 104), RowHeight));
    place(m_paymentView, true);
    m_paymentTypeLabel->setFrame(ui::Rect(92, 0, std::max(0.0, width - 104), RowHeight));
    place(m_remarkView, true);
    m_remarkLabel->setFrame(ui::Rect(92, 0, std::max(0.0, width - 104), RowHeight));
    m_remarkTextView->setFrame(ui::Rect(60, 6, std::max(0.0, width - 72), RowHeight - 12));
    // Dividers left over from hidden rows get a zero frame so none stays at an old position.
    for (; line < m_hLines.size(); ++line)
        m_hLines[line]->setFrame(ui::Rect(0, 0, 0, 0));
}
