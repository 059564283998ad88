/*
 * Builds the publishing form in a scroll view, fills the contact from the signed-in account, and
 * routes each choice row, photo slot and picker reply back to the page through weak references.
 * Publishing runs as a chain. clickCommit checks the form and copies the photos, toCommitImg sends
 * the front copy and calls itself after each success until the copy is empty, and toCommitDetail
 * then posts the item. m_publishing is set before the chain starts. It is cleared by fail and by
 * both callbacks of the item request, and that flag is what lets clickCommit refuse overlapping
 * taps.
 */
#include "neighbourhood/flea/FleaMarketPublishViewController.h"

#include "account/profile/PersonalCenterAreaSelectViewController.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PhotoSending.h"
#include "app/PhotoSourceSheet.h"
#include "app/PhotoViewer.h"
#include "mall/GoodsCatagoryViewController.h"
#include "neighbourhood/AmountInput.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/flea/FleaMarketText.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// Toasts for a photo that fails: the first when its upload step fails, the second when a later
// step is refused.
constexpr const char* kFileServerFailed = "文件服务器连接失败,请检查后重试";
constexpr const char* kPhotoRefused = "图片上传失败";
constexpr double kRowHeight = 44;
constexpr double kCaptionWidth = 80;
constexpr double kSlotSize = 56;
constexpr double kSlotGap = 10;
// kText marks filled-in values, kGrey marks captions and unchosen rows, and kPlaceholder marks the
// description placeholder.
const ui::Color kText = ui::Color::white(57.0 / 255);
const ui::Color kGrey = ui::Color::white(140.0 / 255);
const ui::Color kPlaceholder = ui::Color::white(170.0 / 255);
const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);

using Source = media::ImagePickerController::SourceType;

}

// The condition choices in sheet order. clickedButtonAtIndex matches the tapped title against
// these, so the text here is exactly what is sent as degree.
const std::array<const char*, 6> FleaMarketPublishViewController::LossArray { "全新", "九成新", "八成新", "七成新",
    "六成新", "五成以下" };

// The page must already be held by a shared_ptr, because buildForm calls this during viewDidLoad
// for delegates and weak captures.
std::shared_ptr<FleaMarketPublishViewController> FleaMarketPublishViewController::self()
{
    return std::static_pointer_cast<FleaMarketPublishViewController>(shared_from_this());
}

void FleaMarketPublishViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("发布");
    setNavBarLeftItemAsBackArrow();
    m_picIndex = 0;
    // The content takes the screen width, not the view's, and keeps it after later layout passes.
    buildForm(ui::Window::screenSize().width);

    m_signedIn = LoginConfig::Instance().userLogged();
    if (!m_signedIn) {
        // Nothing of the form reacts for a signed-out resident; publishing stops at the sign-in gate.
        Common::showBottomToast("亲,你还没有登录");
        // The slots are still drawn, empty, so the row keeps its layout. Taps on them return early
        // through m_signedIn.
        showPhotos();
        return;
    }
    // An empty phone or name leaves that field's placeholder showing.
    if (auto phone = LoginConfig::Instance().getOwnerPhone(); phone && !phone->empty())
        m_linkTel->setText(*phone);
    if (auto name = LoginConfig::Instance().userName(); !name.empty())
        m_linkName->setText(name);
    // The captures are weak because the field belongs to the page's views, and a strong capture
    // would keep the page alive through its own field.
    std::weak_ptr<FleaMarketPublishViewController> weak = self();
    m_wareTitle->addAction(ui::ControlEvent::EditingChanged, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->titleDidChange();
    });
    // A signed-in form starts with no photos, even if some were set before the view loaded.
    m_photos.clear();
    showPhotos();
}

// Adds a white row of kRowHeight at top, with the caption on the left and a half-point divider
// inset 15 along the bottom. The row is already in m_content, so callers only add their own
// control to it.
std::shared_ptr<ui::View> FleaMarketPublishViewController::addRow(double top, double width, const std::string& caption)
{
    auto row = ui::make<ui::View>(ui::Rect(0, top, width, kRowHeight));
    row->setBackgroundColor(ui::Color::whiteColor());
    auto label = ui::make<ui::Label>(ui::Rect(15, 0, kCaptionWidth, kRowHeight));
    label->setText(caption);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kText);
    row->addSubview(label);
    auto line = ui::make<ui::View>(ui::Rect(15, kRowHeight - 0.5, width - 15, 0.5));
    line->setBackgroundColor(ui::Color::white(220.0 / 255));
    row->addSubview(line);
    m_content->addSubview(row);
    return row;
}

