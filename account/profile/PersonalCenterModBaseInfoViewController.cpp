/*
 * Runs the profile editor. viewDidLoad builds a five-row form (two text fields and three choice
 * rows) and, when signed in, fetches the owner record. fillForm then fills the form, taking the
 * region from that record and the name, sex, phone and class from the sign-in record. The sex
 * sheet, the customer-class page and the region picker each write back into their row's label, and
 * the class and region pickers also set m_propertyId or m_pro and m_city. commitClick checks the
 * form and hands it to saveToServer. Only a reply of "1" runs writeBack, which updates the app's
 * first user and saves it through LoginConfig, and then the page pops.
 */
#include "account/profile/PersonalCenterModBaseInfoViewController.h"

#include "account/AccountForm.h"
#include "account/profile/PersonalCenterAreaSelectViewController.h"
#include "account/profile/PersonalCenterCustomerClassViewController.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kMargin = 15;
constexpr double kCaptionWidth = 80;
constexpr double kArrowWidth = 15;

const ui::Color kCaption = ui::Color::rgb255(85, 85, 85);

}

PersonalCenterModBaseInfoViewController::PersonalCenterModBaseInfoViewController() = default;

PersonalCenterModBaseInfoViewController::~PersonalCenterModBaseInfoViewController() = default;

// Casts the shared owner to this class so that callbacks can hold a typed strong or weak
// reference. It needs the page to be owned by a shared_ptr already.
std::shared_ptr<PersonalCenterModBaseInfoViewController> PersonalCenterModBaseInfoViewController::self()
{
    return std::static_pointer_cast<PersonalCenterModBaseInfoViewController>(shared_from_this());
}

void PersonalCenterModBaseInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("个人信息");

    double width = ui::Window::screenSize().width;
    auto group = AccountForm::makeGroup(15, 5);
    // The rows are laid out in order 0 to 4: name, sex, phone, customer class and region. The row
    // index sets each row's y position inside the group.
    m_userName = AccountForm::addField(*group, 0, "姓名", "请输入姓名");
    addChoiceRow(*group, 1, "性别", m_sex, &PersonalCenterModBaseInfoViewController::toSexSelect);
    m_userAccount = AccountForm::addField(*group, 2, "联系电话", "请输入联系电话");
    m_userAccount->setKeyboardType(ui::KeyboardType::NumberPad);
    addChoiceRow(*group, 3, "客户属性", m_property, &PersonalCenterModBaseInfoViewController::toCustomerClass);
    addChoiceRow(*group, 4, "所在地区", m_address, &PersonalCenterModBaseInfoViewController::toDistinctSel);
    // An aliasing shared_ptr: it shares ownership with the page but points at its
    // TextFieldDelegate base, so the fields get a delegate with the page's lifetime.
    std::shared_ptr<ui::TextFieldDelegate> delegate(shared_from_this(), static_cast<ui::TextFieldDelegate*>(this));
    for (auto& field : { m_userName, m_userAccount }) {
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setDelegate(delegate);
    }
    view()->insertSubview(group, 0);
    m_form = group;

    std::weak_ptr<PersonalCenterModBaseInfoViewController> weak = self();
    m_commitButton = AccountForm::makePrimaryButton(ui::Rect(15, group->frame().maxY() + 30, width - 30, 44), "保存");
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->commitClick();
    });
    view()->insertSubview(m_commitButton, 1);
    ui::EndEditingTapGestureRecognizer::addTo(*view());
    // Hands the save button to m_record, which holds it until the owner record arrives.
    m_record.holdActions({ m_commitButton });

    // The starting class id is taken from the app's first user. It stays empty when there is no
    // app delegate or no user, and the class picker can replace it later.
    m_propertyId.clear();
    if (auto* app = Common::appDelegate(); app && !app->userArray().empty())
        m_propertyId = app->userArray().front()->propertyId().value_or("");
    // An empty record is set up front, so fillForm always has an object even when the server
    // returns no rows.
    m_personalInfo = std::make_shared<PersonalInfo>();

    // The owner record is fetched only when isGoToLogin() holds and a user id is stored. Otherwise
    // the choice rows keep their Unchosen text.
    if (!isGoToLogin())
        return;
    if (LoginConfig::Instance().userID().empty()) {
        Common::showBottomToast("用户账户错误");
        return;
    }
    getOwnerInfoFromServer();
}

