/*
 * Builds and runs the after-sale application form: type, reason, courier and waybill, a return
 * count, the refund amount, a description and proof photos. It submits either a new application or
 * a change to an existing one. viewDidLoad fills the form from the model its opener set, and every
 * change of type, count, keyboard or visible rows goes through layoutRows, which stacks the shown
 * rows and sizes the scroll content. The model is the shared state: the type, reason, count and
 * refund amount are written into it as the resident chooses, and sendApplication reads it.
 * Submission runs toCheckCommit, uploads pending photos under one record id and then sends the
 * application; m_submitting blocks a second submission until an answer or a failure clears it.
 */
#include "orders/aftersale/AfterSaleApplyViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PhotoSourceSheet.h"
#include "app/PhotoViewer.h"
#include "money/LineRefund.h"
#include "orders/aftersale/AfterSaleReasonViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

constexpr const char* kFileServerFailed = "文件服务器连接失败,请检查后重试";
constexpr const char* kPhotoRefused = "图片上传失败";
constexpr const char* kSubmitFailed = "提交申请失败";
constexpr const char* kRefundOnly = "只退款";
constexpr const char* kReturnAndRefund = "退货并退款";
constexpr double kRowHeight = 44;
constexpr double kCaptionWidth = 90;
constexpr double kDetailHeight = 80;
constexpr double kSlotSize = 56;
constexpr double kSlotGap = 10;
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
const ui::Color kGrey = ui::Color::white(140.0 / 255);
const ui::Color kHint = ui::Color::white(170.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(246, 131, 29);

using Source = media::ImagePickerController::SourceType;

}

std::shared_ptr<AfterSaleApplyViewController> AfterSaleApplyViewController::self()
{
    // This needs the page to be owned by a shared_ptr already; the callbacks capture this pointer
    // or a weak one made from it.
    return std::static_pointer_cast<AfterSaleApplyViewController>(shared_from_this());
}

void AfterSaleApplyViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("售后申请");
    // Opened without a model, the form starts as a blank new application.
    if (!m_asModel)
        m_asModel = std::make_shared<AfterSaleApplyModel>();
    buildForm(ui::Window::screenSize().width);

    // The form starts with the type its opener chose: a refund-only application needs no courier.
    setType(m_asModel->afterSalesType);
    // The amount shown is the opener's text as given, until a change of count recomputes it.
    m_asAmountLabel->setText(m_asModel->refundAmount.value_or(""));
    // A new application for a goods line names the line's units; for several it asks how many, and the refund
    // follows the count by the rule the operator checks it with.
    if (!m_asModel->modifies() && m_asModel->goodsId && !m_asModel->goodsId->empty()) {
        // strtol and strtod give 0 for a missing or non-numeric text, which leaves the line rules
        // off. For example, a line of 3 units at "30.00" sets 3 units and 3000 cents and shows the
        // count row; 1 unit at "30.00" sets both but keeps the row hidden.
        auto units = std::strtol(m_asModel->returnGoodsNum.value_or("").c_str(), nullptr, 10);
        auto amount = std::strtod(m_asModel->refundAmount.value_or("").c_str(), nullptr);
        if (units > 0 && amount > 0) {
            m_lineUnits = units;
            // Rounding rather than truncating keeps, for example, 19.99 × 100 at 1999 cents
            // instead of 1998.
            m_lineCents = std::llround(amount * 100);
        }
        if (units > 1 && amount > 0) {
            m_goodsNumShown = true;
            layoutRows();
        }
    }
    // The model keeps the reason's name under afterSaleReasonId; a stored name replaces the hint
    // and takes the text colour.
    if (m_asModel->afterSaleReasonId && !m_asModel->afterSaleReasonId->empty()) {
        m_asReasonLabel->setText(*m_asModel->afterSaleReasonId);
        m_asReasonLabel->setTextColor(kText);
    }
    // A stored description replaces the grey hint and takes the text colour.
    if (m_asModel->details && !m_asModel->details->empty()) {
        m_asDetailTextView->setText(*m_asModel->details);
        m_asDetailTextView->setTextColor(kText);
    }
    // Shows whatever photos the page already holds in the slots.
    showPhotos();
}

