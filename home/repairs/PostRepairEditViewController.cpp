/*
 * Runs the form where a resident writes a new post: a growing description heads a table, and the
 * footer holds contact fields, up to MaxPhotos photo slots and a submit button. Photos live in
 * m_slots, each with a serial. m_newimgArray holds serials in viewing order, and m_registered
 * holds those already uploaded under the current record id m_uuidStr. Submitting checks the form,
 * uploads unregistered photos one at a time under that id (m_committing), then posts the fields
 * with the same id (m_posting). Photos cannot be added or deleted while either flag is set.
 */
#include "home/repairs/PostRepairEditViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PhotoSending.h"
#include "app/PhotoSourceSheet.h"
#include "app/PhotoViewer.h"
#include "app/Screens.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr const char* kFileServerFailed = "文件服务器连接失败,请检查后重试";
constexpr const char* kPhotoRefused = "图片上传失败";
constexpr double kSlotSize = 70;
constexpr double kSlotGap = 10;
constexpr double kFieldHeight = 44;
constexpr double kCaptionWidth = 80;
const ui::Color kPlaceholderColor = ui::Color::white(170.0 / 255);
const ui::Color kTextColor = ui::Color::white(57.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);

using Source = media::ImagePickerController::SourceType;

}

std::shared_ptr<PostRepairEditViewController> PostRepairEditViewController::self()
{
    return std::static_pointer_cast<PostRepairEditViewController>(shared_from_this());
}

void PostRepairEditViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("报事内容");
    setNavBarLeftItemAsBackArrow();

    double width = ui::Window::screenSize().width;
    // The head starts at the minimum height, which buildHead uses for its frame.
    m_remarkTextHeight = MinRemarkHeight;
    buildHead(width);
    buildFooter(width);

    m_table = ui::make<ui::TableView>(view()->bounds());
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The single blank row is 1 high, so the head and footer nearly meet.
    m_table->setRowHeight(1);
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setTableHeaderView(m_tableHead);
    m_table->setTableFooterView(m_tableFoot);
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_table, 0);
    ui::EndEditingTapGestureRecognizer::addTo(*view());

    // The empty slots are drawn once, and the default building request goes out; its answer only
    // sets m_defaultBuildingId.
    showPhotos();
    getDefaultLocation();
}

void PostRepairEditViewController::buildHead(double width)
{
    m_tableHead = ui::make<ui::View>(ui::Rect(0, 0, width, m_remarkTextHeight));
    m_tableHead->setBackgroundColor(ui::Color::whiteColor());
    m_remarks = ui::make<ui::TextView>(m_tableHead->bounds());
    m_remarks->setFont(ui::Font::systemFont(14));
    m_remarks->setTextContainerInset(ui::EdgeInsets { 10, 10, 10, 10 });
    m_remarks->setTextColor(kPlaceholderColor);
    // The placeholder is real text in grey; textViewDidBeginEditing clears it, and toCheckCommit
    // refuses it as a description.
    m_remarks->setText(Placeholder);
    m_remarks->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    m_tableHead->addSubview(m_remarks);
}

std::shared_ptr<ui::TextField> PostRepairEditViewController::addField(
    ui::View& footer, double top, double width, const std::string& caption, const std::string& placeholder)
{
    auto row = ui::make<ui::View>(ui::Rect(0, top, width, kFieldHeight));
    row->setBackgroundColor(ui::Color::whiteColor());
    auto label = ui::make<ui::Label>(ui::Rect(15, 0, kCaptionWidth, kFieldHeight));
    label->setText(caption);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kTextColor);
    row->addSubview(label);
    // Example: on a 375-wide screen the field starts at x 95 and is 265 wide, leaving 15 on the
    // right.
    auto field = ui::make<ui::TextField>(ui::Rect(15 + kCaptionWidth, 0, width - 30 - kCaptionWidth, kFieldHeight));
    field->setPlaceholder(placeholder);
    field->setFont(ui::Font::systemFont(15));
    field->setTextColor(kTextColor);
    field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    row->addSubview(field);
    auto line = ui::make<ui::View>(ui::Rect(15, kFieldHeight - 0.5, width - 15, 0.5));
    line->setBackgroundColor(ui::Color::white(220.0 / 255));
    row->addSubview(line);
    footer.addSubview(row);
    return field;
}

