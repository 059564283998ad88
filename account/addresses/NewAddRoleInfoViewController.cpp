/*
 * Collects a house authentication in a fixed order. The project comes first, from a
 * QCPChooseCityController this page is delegate of. Then the name, the phone (prefilled with the
 * bound phone), building and unit, and floor and room. The two address fields never open a
 * keyboard: tapping them opens a picker and fetches its data. Choosing a project clears every
 * address choice. Three role buttons set the role sent as propertyId. Submit checks every field in
 * turn, stopping at the first problem, then posts the room's id and the form. On success it pushes
 * the confirmation page.
 */
#include "account/addresses/NewAddRoleInfoViewController.h"

#include "account/AccountForm.h"
#include "account/addresses/AddressRoadCommitedViewController.h"
#include "account/addresses/ResidentNameRule.h"
#include "account/addresses/RoadData.h"
#include "account/pickers/QCPChooseCityController.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kMargin = 15;
constexpr double kGroupGap = 10;
constexpr double kRoleButtonWidth = 70;
constexpr double kRoleButtonHeight = 32;
constexpr double kRoleRowHeight = 60;

// Each tag doubles as the role value: a tap stores the sender's tag as a string, which submit
// sends as propertyId.
enum RoleTag { RentTag = 1, OwnerTag = 2, TenantTag = 3 };

const ui::Color kPlaceholderGrey = ui::Color::rgb255(170, 170, 170);
const ui::Color kCaptionGrey = ui::Color::rgb255(85, 85, 85);

}

NewAddRoleInfoViewController::NewAddRoleInfoViewController() = default;

NewAddRoleInfoViewController::~NewAddRoleInfoViewController() = default;

// Needs the page to be owned by a shared_ptr already; shared_from_this throws otherwise.
std::shared_ptr<NewAddRoleInfoViewController> NewAddRoleInfoViewController::self()
{
    return std::static_pointer_cast<NewAddRoleInfoViewController>(shared_from_this());
}

void NewAddRoleInfoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle(m_titleName);
    buildForm();
    ui::EndEditingTapGestureRecognizer::addTo(*view());

    // The building field sets this true when it opens its picker, and the floor field sets it
    // false.
    m_buildAndfloorBool = true;
    // Left empty when no phone is bound.
    m_contactTel->setText(LoginConfig::Instance().getBindPhone().value_or(""));
    // Only the name and the two address fields get this delegate. The phone field has none, so it
    // edits freely.
    m_contactName->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));

    m_rentButton->setTag(RentTag);
    m_ownerButton->setTag(OwnerTag);
    m_tenantButton->setTag(TenantTag);
    // The default is the tag of m_tenantButton, whose border is drawn blue below. An untouched
    // form therefore submits that role.
    m_selectedCustomerId = "3";
    for (auto& button : { m_rentButton, m_ownerButton, m_tenantButton }) {
        button->setBorderWidth(1);
        button->setBorderColor(ui::Color::lightGray());
    }
    m_tenantButton->setBorderColor(ui::Color::blueColor());
}