namespace {

std::shared_ptr<ui::View> makeRow(ui::View& parent, double width, const std::string& caption)
{
    // Each row is built at y 0 with a caption on the left and a hairline at its foot, and
    // layoutRows moves it into place later. Clipping hides the row's content when layoutRows gives
    // it zero height.
    auto row = ui::make<ui::View>(ui::Rect(0, 0, width, kRowHeight));
    row->setBackgroundColor(ui::Color::whiteColor());
    row->setClipsToBounds(true);
    auto label = ui::make<ui::Label>(ui::Rect(15, 0, kCaptionWidth, kRowHeight));
    label->setText(caption);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kText);
    row->addSubview(label);
    auto line = ui::make<ui::View>(ui::Rect(15, kRowHeight - 0.5, width - 15, 0.5));
    line->setBackgroundColor(ui::Color::white(220.0 / 255));
    row->addSubview(line);
    parent.addSubview(row);
    return row;
}

std::shared_ptr<ui::Label> makeValue(ui::View& row, double width, const std::string& text, const ui::Color& colour)
{
    // The value starts where the caption ends and leaves 30 points on the right for a choice row's
    // arrow.
    auto label = ui::make<ui::Label>(ui::Rect(15 + kCaptionWidth, 0, width - 45 - kCaptionWidth, kRowHeight));
    label->setText(text);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(colour);
    row.addSubview(label);
    return label;
}

}

