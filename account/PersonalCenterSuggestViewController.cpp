/*
 * Runs the improvement-suggestion form: a table with one blank row carries a header with the
 * growing text view and a footer with the type row, the photo slots and the submit button. Photos
 * live in m_imgArray, with a parallel m_registered flag for each photo. Submitting checks the form
 * and queues the indices of unregistered photos. toCommitImg then sends them one at a time under a
 * single record id from ensureOrderId, and toCommitDetail posts the text with that id.
 * beginSubmission and endSubmission bracket the whole chain, holding the overlay up and blocking
 * photo edits in between.
 */
#include "account/PersonalCenterSuggestViewController.h"

#include "account/PersonalCenterAboutViewController.h"
#include "account/SubmissionOverlay.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PhotoSending.h"
#include "app/PhotoSourceSheet.h"
#include "app/PhotoViewer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// These titles are both the sheet's buttons and the text the type label takes;
// clickedButtonAtIndex matches them by title.
constexpr const char* kMallType = "商城改进建议";
constexpr const char* kPropertyType = "物业改进建议";
constexpr double kSlotSize = 70;
constexpr double kSlotGap = 10;
constexpr double kTypeRowHeight = 44;
const ui::Color kHintColor = ui::Color::white(170.0 / 255);
const ui::Color kTextColor = ui::Color::white(57.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);

using Source = media::ImagePickerController::SourceType;

}

PersonalCenterSuggestViewController::PersonalCenterSuggestViewController() = default;

PersonalCenterSuggestViewController::~PersonalCenterSuggestViewController() = default;

std::shared_ptr<PersonalCenterSuggestViewController> PersonalCenterSuggestViewController::self()
{
    return std::static_pointer_cast<PersonalCenterSuggestViewController>(shared_from_this());
}

std::string PersonalCenterSuggestViewController::hintText()
{
    // This is the grey placeholder text. It embeds the about screen's hotline, and the text view
    // counts as empty while it holds exactly this string.
    return "为了方便和您联系，请您留下联系方式。如果您希望更即时的沟通，请拨打客服电话："
        + PersonalCenterAboutViewController::hotline() + "。";
}

void PersonalCenterSuggestViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("改进建议");

    // The road's requests each hide the overlay when they end; a submission holds it up until its last answer.
    m_overlay = std::make_shared<SubmissionOverlay>(hudView());
    setHUD(m_overlay);

    auto root = view();
    double width = ui::Window::screenSize().width;
    // Set before buildHead, which sizes the header from it.
    m_remarkTextHeight = MinRemarkHeight;
    buildHead(width);
    buildFooter(width);

    m_table = ui::make<ui::TableView>(root->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The single row is one point high and blank; the table is there to scroll the header and
    // footer.
    m_table->setRowHeight(1);
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setTableHeaderView(m_head);
    m_table->setTableFooterView(m_footer);
    // Below the overlay and the keyboard bar of the base screen.
    root->insertSubview(m_table, 0);

    // Starting with no photos and drawing the empty slots keeps m_registered the same length as
    // m_imgArray.
    m_imgArray.clear();
    m_registered.clear();
    showPhotos();
}

void PersonalCenterSuggestViewController::buildHead(double width)
{
    m_head = ui::make<ui::View>(ui::Rect(0, 0, width, m_remarkTextHeight));
    m_head->setBackgroundColor(ui::Color::whiteColor());
    m_remarks = ui::make<ui::TextView>(m_head->bounds());
    m_remarks->setFont(ui::Font::systemFont(14));
    m_remarks->setTextContainerInset(ui::EdgeInsets { 10, 10, 10, 10 });
    // Starts as the hint in grey; textViewDidBeginEditing swaps in empty text and the darker
    // colour.
    m_remarks->setTextColor(kHintColor);
    m_remarks->setText(hintText());
    m_remarks->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    m_head->addSubview(m_remarks);
}