std::shared_ptr<ui::TextField> FleaMarketPublishViewController::addField(
    double top, double width, const std::string& caption, const std::string& placeholder)
{
    auto row = addRow(top, width, caption);
    // Example: on a 375-wide screen the field starts at 95 and is 375 − 30 − 80 = 265 wide,
    // leaving 15 on the right.
    auto field = ui::make<ui::TextField>(ui::Rect(15 + kCaptionWidth, 0, width - 30 - kCaptionWidth, kRowHeight));
    field->setPlaceholder(placeholder);
    field->setFont(ui::Font::systemFont(15));
    field->setTextColor(kText);
    // The page is the delegate of every field, which is how shouldChangeCharactersInRange
    // recognises the price field and Return closes the keyboard.
    field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    row->addSubview(field);
    return field;
}

std::shared_ptr<ui::Label> FleaMarketPublishViewController::addChoice(
    double top, double width, const std::string& caption, void (FleaMarketPublishViewController::*action)())
{
    auto row = addRow(top, width, caption);
    // The whole row is the button and its texts sit on it, so a tap on the caption or the choice is the row's.
    auto button = ui::Button::make(row->bounds());
    // The subviews are taken before the button is added, so the loop moves only the caption and
    // the divider, never the button into itself.
    auto drawn = row->subviews();
    for (auto& each : drawn)
        button->addSubview(each);
    row->addSubview(button);
    // Example at width 375: the label spans 95 to 340 and the arrow spans 345 to 365.
    auto label = ui::make<ui::Label>(ui::Rect(15 + kCaptionWidth, 0, width - 50 - kCaptionWidth, kRowHeight));
    label->setText("请选择");
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kGrey);
    button->addSubview(label);
    auto arrow = ui::make<ui::Label>(ui::Rect(width - 30, 0, 20, kRowHeight));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(20));
    arrow->setTextColor(kGrey);
    button->addSubview(arrow);
    std::weak_ptr<FleaMarketPublishViewController> weak = self();
    // Each row calls its own member function on the page. After the page is gone, a tap does
    // nothing.
    button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    // Returns the value label, not the button, so callers set the chosen text and colour on it.
    return label;
}