void AfterSaleApplyViewController::buildForm(double width)
{
    std::weak_ptr<AfterSaleApplyViewController> weak = self();
    // Turns a member action into a control handler that holds the page weakly, so the buttons do
    // not keep the page alive.
    auto on = [weak](void (AfterSaleApplyViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                ((*page).*action)();
        };
    };
    m_scrollView = ui::make<ui::ScrollView>(view()->bounds());
    m_scrollView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    // The content starts ContentHeight tall; layoutRows sets its final height.
    m_content = ui::make<ui::View>(ui::Rect(0, 0, width, ContentHeight));

    // The whole row is the button and its texts sit on it, so a tap on the caption or the choice is the row's.
    auto choiceButton = [&](ui::View& row, void (AfterSaleApplyViewController::*action)()) {
        auto button = ui::Button::make(row.bounds());
        button->addAction(ui::ControlEvent::TouchUpInside, on(action));
        // The list is copied first because moving each subview onto the button changes the row's
        // own list.
        auto drawn = row.subviews();
        for (auto& each : drawn)
            button->addSubview(each);
        row.addSubview(button);
        auto arrow = ui::make<ui::Label>(ui::Rect(width - 30, 0, 20, kRowHeight));
        arrow->setText("›");
        arrow->setFont(ui::Font::systemFont(20));
        arrow->setTextColor(kGrey);
        button->addSubview(arrow);
        return button;
    };
    auto field = [&](ui::View& row, const std::string& placeholder) {
        auto text = ui::make<ui::TextField>(ui::Rect(15 + kCaptionWidth, 0, width - 30 - kCaptionWidth, kRowHeight));
        text->setPlaceholder(placeholder);
        text->setFont(ui::Font::systemFont(15));
        text->setTextColor(kText);
        // The page is each field's delegate, so Return closes the keyboard.
        text->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
        row.addSubview(text);
        return text;
    };

    m_typeView = makeRow(*m_content, width, "售后类型");
    m_asTypeLabel = makeValue(
        *choiceButton(*m_typeView, &AfterSaleApplyViewController::clickAsTypeBtn), width, kReturnAndRefund, kText);
    m_reasonView = makeRow(*m_content, width, "售后原因");
    m_asReasonLabel = makeValue(
        *choiceButton(*m_reasonView, &AfterSaleApplyViewController::clickAsReasonBtn), width, "请选择售后原因", kHint);
    m_expressCompanyView = makeRow(*m_content, width, "快递公司");
    m_expressCompanyTextField = field(*m_expressCompanyView, "请填写快递公司");
    m_expressNoView = makeRow(*m_content, width, "快递单号");
    m_expressNoTextField = field(*m_expressNoView, "请填写快递单号");
    m_goodsNumView = makeRow(*m_content, width, "退货数量");
    m_asGoodsNumTextField = field(*m_goodsNumView, "");
    // The count field is narrowed to sit between the minus button at width − 140 and the plus
    // button at width − 50.
    m_asGoodsNumTextField->setFrame(ui::Rect(width - 105, 7, 50, 30));
    // Without a stored count, the field shows 1.
    m_asGoodsNumTextField->setText(m_asModel->returnGoodsNum.value_or("1"));
    m_asGoodsNumTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    for (auto [title, x, action] : { std::tuple { "-", width - 140, &AfterSaleApplyViewController::clickAsMinusBtn },
             std::tuple { "+", width - 50, &AfterSaleApplyViewController::clickAsPlusBtn } }) {
        auto button = ui::Button::make(ui::Rect(x, 7, 30, 30));
        button->setTitle(title, ui::Normal);
        button->setTitleColor(kText, ui::Normal);
        button->addAction(ui::ControlEvent::TouchUpInside, on(action));
        m_goodsNumView->addSubview(button);
    }
    m_amountView = makeRow(*m_content, width, "退款金额");
    m_asAmountLabel = makeValue(*m_amountView, width, "", kAccent);

    m_detailView = ui::make<ui::View>(ui::Rect(0, 0, width, kDetailHeight));
    m_detailView->setBackgroundColor(ui::Color::whiteColor());
    m_asDetailTextView = ui::make<ui::TextView>(ui::Rect(10, 0, width - 20, kDetailHeight));
    m_asDetailTextView->setFont(ui::Font::systemFont(14));
    m_asDetailTextView->setTextColor(kHint);
    // The hint fills the text view in grey; textViewDidBeginEditing clears it, and sendApplication
    // never sends it.
    m_asDetailTextView->setText(DetailHint);
    m_asDetailTextView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    m_detailView->addSubview(m_asDetailTextView);
    m_content->addSubview(m_detailView);

    m_photoView = ui::make<ui::View>(ui::Rect(0, 0, width, kSlotSize + 40));
    m_photoView->setBackgroundColor(ui::Color::whiteColor());
    auto caption = ui::make<ui::Label>(ui::Rect(15, 2, width - 30, 26));
    caption->setText("上传凭证（最多3张）");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(kGrey);
    m_photoView->addSubview(caption);
    // The slot taps reach handleSingleFingerEvent with their tags, and that method accepts tags 1
    // to MaxPhotos.
    m_slotRow.build(*m_photoView, static_cast<int>(AfterSalePhotos::MaxPhotos), ui::Point { 15, 30 }, kSlotSize,
        kSlotGap, [weak](int tag) {
            if (auto page = weak.lock())
                page->handleSingleFingerEvent(tag);
        });
    m_content->addSubview(m_photoView);

    m_submitButton = ui::Button::make(ui::Rect(15, 0, width - 30, 42));
    m_submitButton->setTitle("提交申请", ui::Normal);
    m_submitButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_submitButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_submitButton->setBackgroundColor(kAccent);
    m_submitButton->setCornerRadius(4);
    m_submitButton->addAction(ui::ControlEvent::TouchUpInside, on(&AfterSaleApplyViewController::saveTbgAfterSale));
    m_content->addSubview(m_submitButton);

    m_scrollView->addSubview(m_content);
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_scrollView, 0);
    ui::EndEditingTapGestureRecognizer::addTo(*view());
    layoutRows();
}