void NewAddRoleInfoViewController::buildForm()
{
    auto root = view();
    double width = ui::Window::screenSize().width;
    // Weak, so actions on buttons the page owns do not keep the page alive.
    std::weak_ptr<NewAddRoleInfoViewController> weak = self();
    auto fieldDelegate = std::static_pointer_cast<ui::TextFieldDelegate>(self());

    double y = kGroupGap;
    // Three rows: row 0 is the project, rows 1 and 2 are name and phone.
    auto person = AccountForm::makeGroup(y, 3);
    // The project row: a caption, the chosen name and a button over the whole row.
    auto projectCaption = ui::make<ui::Label>(ui::Rect(kMargin, 0, 80, AccountForm::RowHeight));
    projectCaption->setText("所在项目");
    projectCaption->setFont(ui::Font::systemFont(15));
    projectCaption->setTextColor(kCaptionGrey);
    person->addSubview(projectCaption);
    m_selectedLabel = ui::make<ui::Label>(ui::Rect(95, 0, width - 95 - 35, AccountForm::RowHeight));
    m_selectedLabel->setFont(ui::Font::systemFont(15));
    m_selectedLabel->setText("请选择项目");
    m_selectedLabel->setTextColor(kPlaceholderGrey);
    person->addSubview(m_selectedLabel);
    auto arrow = ui::make<ui::Label>(ui::Rect(width - 30, 0, 15, AccountForm::RowHeight));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(20));
    arrow->setTextColor(kPlaceholderGrey);
    person->addSubview(arrow);
    // Added after the labels, so it sits on top and takes every tap on the row.
    m_buttonSelectNeighbood = ui::Button::make(ui::Rect(0, 0, width, AccountForm::RowHeight));
    m_buttonSelectNeighbood->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->actionJumpToSelectNeighbood();
    });
    person->addSubview(m_buttonSelectNeighbood);
    m_contactName = AccountForm::addField(*person, 1, "姓名", "请输入真实姓名");
    m_contactTel = AccountForm::addField(*person, 2, "手机号码", "请输入手机号码");
    m_contactTel->setKeyboardType(ui::KeyboardType::PhonePad);
    root->addSubview(person);
    // Advances past the group plus a gap: with y at 10, the next group starts at 10 plus the
    // group's height plus 10.
    y += person->frame().height() + kGroupGap;

    auto house = AccountForm::makeGroup(y, 2);
    m_buildUnitField = AccountForm::addField(*house, 0, "楼栋单元", "请选择楼栋和单元");
    m_floorRoomField = AccountForm::addField(*house, 1, "楼层房号", "请选择楼层和房号");
    // No clear button and this delegate, so a tap only opens a picker.
    for (auto& field : { m_buildUnitField, m_floorRoomField }) {
        field->setClearButtonMode(ui::TextFieldViewMode::Never);
        field->setDelegate(fieldDelegate);
    }
    root->addSubview(house);
    y += house->frame().height() + kGroupGap;

    auto roles = ui::make<ui::View>(ui::Rect(0, y, width, kRoleRowHeight));
    roles->setBackgroundColor(ui::Color::whiteColor());
    auto caption = ui::make<ui::Label>(ui::Rect(kMargin, 0, 80, kRoleRowHeight));
    caption->setText("身份");
    caption->setFont(ui::Font::systemFont(15));
    caption->setTextColor(kCaptionGrey);
    roles->addSubview(caption);
    auto makeRole = [&](int index, const std::string& title) {
        // Buttons sit 82 points apart: x is 95, 177 and 259 for indexes 0 to 2.
        double x = 95 + index * (kRoleButtonWidth + 12);
        auto button = ui::Button::make(
            ui::Rect(x, (kRoleRowHeight - kRoleButtonHeight) / 2, kRoleButtonWidth, kRoleButtonHeight));
        button->setTitle(title, ui::Normal);
        button->setTitleColor(ui::Color::rgb255(51, 51, 51), ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(14));
        button->setCornerRadius(4);
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
            if (auto page = weak.lock())
                page->addRoadBtnClickHandler(static_cast<ui::Button&>(sender));
        });
        roles->addSubview(button);
        return button;
    };
    m_rentButton = makeRole(0, "租户");
    m_ownerButton = makeRole(1, "业主");
    m_tenantButton = makeRole(2, "家属");
    root->addSubview(roles);
    y += kRoleRowHeight + 30;

    m_buttonCommit = AccountForm::makePrimaryButton(ui::Rect(kMargin, y, width - 2 * kMargin, 44), "提交");
    m_buttonCommit->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->actionNewAddRoad();
    });
    root->addSubview(m_buttonCommit);
}

void NewAddRoleInfoViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Refits the picker's backdrop button to the view on each layout, but only while it is
    // attached.
    if (m_pickerViewBackButton && m_pickerViewBackButton->superview())
        m_pickerViewBackButton->setFrame(view()->bounds());
}

// Roles.

void NewAddRoleInfoViewController::addRoadBtnClickHandler(ui::Button& sender)
{
    AccountForm::endEditing();
    // All borders are reset before the sender is marked, so exactly one button shows blue.
    for (auto& button : { m_rentButton, m_ownerButton, m_tenantButton }) {
        button->setBorderWidth(1);
        button->setBorderColor(ui::Color::lightGray());
    }
    sender.setBorderColor(ui::Color::blueColor());
    m_selectedCustomerId = std::to_string(sender.tag());
}

// Project.

void NewAddRoleInfoViewController::actionJumpToSelectNeighbood()
{
    auto picker = std::make_shared<QCPChooseCityController>();
    picker->setDelegate(std::static_pointer_cast<QCPChooseCityDelegate>(self()));
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void NewAddRoleInfoViewController::setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
    const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode)
{
    // Missing values become empty strings in the model.
    auto model = BaseModel::fromDictionary<NeighBorHoodModel>({ { "projectId", projectId.value_or("") },
        { "projectName", projectName.value_or("") }, { "qrCode", qrCode.value_or("") } });
    // The register of another project has other houses: nothing chosen in the old one still holds.
    bool otherProject = !m_neighBorHoodModel || m_neighBorHoodModel->projectId() != model->projectId();
    m_neighBorHoodModel = model;
    m_selectedLabel->setText(projectName.value_or(""));
    m_selectedLabel->setTextColor(ui::Color::black());

    // The lists and both field texts are cleared on every choice, even of the same project. Only
    // m_shown and restoreShownChoices depend on the project actually changing, or on none having
    // been chosen before.
    m_buildList.reset();
    m_unitList.reset();
    m_floorList.reset();
    m_roomList.reset();
    m_buildUnitField->setText("");
    m_floorRoomField->setText("");
    if (otherProject) {
        m_shown = {};
        restoreShownChoices();
    }
}