void PersonalCenterSuggestViewController::buildFooter(double width)
{
    std::weak_ptr<PersonalCenterSuggestViewController> weak = self();
    m_footer = ui::make<ui::View>(ui::Rect(0, 0, width, FooterHeight));

    auto typeRow = ui::make<ui::View>(ui::Rect(0, 10, width, kTypeRowHeight));
    typeRow->setBackgroundColor(ui::Color::whiteColor());
    m_suggestTypeLabel = ui::make<ui::Label>(ui::Rect(15, 0, width - 50, kTypeRowHeight));
    // toCheckCommit refuses to submit while the label still shows TypePrompt.
    m_suggestTypeLabel->setText(TypePrompt);
    m_suggestTypeLabel->setFont(ui::Font::systemFont(15));
    m_suggestTypeLabel->setTextColor(kTextColor);
    typeRow->addSubview(m_suggestTypeLabel);
    auto chevron = ui::make<ui::Label>(ui::Rect(width - 25, 0, 12, kTypeRowHeight));
    chevron->setText("›");
    chevron->setFont(ui::Font::systemFont(20));
    chevron->setTextColor(ui::Color::white(140.0 / 255));
    typeRow->addSubview(chevron);
    m_suggestBtn = ui::Button::make(typeRow->bounds());
    m_suggestBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickSuggestBtn();
    });
    typeRow->addSubview(m_suggestBtn);
    m_footer->addSubview(typeRow);

    // Slots start at y 64, below the 10-point gap, the 44-point type row and another 10 points;
    // the submit button sits at 64 + 70 + 20 = 154.
    double slotTop = 10 + kTypeRowHeight + 10;
    m_photoSlots.build(*m_footer, MaxPhotos, ui::Point { 15, slotTop }, kSlotSize, kSlotGap, [weak](int tag) {
        if (auto page = weak.lock())
            page->handleSingleFingerEvent(tag);
    });

    m_submitBtn = ui::Button::make(ui::Rect(15, slotTop + kSlotSize + 20, width - 30, 40));
    m_submitBtn->setTitle("提交", ui::Normal);
    m_submitBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_submitBtn->titleLabel()->setFont(ui::Font::systemFont(16));
    m_submitBtn->setBackgroundColor(kAccent);
    m_submitBtn->setCornerRadius(4);
    m_submitBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->submitBtnClickHandler();
    });
    m_footer->addSubview(m_submitBtn);
}

// Type.

void PersonalCenterSuggestViewController::clickSuggestBtn()
{
    auto sheet = std::make_shared<ui::ActionSheet>("", std::static_pointer_cast<ui::ActionSheetDelegate>(self()),
        "取消", "", std::vector<std::string> { kMallType, kPropertyType });
    // The tag tells this sheet apart from the photo-source sheet, since both report to
    // clickedButtonAtIndex.
    sheet->setTag(TypeSheetTag);
    sheet->showInView(view());
}

void PersonalCenterSuggestViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (index == sheet.cancelButtonIndex())
        return;
    auto title = sheet.buttonTitleAtIndex(index);
    if (sheet.tag() == TypeSheetTag) {
        // Only the two known titles are accepted into the label.
        if (title == kMallType || title == kPropertyType)
            m_suggestTypeLabel->setText(title);
        return;
    }
    if (sheet.tag() == PhotoSheetTag) {
        // A title with no matching source opens nothing.
        if (auto source = PhotoSourceSheet::sourceForTitle(title))
            openPicker(static_cast<int>(*source));
    }
}

// Text.

void PersonalCenterSuggestViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the untouched hint is cleared; text the resident typed stays.
    if (textView.text() == hintText()) {
        textView.setText("");
        textView.setTextColor(kTextColor);
    }
}