void AfterSaleApplyViewController::layoutRows()
{
    double width = m_content->frame().width();
    double top = 10;
    auto place = [&](const std::shared_ptr<ui::View>& row, double height) {
        // A zero height hides the row and takes no space, so the rows below move up.
        row->setHidden(height == 0);
        row->setFrame(ui::Rect(row->frame().x(), top, row->frame().width(), height));
        top += height;
    };
    // Only refund-only hides the courier rows; NoType and OtherType show them.
    bool courier = m_asModel->afterSalesType != AfterSaleApplyModel::RefundOnly;
    place(m_typeView, kRowHeight);
    place(m_reasonView, kRowHeight);
    place(m_expressCompanyView, courier ? kRowHeight : 0);
    place(m_expressNoView, courier ? kRowHeight : 0);
    place(m_goodsNumView, m_goodsNumShown ? kRowHeight : 0);
    place(m_amountView, kRowHeight);
    top += 10;
    place(m_detailView, kDetailHeight);
    place(m_photoView, kSlotSize + 40);
    top += 15;
    m_submitButton->setFrame(ui::Rect(15, top, width - 30, 42));
    top += 42 + 10;
    // The content is never shorter than m_contentHeight, and the scroll area grows by the
    // keyboard's height so the lower rows can scroll above it. For example, rows ending at 500
    // with a content height of 600 and a 260-point keyboard give a scroll height of 860.
    m_content->setFrame(ui::Rect(0, 0, width, std::max(top, m_contentHeight)));
    m_scrollView->setContentSize(ui::Size { width, std::max(top, m_contentHeight + keyboardHeight()) });
}

void AfterSaleApplyViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Null until buildForm has run in viewDidLoad.
    if (m_scrollView)
        m_scrollView->setFrame(view()->bounds());
}

