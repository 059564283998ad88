/*
 * Base page for a form with text and up to three photos. buildForm lays out a text view that shows
 * a placeholder, plus a row of photo slots. A slot tap opens either the photo-source sheet and
 * picker or the photo viewer. Each picked image is appended to m_imgArray with a matching false
 * flag in m_registered. beginCommit queues the unregistered photos and sends them one at a time
 * through toCommitImg, which hands over to the subclass's commitDetail when the queue is empty.
 * m_committing blocks taps and photo changes until endCommit.
 */
#include "orders/comments/OrderPhotoFormViewController.h"

#include "account/SubmissionOverlay.h"
#include "app/Common.h"
#include "app/PhotoSourceSheet.h"
#include "app/PhotoViewer.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

#include <algorithm>

namespace {

// Height of the white text area; the photo row starts 10 points below it.
constexpr double kTextHeight = 150;
constexpr double kSlotSize = 70;
constexpr double kSlotGap = 10;
// The placeholder is shown in this lighter grey, and typed text in kTextColor;
// textViewDidBeginEditing switches between them.
const ui::Color kHintColor = ui::Color::white(170.0 / 255);
const ui::Color kTextColor = ui::Color::white(57.0 / 255);

using Source = media::ImagePickerController::SourceType;

}

OrderPhotoFormViewController::OrderPhotoFormViewController(std::string placeholder)
    : m_placeholder(std::move(placeholder))
{
}

OrderPhotoFormViewController::~OrderPhotoFormViewController() = default;

std::shared_ptr<OrderPhotoFormViewController> OrderPhotoFormViewController::self()
{
    // Needs the page to be owned by a shared_ptr already; delegates and request callbacks get
    // their pointer from here.
    return std::static_pointer_cast<OrderPhotoFormViewController>(shared_from_this());
}

void OrderPhotoFormViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    // The road's requests each hide the overlay when they end; a submission holds it up until its last answer.
    m_overlay = std::make_shared<SubmissionOverlay>(hudView());
    setHUD(m_overlay);
    // Both vectors are emptied together so m_registered keeps one flag per image; photos set
    // before the view loads are dropped here.
    m_imgArray.clear();
    m_registered.clear();
}

double OrderPhotoFormViewController::buildForm(ui::View& content, double width)
{
    auto textBg = ui::make<ui::View>(ui::Rect(0, 10, width, kTextHeight));
    textBg->setBackgroundColor(ui::Color::whiteColor());
    m_remark = ui::make<ui::TextView>(textBg->bounds());
    m_remark->setFont(ui::Font::systemFont(14));
    m_remark->setTextContainerInset(ui::EdgeInsets { 10, 10, 10, 10 });
    m_remark->setTextColor(kHintColor);
    // The placeholder is real text in the hint colour; writtenText treats that exact text as
    // nothing written.
    m_remark->setText(m_placeholder);
    m_remark->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    textBg->addSubview(m_remark);
    content.addSubview(textBg);

    // With a 150-point text area this gives 10 + 150 + 10 = 170.
    double slotTop = 10 + kTextHeight + 10;
    auto slotsBg = ui::make<ui::View>(ui::Rect(0, slotTop, width, kSlotSize + 20));
    slotsBg->setBackgroundColor(ui::Color::whiteColor());
    content.addSubview(slotsBg);
    // The slot row's closure holds only a weak pointer, so it does not keep the page alive.
    std::weak_ptr<OrderPhotoFormViewController> weak = self();
    m_photoSlots.build(*slotsBg, MaxPhotos, ui::Point { 15, 10 }, kSlotSize, kSlotGap, [weak](int tag) {
        if (auto page = weak.lock())
            page->handleSingleFingerEvent(tag);
    });
    showPhotos();
    // With the constants above, the bottom is 170 + 70 + 20 = 260.
    return slotTop + kSlotSize + 20;
}

std::string OrderPhotoFormViewController::writtenText() const
{
    // A text that matches the placeholder exactly also comes back empty.
    if (!m_remark || m_remark->text() == m_placeholder)
        return {};
    return m_remark->text();
}

void OrderPhotoFormViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // The text is cleared only while it still equals the placeholder, so a second edit keeps what
    // was typed.
    if (textView.text() == m_placeholder) {
        textView.setText("");
        textView.setTextColor(kTextColor);
    }
}

void OrderPhotoFormViewController::textViewDidEndEditing(ui::TextView& textView) { textView.resignFirstResponder(); }

// Photos.

void OrderPhotoFormViewController::handleSingleFingerEvent(int tag)
{
    if (m_committing)
        return;
    // Tags start at 1. With two photos, a tap on tag 3 opens the picker, and tags 1 and 2 open the
    // viewer on the whole array.
    if (tag > picCount()) {
        clickImgPicker();
        return;
    }
    PhotoViewer::push(*this, m_imgArray, std::static_pointer_cast<ImageDetailViewDelegate>(self()));
}

