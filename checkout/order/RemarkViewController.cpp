/*
 * Builds the remark box and the confirm button, clears the no-remark prompt when writing starts,
 * and on confirm hands the text to writeRemarkBlock before popping the page. Until viewDidLoad has
 * made the box, confirming hands back the remark given by setStrRemark.
 */
#include "checkout/order/RemarkViewController.h"

#include "checkout/order/OrderAttachInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

void RemarkViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("备注");
    setNavBarLeftItemAsBackArrow();

    double width = ui::Window::screenSize().width;
    auto root = view();
    m_remarkTextView = ui::make<ui::TextView>(ui::Rect(15, 15, width - 30, 150));
    m_remarkTextView->setBackgroundColor(ui::Color::whiteColor());
    m_remarkTextView->setBorderWidth(0.5);
    m_remarkTextView->setBorderColor(ui::Color::rgb255(220, 220, 220));
    m_remarkTextView->setCornerRadius(4);
    m_remarkTextView->setText(m_strRemark);
    // The page is the box's own delegate, which is how textViewDidBeginEditing below receives the
    // start of writing.
    m_remarkTextView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(
        std::static_pointer_cast<RemarkViewController>(shared_from_this())));
    root->addSubview(m_remarkTextView);

    m_confirmBtn = ui::Button::make(ui::Rect(15, 185, width - 30, 44));
    m_confirmBtn->setTitle("确定");
    m_confirmBtn->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_confirmBtn->setCornerRadius(4);
    // The action holds the page only weakly, because the button keeps the closure and the page
    // owns the button.
    std::weak_ptr<RemarkViewController> weak = std::static_pointer_cast<RemarkViewController>(shared_from_this());
    m_confirmBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->confirmBtnClickHandler();
    });
    root->addSubview(m_confirmBtn);

    // A tap outside the box ends editing, which dismisses the keyboard.
    ui::EndEditingTapGestureRecognizer::addTo(*root);
}

void RemarkViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the exact prompt is cleared; a remark already written stays, to be edited.
    if (textView.text() == OrderAttachInfo::kNoRemark)
        textView.setText("");
}

void RemarkViewController::confirmBtnClickHandler()
{
    // With no box loaded, the remark it was given goes back unchanged.
    auto remark = m_remarkTextView ? m_remarkTextView->text() : m_strRemark;
    // The prompt let go for writing that never came is still no remark.
    if (remark.empty() && m_strRemark == OrderAttachInfo::kNoRemark)
        remark = m_strRemark;
    if (writeRemarkBlock)
        writeRemarkBlock(remark);
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