void AfterSaleApplyViewController::endEditing()
{
    // Ends editing across the whole key window, which closes the keyboard of whichever field has
    // it.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

bool AfterSaleApplyViewController::courierRowsShown() const
{
    // Both courier rows must be visible; before the form is built, the answer is false.
    return m_expressCompanyView && !m_expressCompanyView->isHidden() && !m_expressNoView->isHidden();
}

void AfterSaleApplyViewController::setType(unsigned type)
{
    // The type is written into the model first because layoutRows reads it there. Any type but
    // refund-only is labelled return-and-refund.
    m_asModel->afterSalesType = type;
    m_asTypeLabel->setText(type == AfterSaleApplyModel::RefundOnly ? kRefundOnly : kReturnAndRefund);
    m_contentHeight = type == AfterSaleApplyModel::RefundOnly ? RefundOnlyContentHeight : ContentHeight;
    layoutRows();
}

void AfterSaleApplyViewController::setContentHeight(double height)
{
    // Relaying the rows applies the new minimum height at once.
    m_contentHeight = height;
    layoutRows();
}

// Type, reason, count.

void AfterSaleApplyViewController::clickAsTypeBtn()
{
    endEditing();
    // The tag lets clickedButtonAtIndex tell this sheet from the photo-source sheet, which also
    // reports to the page.
    auto sheet = std::make_shared<ui::ActionSheet>("", std::static_pointer_cast<ui::ActionSheetDelegate>(self()),
        "取消", "", std::vector<std::string> { kRefundOnly, kReturnAndRefund });
    sheet->setTag(TypeSheetTag);
    sheet->showInView(view());
}

void AfterSaleApplyViewController::clickAsReasonBtn()
{
    endEditing();
    auto picker = std::make_shared<AfterSaleReasonViewController>();
    std::weak_ptr<AfterSaleApplyViewController> weak = self();
    // The picker reports back through a weak reference, so a form that has closed ignores a late
    // choice.
    picker->setAsReasonModel([weak](const AfterSalesReason& reason) {
        if (auto page = weak.lock())
            page->didSelectReason(reason);
    });
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void AfterSaleApplyViewController::didSelectReason(const AfterSalesReason& reason)
{
    // The name is stored, not an id. A reason without a name stores an empty text, which
    // toCheckCommit treats as no reason.
    m_asModel->afterSaleReasonId = reason.afterSalesReasonName.value_or("");
    m_asReasonLabel->setText(*m_asModel->afterSaleReasonId);
    m_asReasonLabel->setTextColor(kText);
}

void AfterSaleApplyViewController::showGoodsNumView()
{
    // Relaying the rows makes room for the count row.
    m_goodsNumShown = true;
    layoutRows();
}

void AfterSaleApplyViewController::clickAsMinusBtn()
{
    // A non-numeric count reads as 0, so minus gives −1 and plus gives 1 before setReturnCount
    // bounds them.
    long count = std::strtol(m_asGoodsNumTextField->text().c_str(), nullptr, 10);
    setReturnCount(count - 1);
    endEditing();
}

void AfterSaleApplyViewController::clickAsPlusBtn()
{
    long count = std::strtol(m_asGoodsNumTextField->text().c_str(), nullptr, 10);
    setReturnCount(count + 1);
    endEditing();
}

void AfterSaleApplyViewController::setReturnCount(long count)
{
    // Without line units (no goods line, or one the opener gave no count or amount for), the field
    // shows any number, and the model's count and amount stay as they were.
    if (m_lineUnits == 0) {
        m_asGoodsNumTextField->setText(std::to_string(count));
        return;
    }
    // Between one unit and the units of the line, and the refund is that many units' part of the line's.
    count = std::clamp(count, 1L, m_lineUnits);
    m_asGoodsNumTextField->setText(std::to_string(count));
    m_asModel->returnGoodsNum = std::to_string(count);
    auto cents = money::unitsPartCents(m_lineCents, count, m_lineUnits);
    char amount[32];
    // The cents are written as yuan with two decimals; for example, 2999 cents become "29.99".
    std::snprintf(
        amount, sizeof amount, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    m_asModel->refundAmount = amount;
    m_asAmountLabel->setText(amount);
}

void AfterSaleApplyViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Cancelling the type sheet restores the full form's content height without changing the type;
    // cancelling the photo sheet does nothing.
    if (index == sheet.cancelButtonIndex()) {
        if (sheet.tag() == TypeSheetTag)
            setContentHeight(ContentHeight);
        return;
    }
    // Choices are matched by title, which is why the sheets and the labels use the same constants.
    auto title = sheet.buttonTitleAtIndex(index);
    if (sheet.tag() == TypeSheetTag) {
        // The rows follow the type: "退货并退款" needs the courier and waybill the check asks for.
        if (title == kRefundOnly)
            setType(AfterSaleApplyModel::RefundOnly);
        else if (title == kReturnAndRefund)
            setType(AfterSaleApplyModel::ReturnAndRefund);
    } else if (sheet.tag() == PhotoSheetTag) {
        // A title that names no source opens nothing.
        if (auto source = PhotoSourceSheet::sourceForTitle(title))
            openPicker(*source);
    }
}

// Text and keyboard.

bool AfterSaleApplyViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void AfterSaleApplyViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the untouched hint is cleared, so a description the resident wrote stays.
    if (textView.text() == DetailHint) {
        textView.setText("");
        textView.setTextColor(kText);
    }
}

void AfterSaleApplyViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // Relaid so that the scroll height includes the keyboard while it shows and drops it once it
    // hides.
    layoutRows();
}

void AfterSaleApplyViewController::keyboardDidHide()
{
    BaseViewController::keyboardDidHide();
    layoutRows();
}

// Photos.

void AfterSaleApplyViewController::setPhotos(std::vector<ui::Image> photos)
{
    m_photos.set(std::move(photos));
    // The viewer order indexes the old list, so it is dropped when the photos are replaced.
    m_viewerOrder.clear();
    showPhotos();
}

void AfterSaleApplyViewController::showPhotos() { m_slotRow.show(m_photos.images()); }