void OrderPhotoFormViewController::clickImgPicker()
{
    if (m_committing || picCount() >= MaxPhotos)
        return;
    PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), PhotoSheetTag);
}

void OrderPhotoFormViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Taps from other sheets and the cancel button are ignored; a title with no matching source
    // also does nothing.
    if (sheet.tag() != PhotoSheetTag || index == sheet.cancelButtonIndex())
        return;
    auto title = sheet.buttonTitleAtIndex(index);
    if (auto source = PhotoSourceSheet::sourceForTitle(title))
        openPicker(static_cast<int>(*source));
}

void OrderPhotoFormViewController::openPicker(int sourceType)
{
    PhotoSourceSheet::openPicker(*this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()),
        static_cast<Source>(sourceType), true);
}

void OrderPhotoFormViewController::didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image)
{
    // The picker is dismissed first, whether or not the image is kept.
    picker.dismissViewController(true);
    // The image is dropped during a submission, when it is empty, or when all three slots are
    // full.
    if (m_committing || image.isEmpty() || picCount() >= MaxPhotos)
        return;
    m_imgArray.push_back(image);
    m_registered.push_back(false);
    showPhotos();
}

void OrderPhotoFormViewController::didCancel(media::ImagePickerController& picker) { picker.dismissViewController(true); }

void OrderPhotoFormViewController::clickDel(int index)
{
    if (m_committing || index < 0 || index >= picCount())
        return;
    // Deleting a registered photo clears every flag and lets the subclass drop its record, so the
    // next try sends all the remaining photos again. For example, with A and B registered and C
    // not, deleting A leaves B and C both unregistered.
    if (m_registered[static_cast<size_t>(index)]) {
        std::fill(m_registered.begin(), m_registered.end(), false);
        photosReset();
    }
    m_imgArray.erase(m_imgArray.begin() + index);
    m_registered.erase(m_registered.begin() + index);
    showPhotos();
}

void OrderPhotoFormViewController::setPhotos(std::vector<ui::Image> photos)
{
    m_imgArray = std::move(photos);
    // Extra photos are cut off: five given keeps the first three.
    m_imgArray.resize(std::min(m_imgArray.size(), static_cast<size_t>(MaxPhotos)));
    m_registered.assign(m_imgArray.size(), false);
    showPhotos();
}

void OrderPhotoFormViewController::showPhotos() { m_photoSlots.show(m_imgArray); }

// Submitting.

void OrderPhotoFormViewController::beginCommit()
{
    // Only unregistered indexes are queued, in slot order, so a retry skips photos that went
    // through before.
    m_committing = true;
    m_queue.clear();
    for (size_t i = 0; i < m_imgArray.size(); ++i) {
        if (!m_registered[i])
            m_queue.push_back(i);
    }
    m_overlay->hold();
    // The label depends on the queue: an empty one means only the form text will be sent.
    HUD().setLabelText(m_queue.empty() ? "正在加载..." : "正在上传...");
    HUD().show(true);
    toCommitImg();
}

void OrderPhotoFormViewController::endCommit()
{
    m_committing = false;
    m_queue.clear();
    m_overlay->release();
}

void OrderPhotoFormViewController::toCommitImg()
{
    // Reached both at the start and after the last photo, so commitDetail always runs last.
    if (m_queue.empty()) {
        commitDetail();
        return;
    }
    // The index stays at the front of the queue until its success; photo changes are blocked
    // meanwhile, so it still points at the same image.
    auto index = m_queue.front();
    auto page = self();
    // The callbacks hold the page strongly until the request answers.
    PhotoSending::send(
        page, m_imgArray[index], "rest/crmServiceInfo", "uploadCrmFiles", photoRecordId(),
        [page, index] {
            // Each success marks its flag before popping, so a later failure does not lose it.
            page->m_registered[index] = true;
            page->m_queue.pop_front();
            page->toCommitImg();
        },
        [page](PhotoSending::Step step, const RequestError& error) {
            // Any failure ends the submission with text and photos kept. A failure at the upload
            // step gets a fixed toast, and any other step gets the subclass's text.
            page->endCommit();
            Common::showBottomToast(step == PhotoSending::Step::Upload ? "文件服务器连接失败,请检查后重试"
                                                                       : page->registrationFailedToast(error));
        });
}

void OrderPhotoFormViewController::finishAccepted()
{
    // The resident may have left the page while the answer was on its way; then nothing else is closed.
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // The page is popped if it is on top; otherwise it is removed from the stack.
    if (navigation->topViewController().get() == this)
        navigation->popViewController(true);
    else
        navigation->removeViewController(this);
}