bool PersonalCenterSuggestViewController::shouldChangeTextInRange(
    ui::TextView& textView, size_t, size_t, const std::string& replacement)
{
    // The header is re-measured on every edit.
    autoUpdateHeadViewHeight();
    // A return key ends editing instead of inserting a line break.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void PersonalCenterSuggestViewController::textViewDidEndEditing(ui::TextView& textView)
{
    textView.resignFirstResponder();
}

void PersonalCenterSuggestViewController::autoUpdateHeadViewHeight()
{
    double width = ui::Window::screenSize().width;
    // Measures the text for the screen width.
    double measured = m_remarks->sizeThatFits(ui::Size { width, 0 }).height;
    if (measured == m_remarkTextHeight)
        return;
    // The header does not grow under the keyboard and the navigation bar.
    if (measured >= ui::Window::screenSize().height - keyboardHeight() - 64)
        return;
    // The header never shrinks below MinRemarkHeight.
    m_remarkTextHeight = std::max(measured, MinRemarkHeight);
    m_head->setFrame(ui::Rect(0, 0, width, m_remarkTextHeight));
    m_remarks->setFrame(m_head->bounds());
    // Setting the header view again and reloading makes the table use the new height.
    m_table->setTableHeaderView(m_head);
    m_table->reloadData();
}

// Photos.

void PersonalCenterSuggestViewController::handleSingleFingerEvent(int tag)
{
    // Photo changes are blocked during a submission because m_uploadQueue holds indices into
    // m_imgArray, and those indices would shift.
    if (m_submitting)
        return;
    // A slot tag above the photo count, which is an empty slot, opens the source sheet; any other
    // tag opens the viewer on all photos.
    if (tag > picCount()) {
        showSelectImageActionSheet();
        return;
    }
    PhotoViewer::push(*this, m_imgArray, std::static_pointer_cast<ImageDetailViewDelegate>(self()));
}

void PersonalCenterSuggestViewController::showSelectImageActionSheet()
{
    // At most MaxPhotos photos are allowed; once the slots are full, the sheet is not shown.
    if (m_submitting || picCount() >= MaxPhotos)
        return;
    PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), PhotoSheetTag);
}

void PersonalCenterSuggestViewController::openPicker(int sourceType)
{
    PhotoSourceSheet::openPicker(*this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()),
        static_cast<Source>(sourceType), true);
}

void PersonalCenterSuggestViewController::didFinishPickingImage(
    media::ImagePickerController& picker, const ui::Image& image)
{
    // The picker is dismissed whether or not the image is kept.
    picker.dismissViewController(true);
    if (m_submitting || image.isEmpty() || picCount() >= MaxPhotos)
        return;
    m_imgArray.push_back(image);
    // A new photo starts unregistered, so the next submission uploads it.
    m_registered.push_back(false);
    showPhotos();
}

void PersonalCenterSuggestViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void PersonalCenterSuggestViewController::clickDel(int index)
{
    if (m_submitting || index < 0 || index >= picCount())
        return;
    // A photo registered under the record cannot be taken back from it, so the photos left go under a new one.
    if (m_registered[static_cast<size_t>(index)]) {
        // Example: with A and B registered and C not, deleting A clears the id and all flags, so B
        // and C both upload under a new record on the next submit.
        m_orderId.reset();
        std::fill(m_registered.begin(), m_registered.end(), false);
    }
    // Both arrays lose the same index, so they stay parallel.
    m_imgArray.erase(m_imgArray.begin() + index);
    m_registered.erase(m_registered.begin() + index);
    showPhotos();
}

void PersonalCenterSuggestViewController::showPhotos() { m_photoSlots.show(m_imgArray); }

// Submitting.

bool PersonalCenterSuggestViewController::toCheckCommit()
{
    // When isGoToLogin() returns false, nothing is submitted.
    if (!isGoToLogin())
        return false;
    // A missing or empty project id stops the submission with a toast.
    auto projectId = foundation::UserDefaults::standard().string("projectId");
    if (!projectId || projectId->empty()) {
        Common::showBottomToast("请选择小区");
        return false;
    }
    auto& text = m_remarks->text();
    if (text.empty() || text == hintText()) {
        Common::showBottomToast("请填写改进建议后，再提交");
        return false;
    }
    if (m_suggestTypeLabel->text() == TypePrompt) {
        Common::showBottomToast("请选择反馈类型后，再提交");
        return false;
    }
    return true;
}

void PersonalCenterSuggestViewController::submitBtnClickHandler()
{
    if (m_submitting || !toCheckCommit())
        return;
    // The order matters: the queue must be built before beginSubmission picks the overlay text and
    // before toCommitImg reads it.
    m_remarks->resignFirstResponder();
    getImgToArray();
    beginSubmission(m_uploadQueue.empty() ? "正在加载..." : "正在上传...");
    toCommitImg();
}