void AfterSaleApplyViewController::handleSingleFingerEvent(int tag)
{
    // Tags outside 1 to MaxPhotos are ignored.
    if (tag < 1 || tag > static_cast<int>(AfterSalePhotos::MaxPhotos))
        return;
    // A tap on a slot past the photos asks for a photo source; with 1 photo, for example, slot 2
    // or slot 3 opens the sheet.
    if (picCount() < tag) {
        endEditing();
        PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), PhotoSheetTag);
        return;
    }
    // From slot 2 or 3 the viewer starts with the tapped photo, the others following in slot order.
    auto tapped = static_cast<size_t>(tag - 1);
    // For example, three photos and a tap on slot 3 give the order 2, 0, 1.
    m_viewerOrder = { tapped };
    for (size_t i = 0; i < m_photos.size(); ++i) {
        if (i != tapped)
            m_viewerOrder.push_back(i);
    }
    std::vector<ui::Image> list;
    for (auto index : m_viewerOrder)
        list.push_back(m_photos.images()[index]);
    // The viewer reports a deletion with an index into this list, which clickDel maps back through
    // m_viewerOrder.
    PhotoViewer::push(*this, list, std::static_pointer_cast<ImageDetailViewDelegate>(self()));
}

void AfterSaleApplyViewController::clickDel(int index)
{
    // The viewer's index counts in its own list; without a viewer list it is the slot order.
    if (m_viewerOrder.size() != m_photos.size()) {
        m_viewerOrder.clear();
        for (size_t i = 0; i < m_photos.size(); ++i)
            m_viewerOrder.push_back(i);
    }
    if (index < 0 || static_cast<size_t>(index) >= m_viewerOrder.size())
        return;
    // For example, with order 1, 0, 2 and index 0, photo 1 is removed and the order becomes 0, 1
    // over the photos that remain, because indexes above the removed one move down by one.
    auto photo = m_viewerOrder[static_cast<size_t>(index)];
    m_viewerOrder.erase(m_viewerOrder.begin() + index);
    for (auto& each : m_viewerOrder) {
        if (each > photo)
            --each;
    }
    m_photos.remove(static_cast<int>(photo));
    showPhotos();
}

void AfterSaleApplyViewController::openPicker(Source source)
{
    PhotoSourceSheet::openPicker(
        *this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()), source, true);
}

void AfterSaleApplyViewController::didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image)
{
    picker.dismissViewController(true);
    // A photo the set does not take changes nothing on screen.
    if (m_photos.add(image)) {
        m_viewerOrder.clear();
        showPhotos();
    }
}

void AfterSaleApplyViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

// Submission.

bool AfterSaleApplyViewController::toCheckCommit()
{
    endEditing();
    // A false answer from isGoToLogin ends the check before any field is looked at.
    if (!isGoToLogin())
        return false;
    auto type = m_asModel->afterSalesType;
    if (type == AfterSaleApplyModel::NoType) {
        Common::showBottomToast("请选择售后类型");
        return false;
    }
    if (!m_asModel->afterSaleReasonId || m_asModel->afterSaleReasonId->empty()) {
        Common::showBottomToast("请选择售后原因");
        return false;
    }
    // OtherType and return-and-refund need both courier texts; refund-only needs neither, matching
    // its hidden rows.
    if ((type == AfterSaleApplyModel::OtherType || type == AfterSaleApplyModel::ReturnAndRefund)
        && (m_expressCompanyTextField->text().empty() || m_expressNoTextField->text().empty())) {
        Common::showBottomToast("请填写快递公司和快递单号");
        return false;
    }
    return true;
}