void PostRepairEditViewController::buildFooter(double width)
{
    std::weak_ptr<PostRepairEditViewController> weak = self();
    m_tableFoot = ui::make<ui::View>(ui::Rect(0, 0, width, ui::Window::screenSize().height));

    double top = 10;
    m_nameTextField = addField(*m_tableFoot, top, width, "联系人", "请输入联系人姓名");
    top += kFieldHeight;
    m_telTextfield = addField(*m_tableFoot, top, width, "联系电话", "请输入联系电话");
    m_telTextfield->setKeyboardType(ui::KeyboardType::NumberPad);
    top += kFieldHeight;
    m_adressTextField = addField(*m_tableFoot, top, width, "联系地址", "请输入联系地址");
    // Rows stack at y 10, 54 and 98. The photo row follows at 152 after a 10 gap and is 120 tall,
    // and the submit button sits 25 below it, at 297.
    top += kFieldHeight + 10;

    auto photoRow = ui::make<ui::View>(ui::Rect(0, top, width, kSlotSize + 50));
    photoRow->setBackgroundColor(ui::Color::whiteColor());
    auto caption = ui::make<ui::Label>(ui::Rect(15, 5, width - 30, 30));
    caption->setText("上传图片（最多3张）");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(ui::Color::white(120.0 / 255));
    photoRow->addSubview(caption);
    // Slot taps come back as a 1-based tag, which imgHandleSingleFingerEvent checks against
    // MaxPhotos and the photo count.
    m_photoSlots.build(*photoRow, MaxPhotos, ui::Point { 15, 38 }, kSlotSize, kSlotGap, [weak](int tag) {
        if (auto page = weak.lock())
            page->imgHandleSingleFingerEvent(tag);
    });
    m_tableFoot->addSubview(photoRow);
    top += photoRow->frame().height() + 25;

    m_submitBtn = ui::Button::make(ui::Rect(15, top, width - 30, 42));
    m_submitBtn->setTitle("提交", ui::Normal);
    m_submitBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_submitBtn->titleLabel()->setFont(ui::Font::systemFont(16));
    m_submitBtn->setBackgroundColor(kAccent);
    m_submitBtn->setCornerRadius(4);
    m_submitBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    m_tableFoot->addSubview(m_submitBtn);
}

void PostRepairEditViewController::getDefaultLocation()
{
    auto page = self();
    getArrayFromServer(
        "rest/crmServiceInfo", "crmDefaultLocation", std::string("GET"),
        Parameters { { "userId", LoginConfig::Instance().userID() } }, "buildingLocation",
        [page](RecordList records) {
            // No record leaves m_defaultBuildingId as it was; a record without buildingId sets it
            // to empty.
            if (records.empty())
                return;
            auto found = records.front().find("buildingId");
            page->m_defaultBuildingId = found == records.front().end() ? std::string() : found->second;
        },
        RequestFailure::toast());
}

// Text.

void PostRepairEditViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // Only the exact placeholder is cleared, so the resident's own text survives when editing
    // resumes.
    if (textView.text() == Placeholder) {
        textView.setText("");
        textView.setTextColor(kTextColor);
    }
}

bool PostRepairEditViewController::shouldChangeTextInRange(ui::TextView&, size_t, size_t, const std::string&)
{
    // Every proposed edit is accepted; the head is resized from the text the view holds when
    // asked.
    autoUpdateHeadViewHeight();
    return true;
}

void PostRepairEditViewController::textViewDidEndEditing(ui::TextView& textView) { textView.resignFirstResponder(); }

void PostRepairEditViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    // The phone field gets the number pad here as well as in buildFooter.
    if (&field == m_telTextfield.get())
        field.setKeyboardType(ui::KeyboardType::NumberPad);
}