void PersonalCenterSuggestViewController::getImgToArray()
{
    // Holds the indices of unregistered photos in display order; photos registered by an earlier
    // failed attempt are not sent again.
    m_uploadQueue.clear();
    for (size_t i = 0; i < m_imgArray.size(); ++i) {
        if (!m_registered[i])
            m_uploadQueue.push_back(i);
    }
}

void PersonalCenterSuggestViewController::beginSubmission(const std::string& overlayText)
{
    m_submitting = true;
    m_submitBtn->setEnabled(false);
    // hold keeps the overlay up across the separate requests of the chain until endSubmission
    // releases it.
    m_overlay->hold();
    HUD().setLabelText(overlayText);
    HUD().show(true);
}

void PersonalCenterSuggestViewController::endSubmission()
{
    m_submitting = false;
    // The queue is cleared on every end, success or failure, so the next submission rebuilds it.
    m_uploadQueue.clear();
    m_submitBtn->setEnabled(true);
    m_overlay->release();
}

const std::string& PersonalCenterSuggestViewController::ensureOrderId()
{
    // The id is made once and kept after a failed submission, so a retry adds the remaining photos
    // and the text to the same record; only clickDel resets it.
    if (!m_orderId)
        m_orderId = newFileId();
    return *m_orderId;
}

void PersonalCenterSuggestViewController::toCommitImg()
{
    if (m_uploadQueue.empty()) {
        toCommitDetail();
        return;
    }
    // Copied, since the sends outlive this call.
    auto recordId = ensureOrderId();
    auto index = m_uploadQueue.front();
    auto page = self();
    PhotoSending::send(
        page, m_imgArray[index], "rest/crmServiceInfo", "uploadCrmFiles", recordId,
        [page, index] {
            // Each success marks its photo registered, drops it from the queue and recurses, so
            // the queue drains one photo at a time; once it is empty, the chain moves on to
            // toCommitDetail.
            page->m_registered[index] = true;
            page->m_uploadQueue.pop_front();
            page->toCommitImg();
        },
        [page](PhotoSending::Step step, const RequestError&) {
            // A failed photo ends the submission; photos sent before it stay registered.
            page->endSubmission();
            Common::showBottomToast(
                step == PhotoSending::Step::Upload ? "文件服务器连接失败,请检查后重试" : "图片上传失败");
        });
}

void PersonalCenterSuggestViewController::toCommitDetail()
{
    auto recordId = ensureOrderId();
    Parameters parameters {
        { "user_id", LoginConfig::Instance().userID() },
        { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") },
        { "orderId", recordId },
        { "content", m_remarks->text() },
        { "suggestType", std::to_string(m_eSuggestType) },
    };
    auto page = self();
    getArrayFromServer(
        "rest/goodsfeedInfo", "feedInfo", std::string("POST"), parameters, "list",
        [page](RecordList records) {
            // The submission ends before the reply is read, so the button is usable again whatever
            // the outcome.
            page->endSubmission();
            // An empty or unreadable reply is no acceptance.
            bool accepted = false;
            if (!records.empty()) {
                auto result = records.front().find("result");
                // Counts as accepted only when the first record carries result "1".
                accepted = result != records.front().end() && result->second == "1";
            }
            if (!accepted) {
                Common::showBottomToast("提交失败");
                return;
            }
            Common::showBottomToast("提交成功");
            page->finishAccepted();
        },
        RequestFailure::toast([page](const RequestError&) { page->endSubmission(); }));
}

void PersonalCenterSuggestViewController::finishAccepted()
{
    // The resident may have left the page while the answer was on its way; then nothing else is closed.
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // On top, the page is popped with animation; under another screen, it is only removed from the
    // stack, and that screen stays showing.
    if (navigation->topViewController().get() == this)
        navigation->popViewController(true);
    else
        navigation->removeViewController(this);
}

// Table.

int PersonalCenterSuggestViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::TableViewCell> PersonalCenterSuggestViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&)
{
    // A blank white cell for the single one-point row.
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}