void AfterSaleApplyViewController::saveTbgAfterSale()
{
    // One submission at a time, from the tap to the final answer.
    if (m_submitting || !toCheckCommit())
        return;
    // The record id stays for the page's life, so a retry adds to the same record. A change of an
    // application gets one too, so that its new photos belong somewhere.
    if (m_recoreId.empty())
        m_recoreId = newFileId();
    m_submitting = true;
    auto page = self();
    // Pending photos go up under the record id before the application is sent; any failure clears
    // m_submitting through fail.
    m_photos.sendPending(
        page, "rest/goodsModuleInfo", "uploadAfterSaleFiles", m_recoreId, [page] { page->sendApplication(); },
        [page](PhotoSending::Step step, const RequestError& error) {
            // A failure at the upload step shows the file-server text. A failure at another step
            // shows the photo text if the server refused, and failureText otherwise.
            if (step == PhotoSending::Step::Upload)
                page->fail(kFileServerFailed);
            else
                page->fail(error.kind == RequestError::Kind::Refused ? kPhotoRefused : failureText(error));
        });
}

void AfterSaleApplyViewController::fail(const std::string& toast)
{
    m_submitting = false;
    Common::showBottomToast(toast);
}

void AfterSaleApplyViewController::sendApplication()
{
    auto& model = *m_asModel;
    bool modifying = model.modifies();
    auto details = m_asDetailTextView->text();
    // The hint the text view starts with is no description.
    if (details == DetailHint)
        details.clear();
    Parameters parameters;
    // A key with no value is left out; an empty text is still sent.
    auto add = [&parameters](const char* key, const std::optional<std::string>& value) {
        if (value)
            parameters.emplace_back(key, *value);
    };
    if (modifying) {
        add("afterSalesId", model.afterSalesId);
        // A change sends only the application id and the count, plus the common keys below; the
        // order, seller, goods and courier are not sent again.
        add("returnGoodsNum", model.returnGoodsNum.value_or(""));
    } else {
        add("orderId", model.orderId);
        // A line's application names its line and seller, so that the operator keeps it apart from the order's
        // other lines; the whole order's names none.
        add("sellerId", model.sellerId.value_or(""));
        add("goodsId", model.goodsId.value_or(""));
        // The count asked for a line of several units goes with the application; otherwise none is sent.
        if (m_lineUnits > 0) {
            // The typed count is bounded and the refund recomputed before sending, so a count
            // beyond the line's units goes as the units: 9 typed on a 3-unit line sends 3 and the
            // refund for 3 units.
            setReturnCount(std::strtol(m_asGoodsNumTextField->text().c_str(), nullptr, 10));
            add("returnGoodsNum", model.returnGoodsNum);
        } else {
            // An empty count is still sent when the line rules are off.
            add("returnGoodsNum", "");
        }
        add("expressCompany", m_expressCompanyTextField->text());
        add("waybill", m_expressNoTextField->text());
    }
    // The type goes as its number, for example "2" for refund only and "3" for return and refund.
    add("afterSalesType", std::to_string(model.afterSalesType));
    add("afterSalesReason", model.afterSaleReasonId);
    add("userid", LoginConfig::Instance().userID());
    add("refundAmount", model.refundAmount);
    // The same record id the photos were uploaded under ties them to this application.
    add("recordId", m_recoreId);
    add("details", details);

    auto page = self();
    getArrayFromServer(
        "rest/goodsModuleInfo", modifying ? "updateTbgAfterSale" : "saveTbgAfterSale", std::string("POST"), parameters,
        "list",
        [page](RecordList records) {
            // Cleared on any reply; the failure handler below clears it through fail.
            page->m_submitting = false;
            // Answered either way: the pages showing the order's after-sales ask again, so a refusal because
            // the order has one already shows that one there.
            Changes::post(Changes::Kind::AfterSales);
            // Success is a first record whose "result" is "1"; the form then closes.
            if (!records.empty() && records.front()["result"] == "1") {
                Common::showBottomToast("提交申请成功");
                if (auto* navigation = page->navigationController())
                    navigation->popViewController(true);
                return;
            }
            // A refusal says why when the server gave a reason; a reply without one still says it failed.
            auto msg = records.empty() ? std::string() : records.front()["msg"];
            Common::showBottomToast(msg.empty() ? kSubmitFailed : msg);
        },
        RequestFailure::said([page](const RequestError& error) { page->fail(failureText(error)); }));
}