void PostRepairEditViewController::autoUpdateHeadViewHeight()
{
    if (!m_remarks)
        return;
    // Measured at screen width with unbounded height.
    double width = ui::Window::screenSize().width;
    double measured = m_remarks->sizeThatFits(ui::Size { width, 0 }).height;
    // An unchanged height skips the relayout and the reload.
    if (measured == m_remarkTextHeight)
        return;
    // The description does not grow under the keyboard and the navigation bar.
    if (measured >= ui::Window::screenSize().height - keyboardHeight() - 64)
        return;
    // The head never shrinks below MinRemarkHeight.
    m_remarkTextHeight = std::max(measured, MinRemarkHeight);
    m_tableHead->setFrame(ui::Rect(0, 0, width, m_remarkTextHeight));
    m_remarks->setFrame(m_tableHead->bounds());
    // Setting the header again makes the table take the new height, and the reload redraws the row
    // below it.
    m_table->setTableHeaderView(m_tableHead);
    m_table->reloadData();
}

void PostRepairEditViewController::tapResignCurrentResponder()
{
    if (m_remarks)
        m_remarks->resignFirstResponder();
    // Ending editing on the whole key window also makes any of the three text fields give up the
    // keyboard.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

// Photos.

std::vector<ui::Image> PostRepairEditViewController::photos() const
{
    std::vector<ui::Image> images;
    for (auto& photo : m_slots)
        images.push_back(photo.image);
    return images;
}

void PostRepairEditViewController::setPhotos(const std::vector<ui::Image>& photos)
{
    m_slots.clear();
    m_newimgArray.clear();
    for (auto& image : photos) {
        // Images beyond MaxPhotos and empty ones are skipped; each kept image gets the next
        // serial.
        if (static_cast<int>(m_slots.size()) < MaxPhotos && !image.isEmpty())
            addPhoto(image);
    }
    showPhotos();
}

void PostRepairEditViewController::addPhoto(const ui::Image& image)
{
    // Serials keep naming a photo after the slots shrink or reorder; m_registered and
    // m_newimgArray refer to photos only by serial.
    Photo photo { m_nextSerial++, image };
    m_slots.push_back(photo);
    m_newimgArray.push_back(photo.serial);
}

std::shared_ptr<ui::ImageView> PostRepairEditViewController::img(int tag) const { return m_photoSlots.slot(tag); }

void PostRepairEditViewController::showPhotos() { m_photoSlots.show(photos()); }

void PostRepairEditViewController::imgHandleSingleFingerEvent(int tag)
{
    if (tag < 1 || tag > MaxPhotos)
        return;
    // A tap on an empty slot opens the photo source choice. Example: with two photos, tag 3 picks
    // a new one while tags 1 and 2 open the viewer.
    if (tag > picCount()) {
        tapResignCurrentResponder();
        clickImgPicker();
        return;
    }
    // The tapped photo first, then the others in slot order.
    auto tapped = static_cast<size_t>(tag - 1);
    // m_newimgArray is rebuilt in the order the viewer receives, and clickDel reads its index
    // against this order. Example: photos A, B, C and tag 2 give B, A, C.
    m_newimgArray.clear();
    m_newimgArray.push_back(m_slots[tapped].serial);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (i != tapped)
            m_newimgArray.push_back(m_slots[i].serial);
    }
    std::vector<ui::Image> shown;
    for (auto serial : m_newimgArray) {
        auto found = std::find_if(m_slots.begin(), m_slots.end(), [serial](auto& p) { return p.serial == serial; });
        shown.push_back(found->image);
    }
    PhotoViewer::push(*this, shown, std::static_pointer_cast<ImageDetailViewDelegate>(self()));
}

void PostRepairEditViewController::clickImgPicker()
{
    // With every slot full, nothing opens.
    if (picCount() >= MaxPhotos)
        return;
    PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), PhotoSheetTag);
}

void PostRepairEditViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Sheets with another tag and the cancel button are ignored, and a title with no source opens
    // nothing.
    if (sheet.tag() != PhotoSheetTag || index == sheet.cancelButtonIndex())
        return;
    auto title = sheet.buttonTitleAtIndex(index);
    if (auto source = PhotoSourceSheet::sourceForTitle(title))
        openPicker(*source);
}