std::shared_ptr<ui::Button> PersonalCenterModBaseInfoViewController::addChoiceRow(ui::View& group, int row,
    const std::string& caption, std::shared_ptr<ui::Label>& value,
    void (PersonalCenterModBaseInfoViewController::*action)())
{
    double width = group.frame().width();
    // Each row is inset half a point at the top and is one point shorter than the row pitch, which
    // leaves a hairline between rows. Row 3, for example, starts at 3 × RowHeight + 0.5.
    auto button = ui::Button::make(ui::Rect(0, row * AccountForm::RowHeight + 0.5, width, AccountForm::RowHeight - 1));

    auto label = ui::make<ui::Label>(ui::Rect(kMargin, 0, kCaptionWidth, AccountForm::RowHeight - 1));
    label->setText(caption);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kCaption);
    button->addSubview(label);

    // The value label starts after the 15 margin and the 80 caption, and stops before the arrow
    // and a 5-point gap. On a 375-wide group it is 375 - 95 - 15 - 15 - 5 = 245 wide.
    double x = kMargin + kCaptionWidth;
    // value is a reference, so this label becomes the caller's member, for example m_sex.
    value = ui::make<ui::Label>(ui::Rect(x, 0, width - x - kMargin - kArrowWidth - 5, AccountForm::RowHeight - 1));
    value->setText(Unchosen);
    value->setFont(ui::Font::systemFont(15));
    value->setTextColor(ui::Color::white(0.2));
    button->addSubview(value);

    auto arrow
        = ui::make<ui::Label>(ui::Rect(width - kMargin - kArrowWidth, 0, kArrowWidth, AccountForm::RowHeight - 1));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(24));
    arrow->setTextColor(ui::Color::rgb255(190, 190, 190));
    button->addSubview(arrow);

    std::weak_ptr<PersonalCenterModBaseInfoViewController> weak = self();
    // The member pointer runs on the locked page. Once the page is gone the tap does nothing.
    button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
        if (auto page = weak.lock())
            ((*page).*action)();
    });
    group.addSubview(button);
    return button;
}

bool PersonalCenterModBaseInfoViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void PersonalCenterModBaseInfoViewController::getOwnerInfoFromServer()
{
    auto page = self();
    getArrayFromServer(
        "rest/projectSettingInfo", "getOwnerList", std::string("GET"),
        Parameters { { "infoId", LoginConfig::Instance().userID() } }, "ownerInfo",
        [page](RecordList records) {
            // Each record replaces the previous one, so with several rows the last one wins. With
            // none, the empty record from viewDidLoad stays.
            for (auto& record : records)
                page->m_personalInfo = BaseModel::fromDictionary<PersonalInfo>(record);
            page->fillForm();
            page->m_record.loaded();
        },
        RequestFailure::toast([page](const RequestError& error) {
            // On failure, the form, the error text, the page and this fetch method are passed to
            // m_record.
            page->m_record.failed(page->m_form, failureText(error), page,
                &PersonalCenterModBaseInfoViewController::getOwnerInfoFromServer);
        }));
}

void PersonalCenterModBaseInfoViewController::fillForm()
{
    auto province = m_personalInfo->priviceId().value_or("");
    auto city = m_personalInfo->cityId().value_or("");
    // Shows the province alone when there is no city, and otherwise the province and the city
    // joined by two spaces.
    m_address->setText(city.empty() ? province : province + "  " + city);

    // The form shows what the sign-in record holds, not the owner record's own name, sex, phone and class.
    auto stored = LoginConfig::Instance().getUserInfo();
    m_userName->setText(stored->userName().value_or(""));
    // Shows "男" only for a stored sex of "0". Anything else, including a missing value, shows "女".
    m_sex->setText(stored->sex() == "0" ? "男" : "女");
    m_userAccount->setText(LoginConfig::Instance().getOwnerPhone().value_or(""));
    m_property->setText(stored->propertyName().value_or(""));
}

void PersonalCenterModBaseInfoViewController::toSexSelect()
{
    AccountForm::endEditing();
    // The sheet has a cancel button and two other buttons, "男" and "女". No delegate is given; the
    // choice arrives through onClick.
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::weak_ptr<ui::ActionSheetDelegate> {}, "取消", "", std::vector<std::string> { "男", "女" });
    sheet->setTag(SexSheetTag);
    std::weak_ptr<PersonalCenterModBaseInfoViewController> weak = self();
    // The closure holds the sheet weakly because it is stored on that same sheet.
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    sheet->onClick = [weak, weakSheet](int index) {
        auto page = weak.lock();
        auto shown = weakSheet.lock();
        if (!page || !shown || index == shown->cancelButtonIndex())
            return;
        // Indices are counted from the first other button: that index is "男" and the next one is
        // "女". Any other index changes nothing.
        int first = shown->firstOtherButtonIndex();
        if (index == first)
            page->m_sex->setText("男");
        else if (index == first + 1)
            page->m_sex->setText("女");
    };
    sheet->showInView(view());
}