// Fields.

bool NewAddRoleInfoViewController::textFieldShouldBeginEditing(ui::TextField& field)
{
    // Each field has its own precondition: the name needs a project; building and unit need a name
    // and a project; floor and room need a chosen unit.
    bool projectChosen = m_neighBorHoodModel != nullptr;
    if (&field == m_contactName.get()) {
        if (!projectChosen) {
            Common::showBottomToast("请选择项目");
            return false;
        }
        return true;
    }
    if (&field == m_buildUnitField.get()) {
        // The placeholder is cleared first and set to "请输入" only when the name is empty, to point
        // at the missing field.
        m_contactName->setPlaceholder("");
        if (m_contactName->text().empty()) {
            Common::showBottomToast("请输入姓名");
            m_contactName->setPlaceholder("请输入");
            return false;
        }
        if (!projectChosen) {
            Common::showBottomToast("请选择项目");
            return false;
        }
        m_buildAndfloorBool = true;
        // Closes any open keyboard, such as the name's, before the picker shows.
        AccountForm::endEditing();
        makePicker();
        // Tag 0 marks the building-and-unit picker and tag 1 the floor-and-room one. The data
        // request is made after the picker is shown.
        m_pickerView->setTag(0);
        showPickerView();
        getBuildingData();
        // Always false: the field's text is set from the picker, never typed.
        return false;
    }
    if (&field == m_floorRoomField.get()) {
        if (!m_selectUnitDic) {
            Common::showBottomToast("请先选择单元");
            return false;
        }
        m_buildAndfloorBool = false;
        makePicker();
        m_pickerView->setTag(1);
        showPickerView();
        getFloorData();
        return false;
    }
    // Any other field this page is delegate of begins normally.
    return true;
}

// Submitting.

void NewAddRoleInfoViewController::actionNewAddRoad()
{
    // Stops here whenever isGoToLogin returns false.
    if (!isGoToLogin())
        return;
    if (!m_neighBorHoodModel) {
        Common::showBottomToast("请选择项目");
        return;
    }
    auto name = m_contactName->text();
    if (name.empty()) {
        Common::showBottomToast("请输入姓名");
        return;
    }
    if (!ResidentNameRule::isValid(name)) {
        Common::showBottomToast("请输入正确的姓名");
        return;
    }
    if (!Common::checkPhoneNumInput(m_contactTel->text())) {
        Common::showBottomToast("请填写正确的电话号码");
        return;
    }
    if (m_buildUnitField->text().empty() || m_floorRoomField->text().empty()) {
        Common::showBottomToast("请填写详细地址");
        return;
    }
    if (m_neighBorHoodModel->projectId().value_or("").empty()) {
        Common::showNoticeAlertView("请选择项目");
        return;
    }
    // A room the register gave no id cannot be authenticated.
    if (!m_selectRoomDic || m_selectRoomDic->count("infoId") == 0 || m_selectRoomDic->at("infoId").empty()) {
        Common::showNoticeAlertView("请选择详细地址");
        return;
    }
    submit();
}

void NewAddRoleInfoViewController::submit()
{
    // Relies on actionNewAddRoad having checked that infoId exists and is non-empty, so submit is
    // called only from there.
    Parameters parameters { { "houseInfoId", m_selectRoomDic->at("infoId") } };
    auto* app = Common::appDelegate();
    std::optional<std::string> userId;
    // "owenId" is left out when there is no first user or it is null.
    if (app && !app->userArray().empty() && app->userArray().front())
        userId = app->userArray().front()->userId();
    if (userId)
        parameters.emplace_back("owenId", *userId);
    parameters.emplace_back("regNumber", m_contactTel->text());
    parameters.emplace_back("regName", m_contactName->text());
    parameters.emplace_back("propertyId", m_selectedCustomerId);
    // Dereferencing is fine only because actionNewAddRoad rejected an empty project id.
    parameters.emplace_back("projectId", *m_neighBorHoodModel->projectId());
    parameters.emplace_back("source", "3");

    // The reply callback holds the page strongly, so it lives until the answer arrives.
    auto page = self();
    getStringFromServer(
        "rest/crmServiceInfo", "authOwenerLocation", std::string("POST"), parameters,
        [page](std::optional<std::string> reply) {
            // A missing reply reads as empty and ends in the failure toast.
            auto text = reply.value_or("");
            if (text == "1") {
                Common::showBottomToast("提交成功");
                if (auto* navigation = page->navigationController())
                    navigation->pushViewController(std::make_shared<AddressRoadCommitedViewController>(), true);
            } else if (text == "2") {
                Common::showBottomToast("该地址已认证过");
            } else {
                Common::showBottomToast("提交失败");
            }
        },
        RequestFailure::toast());
}