void FleaMarketPublishViewController::buildForm(double width)
{
    std::weak_ptr<FleaMarketPublishViewController> weak = self();
    m_scrollView = ui::make<ui::ScrollView>(view()->bounds());
    m_scrollView->setBackgroundColor(ui::Color::rgb255(243, 243, 243));
    // The content height is ContentHeight, not the final top. The rows below end at 602 (button at
    // 560 plus 42), inside 614.
    m_content = ui::make<ui::View>(ui::Rect(0, 0, width, ContentHeight));

    // Rows go down from a running top: 10 above the title, 44 per row, 10 after the choices and
    // after the photo row, and 20 before the button.
    double top = 10;
    m_wareTitle = addField(top, width, "标题", "最多10个字");
    top += kRowHeight;
    m_warePrice = addField(top, width, "价格", "请输入价格（元）");
    m_warePrice->setKeyboardType(ui::KeyboardType::DecimalPad);
    top += kRowHeight;
    m_loss = addChoice(top, width, "新旧程度", &FleaMarketPublishViewController::toSelLoss);
    top += kRowHeight;
    m_type = addChoice(top, width, "分类", &FleaMarketPublishViewController::toSelCategory);
    top += kRowHeight;
    m_address = addChoice(top, width, "所在城市", &FleaMarketPublishViewController::toSelDiscinct);
    top += kRowHeight + 10;

    auto descBox = ui::make<ui::View>(ui::Rect(0, top, width, 100));
    descBox->setBackgroundColor(ui::Color::whiteColor());
    m_wareDesc = ui::make<ui::TextView>(ui::Rect(10, 0, width - 20, 100));
    m_wareDesc->setFont(ui::Font::systemFont(14));
    m_wareDesc->setTextColor(kPlaceholder);
    m_wareDesc->setText(DescPlaceholder);
    m_wareDesc->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self()));
    descBox->addSubview(m_wareDesc);
    m_content->addSubview(descBox);
    top += 100;

    auto photoRow = ui::make<ui::View>(ui::Rect(0, top, width, kSlotSize + 46));
    photoRow->setBackgroundColor(ui::Color::whiteColor());
    auto caption = ui::make<ui::Label>(ui::Rect(15, 4, width - 30, 26));
    caption->setText("上传图片（最多5张）");
    caption->setFont(ui::Font::systemFont(14));
    caption->setTextColor(kGrey);
    photoRow->addSubview(caption);
    // Each slot hands its tag to handleSingleFingerEvent, which acts only on 1 to MaxPhotos.
    m_slotRow.build(*photoRow, MaxPhotos, ui::Point { 15, 34 }, kSlotSize, kSlotGap, [weak](int tag) {
        if (auto page = weak.lock())
            page->handleSingleFingerEvent(tag);
    });
    m_content->addSubview(photoRow);
    // The photo row is 56 + 46 = 102 high, plus a 10 gap.
    top += photoRow->frame().height() + 10;

    m_linkName = addField(top, width, "联系人", "请输入联系人");
    top += kRowHeight;
    m_linkTel = addField(top, width, "联系电话", "请输入手机号码");
    m_linkTel->setKeyboardType(ui::KeyboardType::NumberPad);
    top += kRowHeight + 20;

    m_commitButton = ui::Button::make(ui::Rect(15, top, width - 30, 42));
    m_commitButton->setTitle("发布", ui::Normal);
    m_commitButton->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_commitButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_commitButton->setBackgroundColor(kAccent);
    m_commitButton->setCornerRadius(4);
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    m_content->addSubview(m_commitButton);

    m_scrollView->addSubview(m_content);
    // The scroll size starts at ContentHeight. The keyboard handlers grow and shrink it later.
    m_scrollView->setContentSize(ui::Size { width, m_scrollContextViewHeight });
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_scrollView, 0);
    ui::EndEditingTapGestureRecognizer::addTo(*view());
}

void FleaMarketPublishViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // The scroll view follows the view's bounds, but the content keeps the width given to
    // buildForm.
    if (m_scrollView)
        m_scrollView->setFrame(view()->bounds());
}

void FleaMarketPublishViewController::endEditing()
{
    // Ends editing on the whole key window, so any open keyboard closes before a sheet or picker
    // appears.
    if (auto* window = ui::Application::shared().keyWindow())
        window->endEditing(true);
}

// Text.

void FleaMarketPublishViewController::titleDidChange()
{
    // Counted in UTF-16 units. A paste of 12 units is cut to its first 10 rather than refused.
    auto& text = m_wareTitle->text();
    if (FleaMarketText::utf16Length(text) > TitleMaxLength)
        m_wareTitle->setText(FleaMarketText::cutToUtf16Units(text, TitleMaxLength));
}

bool FleaMarketPublishViewController::shouldChangeCharactersInRange(
    ui::TextField& field, size_t location, size_t length, const std::string& replacement)
{
    // A price is an amount: digits, one point and at most two decimals.
    if (&field == m_warePrice.get())
        return AmountInput::allowsChange(field.text(), location, length, replacement);
    // Every other field accepts any change. The phone number is checked only at publishing.
    return true;
}

bool FleaMarketPublishViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Return only closes the keyboard. It never moves to the next field and never publishes.
    field.resignFirstResponder();
    return true;
}

void FleaMarketPublishViewController::textViewDidBeginEditing(ui::TextView& textView)
{
    // While signed out, the placeholder stays as the view's text.
    if (!m_signedIn)
        return;
    // The placeholder is real text, so it is recognised by value. A description typed identical to
    // it is also cleared here and dropped by toCommitDetail.
    if (textView.text() == DescPlaceholder) {
        textView.setText("");
        textView.setTextColor(kText);
    }
}

void FleaMarketPublishViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // The scroll size grows by the keyboard's height so the lowest fields can scroll above it.
    // Example: a 260 keyboard gives 874.
    m_scrollContextViewHeight = keyboardHeight() + ContentHeight;
    m_scrollView->setContentSize(ui::Size { m_content->frame().width(), m_scrollContextViewHeight });
}

void FleaMarketPublishViewController::keyboardDidHide()
{
    // Returns to ContentHeight whatever the keyboard's height was.
    m_scrollContextViewHeight = ContentHeight;
    m_scrollView->setContentSize(ui::Size { m_content->frame().width(), m_scrollContextViewHeight });
    BaseViewController::keyboardDidHide();
}

// Choices.

void FleaMarketPublishViewController::toSelLoss()
{
    endEditing();
    std::vector<std::string> titles(LossArray.begin(), LossArray.end());
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::static_pointer_cast<ui::ActionSheetDelegate>(self()), "取消", "", titles);
    // The tag tells clickedButtonAtIndex that the answer is a condition, because the photo-source
    // sheet answers the same delegate.
    sheet->setTag(LossSheetTag);
    sheet->showInView(view());
}

void FleaMarketPublishViewController::toSelCategory()
{
    endEditing();
    auto picker = std::make_shared<GoodsCatagoryViewController>();
    picker->setEGoodsCategoryModule(1);
    std::weak_ptr<FleaMarketPublishViewController> weak = self();
    picker->setSelectGoodsCategoryBlock([weak](const GoodsCategoryModel& category) {
        if (auto page = weak.lock())
            page->didSelectGoodsCategory(category);
    });
    // Without a navigation controller, the picker is made and dropped and nothing opens.
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void FleaMarketPublishViewController::toSelDiscinct()
{
    endEditing();
    auto picker = std::make_shared<PersonalCenterAreaSelectViewController>();
    std::weak_ptr<FleaMarketPublishViewController> weak = self();
    picker->setDistinctData([weak](DistinctModel province, DistinctModel city) {
        if (auto page = weak.lock())
            page->didSelectDistinct(std::move(province), std::move(city));
    });
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void FleaMarketPublishViewController::didSelectGoodsCategory(const GoodsCategoryModel& category)
{
    // The whole category is kept so toCommitDetail can send its categoryId as gcId. A missing name
    // shows as empty text.
    m_goodsCategory = category;
    m_type->setText(category.categoryName.value_or(""));
    m_type->setTextColor(kText);
}

void FleaMarketPublishViewController::didSelectDistinct(DistinctModel province, DistinctModel city)
{
    // The province and city names are joined by a space. Both are kept, but only the city's id is
    // sent.
    m_address->setText(province.cityName().value_or("") + " " + city.cityName().value_or(""));
    m_address->setTextColor(kText);
    m_pro = std::move(province);
    m_city = std::move(city);
}

void FleaMarketPublishViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (index == sheet.cancelButtonIndex())
        return;
    auto title = sheet.buttonTitleAtIndex(index);
    if (sheet.tag() == LossSheetTag) {
        // A title that is not in LossArray changes nothing.
        auto found = std::find(LossArray.begin(), LossArray.end(), title);
        if (found == LossArray.end())
            return;
        // The condition travels as its text, never as its place in the sheet.
        m_lossText = std::string(*found);
        m_loss->setText(*m_lossText);
        m_loss->setTextColor(kText);
    } else if (sheet.tag() == PhotoSheetTag) {
        // A title that names no photo source opens nothing.
        if (auto source = PhotoSourceSheet::sourceForTitle(title))
            openPicker(*source);
    }
}

// Photos.

void FleaMarketPublishViewController::setPhotos(std::vector<ui::Image> photos)
{
    m_photos.clear();
    for (auto& image : photos) {
        // Keeps at most MaxPhotos non-empty images in order. Example: seven images with the second
        // one empty keeps the 1st, 3rd, 4th, 5th and 6th.
        if (picCount() < MaxPhotos && !image.isEmpty())
            m_photos.push_back(std::move(image));
    }
    showPhotos();
}

void FleaMarketPublishViewController::showPhotos() { m_slotRow.show(m_photos); }

void FleaMarketPublishViewController::handleSingleFingerEvent(int tag)
{
    if (!m_signedIn || tag < 1 || tag > MaxPhotos)
        return;
    // A slot past the photos offers a photo source; for example, tag 3 with 2 photos. A filled
    // slot opens the viewer on every photo, which deletes through clickDel.
    if (picCount() < tag) {
        endEditing();
        PhotoSourceSheet::show(view(), std::static_pointer_cast<ui::ActionSheetDelegate>(self()), PhotoSheetTag);
        return;
    }
    PhotoViewer::push(*this, m_photos, std::static_pointer_cast<ImageDetailViewDelegate>(self()));
}

void FleaMarketPublishViewController::openPicker(Source source)
{
    PhotoSourceSheet::openPicker(
        *this, std::static_pointer_cast<media::ImagePickerControllerDelegate>(self()), source, true);
}

void FleaMarketPublishViewController::didFinishPickingImage(
    media::ImagePickerController& picker, const ui::Image& image)
{
    // The picker is dismissed first, so it closes even when the image is dropped for being empty
    // or because the form already holds five.
    picker.dismissViewController(true);
    if (image.isEmpty() || picCount() >= MaxPhotos)
        return;
    m_photos.push_back(image);
    showPhotos();
}

void FleaMarketPublishViewController::didCancel(media::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}

void FleaMarketPublishViewController::clickDel(int index)
{
    if (index < 0 || index >= picCount())
        return;
    m_photos.erase(m_photos.begin() + index);
    showPhotos();
}

// Publishing.

bool FleaMarketPublishViewController::toCheckCommit()
{
    // Checks run in this order and stop at the first failure, so only one toast shows.
    if (!isGoToLogin())
        return false;
    auto projectId = foundation::UserDefaults::standard().string("projectId");
    if (!projectId || projectId->empty()) {
        Common::showBottomToast("请选择小区");
        return false;
    }
    if (LoginConfig::Instance().userID().empty()) {
        Common::showBottomToast("用户账户不存在");
        return false;
    }
    // The description, city and photos are optional. A condition and a category must be chosen.
    if (m_wareTitle->text().empty() || m_warePrice->text().empty() || m_linkName->text().empty()
        || m_linkTel->text().empty() || !m_lossText || !m_goodsCategory) {
        Common::showBottomToast("请填写完整二手物品信息");
        return false;
    }
    // toCommitDetail parses the price again and relies on this check for the value to be present.
    if (!AmountInput::amount(m_warePrice->text())) {
        Common::showBottomToast("请填写正确的价格");
        return false;
    }
    if (!Common::checkPhoneNumInput(m_linkTel->text())) {
        Common::showBottomToast("请填写正确的手机号码");
        return false;
    }
    // Counted in UTF-16 units. A description left on its placeholder passes, since the placeholder
    // is far shorter than the limit.
    if (FleaMarketText::utf16Length(m_wareDesc->text()) > DescMaxLength) {
        Common::showBottomToast("亲，详情描述不能超过200字");
        return false;
    }
    return true;
}

void FleaMarketPublishViewController::clickCommit()
{
    // One attempt at a time: a second tap while photos or the item are on their way would publish twice.
    if (m_publishing)
        return;
    endEditing();
    if (!toCheckCommit())
        return;
    // The attempt sends a copy of the form's photos under ids of its own, from the first photo on.
    m_imgArray = m_photos;
    m_picIndex = 0;
    // With no photos, both ids stay empty and the item goes out with empty picture fields.
    m_coverPicId = m_imgArray.empty() ? std::string() : newFileId();
    m_recordId = m_imgArray.empty() ? std::string() : newFileId();
    m_publishing = true;
    toCommitImg();
}

// The form stays under the list it opens: emptied, so that coming back to it never offers the item again.
// The contact stays, as it is the resident's own.
void FleaMarketPublishViewController::emptyForm()
{
    m_wareTitle->setText("");
    m_warePrice->setText("");
    m_wareDesc->setText(DescPlaceholder);
    m_wareDesc->setTextColor(kPlaceholder);
    // All three choice rows go back to the unchosen text and grey.
    for (auto& choice : { m_loss, m_type, m_address }) {
        choice->setText("请选择");
        choice->setTextColor(kGrey);
    }
    m_lossText.reset();
    m_goodsCategory.reset();
    m_pro.reset();
    m_city.reset();
    // The ids stay as the ones the published item carries; the next attempt makes its own.
    m_photos.clear();
    m_imgArray.clear();
    showPhotos();
}

void FleaMarketPublishViewController::fail(const std::string& toast)
{
    // m_photos and the fields are kept so the resident can publish again. The next clickCommit
    // makes fresh ids.
    m_publishing = false;
    m_imgArray.clear();
    Common::showBottomToast(toast);
}

void FleaMarketPublishViewController::toCommitImg()
{
    if (m_imgArray.empty()) {
        toCommitDetail();
        return;
    }
    // The first photo sent goes under the cover id, and every later one under the record id. With
    // three photos, m_picIndex 0 uses the cover id, and 1 and 2 use the record id.
    auto recordId = m_picIndex == 0 ? m_coverPicId : m_recordId;
    ++m_picIndex;
    // The strong capture keeps the page alive until the send ends, even if it is popped, so the
    // chain always finishes or fails on a live page.
    auto page = self();
    PhotoSending::send(
        page, m_imgArray.front(), "rest/crmServiceInfo", "uploadCrmFiles", recordId,
        [page] {
            // The photo just sent is the front one. Erasing it before recursing makes the next
            // call send the following photo and, once the copy is empty, the item.
            if (!page->m_imgArray.empty())
                page->m_imgArray.erase(page->m_imgArray.begin());
            page->toCommitImg();
        },
        [page](PhotoSending::Step step, const RequestError& error) {
            // A failed upload step gets the file-server toast. A later step gets the refusal toast
            // when refused, and otherwise the error's own text.
            if (step == PhotoSending::Step::Upload)
                page->fail(kFileServerFailed);
            else
                page->fail(error.kind == RequestError::Kind::Refused ? kPhotoRefused : failureText(error));
        });
}

void FleaMarketPublishViewController::toCommitDetail()
{
    // A description left on its placeholder is sent empty.
    auto description = m_wareDesc->text();
    if (description == DescPlaceholder)
        description.clear();
    Parameters parameters {
        { "title", m_wareTitle->text() },
        { "price", AmountInput::amount(m_warePrice->text()).value_or("") },
        { "degree", m_lossText.value_or("") },
        { "phone", m_linkTel->text() },
        { "person", m_linkName->text() },
        { "personId", LoginConfig::Instance().userID() },
        { "description", description },
        { "picture", m_coverPicId },
        { "pictures", m_recordId },
        { "gcId", m_goodsCategory ? m_goodsCategory->categoryId.value_or("") : std::string() },
    };
    // cityId is added only when a city with an id was chosen.
    if (m_city && m_city->cityId())
        parameters.emplace_back("cityId", *m_city->cityId());
    // The project id is read again here, so it is the one current at sending time.
    parameters.emplace_back("projectId", foundation::UserDefaults::standard().string("projectId").value_or(""));
    auto page = self();
    getStringFromServer(
        "rest/secondhandTradingInfo", "uploadTrading", std::string("POST"), parameters,
        [page](std::optional<std::string> reply) {
            // The flag clears before the reply is checked, so both outcomes allow another attempt.
            page->m_publishing = false;
            // Only a reply of exactly "1" counts as published. A missing reply or any other text
            // shows the failure toast and keeps the form.
            if (!reply || *reply != "1") {
                Common::showBottomToast("提交失败");
                return;
            }
            Changes::post(Changes::Kind::Listings);
            auto alert = std::make_shared<ui::AlertView>("提交成功",
                "提交成功，待管理员审核通过后方可在跳蚤市场显示，您也可以在我的跳蚤市场查看个人提交的物品详情。",
                std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
            alert->show();
            // The form is emptied before the list is pushed on top, so going back shows a blank
            // form.
            page->emptyForm();
            if (auto* navigation = page->navigationController())
                navigation->pushViewController(std::make_shared<FleaMarketListViewController>(), true);
        },
        RequestFailure::toast([page](const RequestError&) { page->m_publishing = false; }));
}