void PersonalCenterModBaseInfoViewController::toCustomerClass()
{
    AccountForm::endEditing();
    auto classes = std::make_shared<PersonalCenterCustomerClassViewController>();
    std::weak_ptr<PersonalCenterModBaseInfoViewController> weak = self();
    // The class picker reports the name and the id through separate callbacks. The name goes to
    // the row label, and the id goes to m_propertyId for writeBack.
    classes->setPersonalCenterResult([weak](const std::string& name) {
        if (auto page = weak.lock())
            page->m_property->setText(name);
    });
    classes->setCustomPropertyId([weak](const std::string& id) {
        if (auto page = weak.lock())
            page->m_propertyId = id;
    });
    if (auto* navigation = navigationController())
        navigation->pushViewController(classes, true);
}

void PersonalCenterModBaseInfoViewController::toDistinctSel()
{
    AccountForm::endEditing();
    auto picker = std::make_shared<PersonalCenterAreaSelectViewController>();
    std::weak_ptr<PersonalCenterModBaseInfoViewController> weak = self();
    // m_pro and m_city are set only here, so they are present only when a region was picked during
    // this visit. The label joins the two names with a single space.
    picker->setDistinctData([weak](DistinctModel province, DistinctModel city) {
        auto page = weak.lock();
        if (!page)
            return;
        page->m_address->setText(province.cityName().value_or("") + " " + city.cityName().value_or(""));
        page->m_pro = std::move(province);
        page->m_city = std::move(city);
    });
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void PersonalCenterModBaseInfoViewController::commitClick()
{
    // The checks run in order: name, then the three choices and the phone, then the phone format.
    // Only the first failure is shown, and saving starts only when all pass.
    if (m_userName->text().empty()) {
        Common::showNoticeAlertView("请填写完整信息");
        return;
    }
    // A choice counts as made once its text differs from Unchosen. A region filled in by fillForm
    // therefore passes without being picked again.
    if (m_sex->text() == Unchosen || m_property->text() == Unchosen || m_address->text() == Unchosen
        || m_userAccount->text().empty()) {
        Common::showNoticeAlertView("请填写完整信息");
        return;
    }
    if (!Common::checkPhoneNumInput(m_userAccount->text())) {
        Common::showNoticeAlertView("联系电话格式不正确");
        return;
    }
    saveToServer();
}

void PersonalCenterModBaseInfoViewController::saveToServer()
{
    auto* app = Common::appDelegate();
    if (!app || app->userArray().empty())
        return;
    // The request goes to the app's first user. Without one, nothing is sent and nothing is shown.
    auto& user = *app->userArray().front();
    Parameters parameters {
        { "userId", user.userId().value_or("") },
        { "userName", m_userName->text() },
        { "sex", m_sex->text() == "男" ? "0" : "1" },
        { "property", m_property->text() },
        { "ownerPhone", m_userAccount->text() },
    };
    // Region ids are sent only when a province was picked this visit and its cityId is non-empty.
    // The province's cityId is sent as provinceId, and cityId is empty when no city came with it.
    if (m_pro && !m_pro->cityId().value_or("").empty()) {
        parameters.emplace_back("provinceId", *m_pro->cityId());
        parameters.emplace_back("cityId", m_city ? m_city->cityId().value_or("") : "");
    }
    auto page = self();
    getStringFromServer(
        "rest/crmServiceInfo", "editOwnerInfo", std::string("POST"), parameters,
        [page](std::optional<std::string> reply) {
            // Only the exact reply "1" counts as success. Any other text, or no reply at all,
            // shows the failure toast and keeps the page open.
            if (reply != "1") {
                Common::showBottomToast("修改失败");
                return;
            }
            Common::showBottomToast("修改成功");
            // The local copies are written before the pop, so the page the user returns to can
            // read the new values.
            page->writeBack();
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast());
}

void PersonalCenterModBaseInfoViewController::writeBack()
{
    auto* app = Common::appDelegate();
    if (!app || app->userArray().empty())
        return;
    auto& user = *app->userArray().front();
    user.setSex(m_sex->text() == "男" ? "0" : "1");
    // Holds either the first user's class id from load time or the id from the class picker.
    user.setPropertyId(m_propertyId);
    user.setPropertyName(m_property->text());
    user.setUserName(m_userName->text());
    user.setOwnerPhone(m_userAccount->text());
    // Without a region chosen in this visit the stored one stays.
    if (m_pro) {
        auto area = m_pro->cityName().value_or("");
        if (m_city)
            area += " " + m_city->cityName().value_or("");
        user.setArea(area);
    }
    // Saves the updated first user through LoginConfig, so the values also reach the stored
    // sign-in record.
    LoginConfig::Instance().saveUserBase(user);
}
