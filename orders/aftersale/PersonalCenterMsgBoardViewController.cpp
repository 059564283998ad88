/*
 * Builds the message page's text area and photo slot row, and sends a message in two steps: the
 * pending photos go up through the photo store under the page's record id, and only once that
 * succeeds is the text saved under the same id. Slot taps lead either to the photo source sheet
 * and picker, which feed new images into the store, or to the photo viewer, whose deletions come
 * back through clickDel. Each change the page makes to the store is followed by a redraw of the
 * slots. The submitting flag is raised on a send and lowered by every final answer, success or
 * failure.
 */
#include "orders/aftersale/PersonalCenterMsgBoardViewController.h"

#include "app/Common.h"
#include "app/PhotoSourceSheet.h"
#include "app/PhotoViewer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// Failures in the upload step always show this text, whatever the error was.
constexpr const char* kFileServerFailed = "文件服务器连接失败,请检查后重试";
// Shown when a later photo step fails with a Refused error; other errors there get their text from
// failureText.
constexpr const char* kPhotoRefused = "图片上传失败";
// Each slot is a 56-point square, with 10 points between slots.
constexpr double kSlotSize = 56;
constexpr double kSlotGap = 10;
const ui::Color kText = ui::Color::rgb255(57, 57, 57);
// Gray used while the text view shows the hint; textViewDidBeginEditing swaps it for kText.
const ui::Color kHint = ui::Color::white(170.0 / 255);

using Source = media::ImagePickerController::SourceType;

}

std::shared_ptr<PersonalCenterMsgBoardViewController> PersonalCenterMsgBoardViewController::self()
{
    // Needs the page to be owned by a shared_ptr; the cast gives the delegates and callbacks below
    // a pointer of the page's own type.
    return std::static_pointer_cast<PersonalCenterMsgBoardViewController>(shared_from_this());
}

void PersonalCenterMsgBoardViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("留言");
    setNavBarRightItemTitle("留言", "", "");

    // The slot callback keeps only a weak pointer, so the slot row the page owns holds no strong
    // reference back to the page.
    std::weak_ptr<PersonalCenterMsgBoardViewController> weak = self();
    double width = ui::Window::screenSize().width;
    ui::EndEditingTapGestureRecognizer::addTo(*view());

    m_msgBoardTextView = ui::make<ui::TextView>(ui::Rect(10, 10, width - 20, MsgBoardHeight));
    m_msgBoardTextView->setBorderWidth(1);
    m_msgBoardTextView->setCornerRadius(2);
    m_msgBoardTextView->setBorderColor(ui::Color::rgb255(212, 212, 212));
    m_msgBoardTextView->setFont(ui::Font::systemFont(14));
    // Starts with the hint text in the hint color; sending treats the hint as no input.
    m_msgBoardTextView->setTextColor(kHint);
    m_msgBoardTextView->setText(ContentHint);
    m_msgBoardTextView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    view()->insertSubview(m_msgBoardTextView, 0);

    // Placed 10 points under the text view's bottom (10 + 250 + 10 = 270). Its height leaves 30
    // points for the caption above the slots and 10 below them (30 + 56 + 10 = 96).
    m_photoView = ui::make<ui::View>(ui::Rect(0, 20 + MsgBoardHeight, width, kSlotSize + 40));
    auto caption = ui::make<ui::Label>(ui::Rect(10, 2, width - 20, 26));
    caption->setText("上传图片（最多3张）");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(ui::Color::white(140.0 / 255));
    m_photoView->addSubview(caption);
    m_slotRow.build(*m_photoView, static_cast<int>(AfterSalePhotos::MaxPhotos), ui::Point { 10, 30 }, kSlotSize,
        kSlotGap, [weak](int tag) {
            if (auto page = weak.lock())
                page->handleSingleFingerEvent(tag);
        });
    view()->insertSubview(m_photoView, 1);

    // Made once per page load, so every retry of the send goes out under the same record id as the
    // first try.
    m_recordId = newFileId();
    // Draws the empty slots before any photo exists.
    showPhotos();
}

void PersonalCenterMsgBoardViewController::endEditing()
{
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

void PersonalCenterMsgBoardViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the hint is cleared; text the resident typed is left as it is when editing begins
    // again.
    if (textView.text() == ContentHint) {
        textView.setText("");
        textView.setTextColor(kText);
    }
}