void PostRepairEditViewController::openPicker(Source source)
{
    PhotoSourceSheet::openPicker(
        *this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()), source, false);
}

void PostRepairEditViewController::didFinishPickingImage(media::ImagePickerController& picker, const ui::Image& image)
{
    // The picker is dismissed even when the image is then dropped.
    picker.dismissViewController(true);
    // The upload queue of a submission under way is the photos as they were when it started.
    if (m_committing || m_posting || image.isEmpty() || picCount() >= MaxPhotos)
        return;
    addPhoto(image);
    showPhotos();
}

void PostRepairEditViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void PostRepairEditViewController::clickDel(int index)
{
    // Out-of-range indexes and deletes during a submission are ignored.
    if (m_committing || m_posting || index < 0 || static_cast<size_t>(index) >= m_newimgArray.size())
        return;
    auto serial = m_newimgArray[static_cast<size_t>(index)];
    m_newimgArray.erase(m_newimgArray.begin() + index);
    auto found = std::find_if(m_slots.begin(), m_slots.end(), [serial](auto& p) { return p.serial == serial; });
    if (found == m_slots.end())
        return;
    m_slots.erase(found);
    // A photo linked to the record cannot be taken off it again, so the post starts over under a new record
    // id rather than carry the photo the resident deleted.
    if (m_registered.contains(serial)) {
        m_uuidStr.clear();
        m_registered.clear();
    }
    showPhotos();
}

// Submitting.

bool PostRepairEditViewController::toCheckCommit()
{
    // A false isGoToLogin stops the submission before any field is checked.
    if (!isGoToLogin())
        return false;
    auto& text = m_remarks->text();
    // Fields are checked in screen order for emptiness only, and only the first empty one is said.
    if (text.empty() || text == Placeholder) {
        Common::showBottomToast("请填写报事详情描述");
        return false;
    }
    if (m_nameTextField->text().empty()) {
        Common::showBottomToast("请填写联系人姓名");
        return false;
    }
    if (m_telTextfield->text().empty()) {
        Common::showBottomToast("请填写有效联系电话");
        return false;
    }
    if (m_adressTextField->text().empty()) {
        Common::showBottomToast("请填写有效的联系地址");
        return false;
    }
    return true;
}

void PostRepairEditViewController::clickCommit()
{
    // One submission at a time: while photos go out, and while the post itself is on its way.
    if (m_committing || m_posting)
        return;
    if (!toCheckCommit())
        return;
    tapResignCurrentResponder();
    // The upload queue is fixed here from the photos not yet registered.
    getImgToArray();
    m_committing = true;
    // A new id is made on the first submission, after a successful post and after deleting a
    // registered photo. A retry after a failed upload or a refused post reuses the id, so photos
    // already registered under it are not sent again.
    if (m_uuidStr.empty() || m_newRecord)
        m_uuidStr = Common::getUUIDString();
    m_newRecord = false;
    toCommitImg();
}

void PostRepairEditViewController::getImgToArray()
{
    m_imgArray.clear();
    for (auto& photo : m_slots) {
        if (!m_registered.contains(photo.serial))
            m_imgArray.push_back(photo);
    }
}

void PostRepairEditViewController::failSubmission(const std::string& toast)
{
    m_committing = false;
    m_imgArray.clear();
    Common::showBottomToast(toast);
}