void PersonalCenterMsgBoardViewController::textViewDidEndEditing(ui::TextView& textView)
{
    textView.resignFirstResponder();
}

// Photos.

void PersonalCenterMsgBoardViewController::setPhotos(std::vector<ui::Image> photos)
{
    m_photos.set(std::move(photos));
    showPhotos();
}

void PersonalCenterMsgBoardViewController::showPhotos() { m_slotRow.show(m_photos.images()); }

void PersonalCenterMsgBoardViewController::handleSingleFingerEvent(int tag)
{
    // Tags outside 1 to MaxPhotos are ignored.
    if (tag < 1 || tag > static_cast<int>(AfterSalePhotos::MaxPhotos))
        return;
    // A slot past the last photo opens the source sheet. With one photo, tag 2 or 3 asks for a new
    // picture, while tag 1 opens the viewer.
    if (picCount() < tag) {
        endEditing();
        PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), 0);
        return;
    }
    PhotoViewer::push(*this, m_photos.images(), std::static_pointer_cast<ImageDetailViewDelegate>(self()));
}

void PersonalCenterMsgBoardViewController::clickDel(int index)
{
    // Only a successful removal redraws; an index the store rejects leaves the slots as they are.
    if (m_photos.remove(index))
        showPhotos();
}

void PersonalCenterMsgBoardViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (index == sheet.cancelButtonIndex())
        return;
    // The chosen button's title picks the picker source; a title with no source does nothing.
    auto source = PhotoSourceSheet::sourceForTitle(sheet.buttonTitleAtIndex(index));
    if (!source)
        return;
    PhotoSourceSheet::openPicker(
        *this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()), *source, true);
}

void PersonalCenterMsgBoardViewController::didFinishPickingImage(
    media::ImagePickerController& picker, const ui::Image& image)
{
    // The picker is dismissed whether or not the store accepts the image; a refused add leaves the
    // slots unchanged.
    picker.dismissViewController(true);
    if (m_photos.add(image))
        showPhotos();
}

void PersonalCenterMsgBoardViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

// Sending.

void PersonalCenterMsgBoardViewController::navBarRightItemClick()
{
    // One submission at a time, from the tap to the final answer.
    if (m_submitting)
        return;
    endEditing();
    auto content = m_msgBoardTextView ? m_msgBoardTextView->text() : std::string();
    // The hint the text view starts with is no message.
    if (content.empty() || content == ContentHint) {
        Common::showBottomToast("亲，您还有没有输入内容哦");
        return;
    }
    // Raised before the upload starts; fail and the save reply are the only places that lower it.
    m_submitting = true;
    // The callbacks hold a strong pointer, so the page stays alive until the final answer even if
    // it has been popped.
    auto page = self();
    m_photos.sendPending(
        page, "rest/goodsModuleInfo", "uploadMessageFiles", m_recordId, [page, content] { page->saveMessage(content); },
        [page](PhotoSending::Step step, const RequestError& error) {
            // Errors in the upload step always get the file-server text. Errors in later steps get
            // the refusal text for a Refused error, and the generic request text otherwise.
            if (step == PhotoSending::Step::Upload)
                page->fail(kFileServerFailed);
            else
                page->fail(error.kind == RequestError::Kind::Refused ? kPhotoRefused : failureText(error));
        });
}

void PersonalCenterMsgBoardViewController::fail(const std::string& toast)
{
    // Lowering the flag lets the next tap retry with the text, photos and record id kept.
    m_submitting = false;
    Common::showBottomToast(toast);
}

void PersonalCenterMsgBoardViewController::saveMessage(const std::string& content)
{
    Parameters parameters {
        { "afterSalesId", m_afterSalesId },
        { "content", content },
        { "userid", foundation::UserDefaults::standard().string("User_UserId_Key").value_or("") },
        { "recordId", m_recordId },
    };
    auto page = self();
    getStringFromServer(
        "rest/goodsModuleInfo", "saveTbgMessageRecord", std::string("POST"), parameters,
        [page](std::optional<std::string> reply) {
            // Cleared on every reply, including a failed save, so the resident can tap again.
            page->m_submitting = false;
            // Only a saved message closes the page; otherwise everything stays for another try.
            if (reply != "1") {
                Common::showBottomToast("提交失败");
                return;
            }
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::said([page](const RequestError& error) { page->fail(failureText(error)); }));
}