void PostRepairEditViewController::toCommitImg()
{
    // An empty queue ends the upload phase, and m_posting takes over in toCommitDetail.
    if (m_imgArray.empty()) {
        m_committing = false;
        toCommitDetail();
        return;
    }
    // Photos go one at a time: each success removes the front and calls this again, so three
    // photos make three sequential sends.
    auto photo = m_imgArray.front();
    // The id is captured so a success registers the photo only if the record id is still the one
    // it was sent under.
    auto recordId = m_uuidStr;
    auto page = self();
    PhotoSending::send(
        page, photo.image, "rest/crmServiceInfo", "uploadCrmFiles", recordId,
        [page, photo, recordId] {
            // The record id may have changed meanwhile only through a delete, which waits for the end.
            if (recordId == page->m_uuidStr)
                page->m_registered.insert(photo.serial);
            if (!page->m_imgArray.empty())
                page->m_imgArray.erase(page->m_imgArray.begin());
            page->toCommitImg();
        },
        [page](PhotoSending::Step step, const RequestError& error) {
            // A failure at the upload step gets the file-server message. Any other step gets the
            // photo-refused message for a refusal, or else the request's own failure text.
            if (step == PhotoSending::Step::Upload)
                page->failSubmission(kFileServerFailed);
            else
                page->failSubmission(
                    error.kind == RequestError::Kind::Refused ? std::string(kPhotoRefused) : failureText(error));
        });
}

void PostRepairEditViewController::toCommitDetail()
{
    // orderId is the same id the photos were sent under.
    Parameters parameters {
        { "orderId", m_uuidStr },
        { "userId", LoginConfig::Instance().userID() },
        { "serviceId", m_serviceId },
        { "remarks", m_remarks->text() },
        { "address", m_adressTextField->text() },
        { "linkTel", m_telTextfield->text() },
        { "linkName", m_nameTextField->text() },
        { "buildingId", "1" },
        { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") },
        { "anonymous", "1" },
    };
    // Set only after the uploads, so clickCommit and photo edits stay blocked until the answer.
    m_posting = true;
    auto page = self();
    getStringFromServer(
        "rest/crmFeedBackInfo", "uploadFeedBackOrder", std::nullopt, parameters,
        [page](std::optional<std::string> reply) {
            page->m_posting = false;
            // Only "1" is a kept post; anything else leaves the editor as it was, to send again. A refusal is no
            // failed network: the alert says the post failed, with the operator's reason when its answer is one
            // (not a bare code such as "0").
            if (!reply || *reply != "1") {
                foundation::Log::warning("uploadFeedBackOrder: the post was not accepted");
                // The alert has no delegate; RefusedAlertTag only labels it.
                auto alert = std::make_shared<ui::AlertView>("提交失败", Common::refusalReason(reply).value_or(""),
                    std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
                alert->setTag(RefusedAlertTag);
                alert->show();
                return;
            }
            page->showResult();
        },
        RequestFailure::toast([page](const RequestError&) { page->m_posting = false; }));
}

void PostRepairEditViewController::showResult()
{
    auto result = Screens::make(Screens::shared().commitResult, "CommitResultViewController", 0,
        std::string("提交成功"), std::string("您已报事成功，我们将会尽快予以处理。"));
    // A list of the resident's posts left open on another page shows this one when it comes back.
    Changes::post(Changes::Kind::Repairs);
    // With no result screen the form is kept and nothing is pushed, though the change has already
    // been announced.
    if (!result)
        return;
    // The form is emptied before the push, so it is ready when the resident comes back.
    emptyForm();
    if (auto* navigation = navigationController())
        navigation->pushViewController(result, true);
}

// The editor stays under the result page: emptied, with a new record id for its next post, so that going back
// to it never offers the same post again. The contact stays, as it is the resident's own.
void PostRepairEditViewController::emptyForm()
{
    m_remarks->setText(Placeholder);
    m_remarks->setTextColor(kPlaceholderColor);
    // The reset text is measured as typing is, so the head shrinks back toward MinRemarkHeight.
    autoUpdateHeadViewHeight();
    m_slots.clear();
    m_newimgArray.clear();
    m_imgArray.clear();
    m_registered.clear();
    // The record id stays as the one the post carries; the next post makes its own.
    m_newRecord = true;
    showPhotos();
}

// Table: one blank row between the description and the form.

int PostRepairEditViewController::numberOfRowsInSection(ui::TableView&, int) { return 1; }

std::shared_ptr<ui::TableViewCell> PostRepairEditViewController::cellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&)
{
    // A fresh blank cell each time; nothing is registered for reuse.
    auto cell = std::make_shared<ui::TableViewCell>();
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}
