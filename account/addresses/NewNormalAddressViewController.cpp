/*
 * A form page for adding or changing a plain address: contact name, phone, detail address and an
 * optional project. viewDidLoad builds the rows and the submit button, and when m_roadData is set
 * it fills the fields from that record. actionNewAddRoad validates the form, then changes the
 * record when m_roadData exists and adds a new one otherwise. An addition matching the last
 * successful one stored in UserDefaults is refused, and a successful one is stored there. Either
 * request pops the page on a "1" reply. The chosen project comes back from the chooser through
 * setSelectedNeighborhoodId.
 */
#include "account/addresses/NewNormalAddressViewController.h"

#include "account/AccountForm.h"
#include "account/addresses/ResidentNameRule.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "account/pickers/NeighBorHoodModel.h"
#include "account/pickers/QCPChooseCityController.h"
#include "app/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kModule = "rest/crmServiceInfo";
constexpr double kMargin = 15;

// What an addition sent, remembered on success.
struct Sent {
    std::string userId;
    std::string address;
    std::string contactTel;
    std::string contactName;
    std::string projectId;
};

}

std::shared_ptr<NewNormalAddressViewController> NewNormalAddressViewController::self()
{
    // Relies on the page already being owned by a shared_ptr.
    return std::static_pointer_cast<NewNormalAddressViewController>(shared_from_this());
}

void NewNormalAddressViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle(m_titleName);

    auto root = view();
    double width = ui::Window::screenSize().width;
    std::weak_ptr<NewNormalAddressViewController> weak = self();
    auto delegate = std::static_pointer_cast<ui::TextFieldDelegate>(self());

    // A group at y 15 with three rows.
    auto group = AccountForm::makeGroup(15, 3);
    m_contactName = AccountForm::addField(*group, 0, "联系人", "请输入姓名");
    m_contactTel = AccountForm::addField(*group, 1, "联系电话", "请输入手机号");
    m_contactTel->setKeyboardType(ui::KeyboardType::NumberPad);
    m_detailAddress = AccountForm::addField(*group, 2, "详细地址", "请输入详细地址");
    for (auto& field : { m_contactName, m_contactTel, m_detailAddress })
        field->setDelegate(delegate);
    root->addSubview(group);

    // The project row goes below the three rows with a gap of 10. With a row height of 44 that is
    // 15 + 132 + 10 = 157.
    double projectY = 15 + 3 * AccountForm::RowHeight + 10;
    auto projectGroup = AccountForm::makeGroup(projectY, 1);
    auto caption = ui::make<ui::Label>(ui::Rect(kMargin, 0, 90, AccountForm::RowHeight));
    caption->setText("所在项目");
    caption->setFont(ui::Font::systemFont(15));
    caption->setTextColor(ui::Color::white(0.2));
    projectGroup->addSubview(caption);
    // The label spans from x 105 to 35 short of the right edge, which leaves room for the arrow at
    // 27 short.
    m_selectedLabel = ui::make<ui::Label>(ui::Rect(kMargin + 90, 0, width - 2 * kMargin - 110, AccountForm::RowHeight));
    m_selectedLabel->setFont(ui::Font::systemFont(15));
    m_selectedLabel->setTextColor(ui::Color::white(0.4));
    m_selectedLabel->setTextAlignment(ui::TextAlignment::Right);
    projectGroup->addSubview(m_selectedLabel);
    auto arrow = ui::make<ui::Label>(ui::Rect(width - kMargin - 12, 0, 12, AccountForm::RowHeight));
    arrow->setText("›");
    arrow->setFont(ui::Font::systemFont(22));
    arrow->setTextColor(ui::Color::rgb255(190, 190, 190));
    projectGroup->addSubview(arrow);
    // Added after the labels, so it lies above them and takes taps on the whole row.
    m_buttonSelectNeighbood = ui::Button::make(ui::Rect(0, 0, width, AccountForm::RowHeight));
    projectGroup->addSubview(m_buttonSelectNeighbood);
    root->addSubview(projectGroup);

    // A change keeps the record's project: the button then does nothing.
    if (!isUpdate()) {
        m_buttonSelectNeighbood->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto page = weak.lock())
                page->actionJumpToSelectNeighbood();
        });
    }

    // Placed 30 below the project row.
    m_buttonCommit = AccountForm::makePrimaryButton(
        ui::Rect(kMargin, projectY + AccountForm::RowHeight + 30, width - 2 * kMargin, 44), "提交");
    m_buttonCommit->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->actionNewAddRoad();
    });
    root->addSubview(m_buttonCommit);

    ui::EndEditingTapGestureRecognizer::addTo(*root);

    // When a record is being changed, the form starts with that record's values.
    // m_neighBorHoodModel stays null until a project is chosen on this page.
    if (m_roadData) {
        m_selectedLabel->setText(m_roadData->projectName());
        m_contactName->setText(m_roadData->contactName());
        m_contactTel->setText(m_roadData->contactTel());
        m_detailAddress->setText(m_roadData->address());
    }
}

bool NewNormalAddressViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Return hides the keyboard.
    field.resignFirstResponder();
    return true;
}

void NewNormalAddressViewController::actionJumpToSelectNeighbood()
{
    // The chosen project comes back through setSelectedNeighborhoodId; without a navigation
    // controller nothing is shown.
    auto picker = std::make_shared<QCPChooseCityController>();
    picker->setDelegate(std::static_pointer_cast<QCPChooseCityDelegate>(self()));
    if (auto* navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void NewNormalAddressViewController::setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
    const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode)
{
    // Missing values become empty strings. An absent projectId gives an empty
    // m_selectedCustomerId, and addAddress then leaves projectId out of the request.
    m_neighBorHoodModel = NeighBorHoodModel::fromDictionary<NeighBorHoodModel>({
        { "projectId", projectId.value_or("") },
        { "projectName", projectName.value_or("") },
        { "qrCode", qrCode.value_or("") },
    });
    // The label may not exist yet if this is called before viewDidLoad.
    if (m_selectedLabel)
        m_selectedLabel->setText(projectName.value_or(""));
    m_selectedCustomerId = projectId.value_or("");
}

void NewNormalAddressViewController::actionNewAddRoad()
{
    // Nothing is checked or sent while isGoToLogin() is false.
    if (!isGoToLogin())
        return;
    // Checks run in order, and the first one that fails shows its toast and stops.
    auto name = m_contactName->text();
    if (name.empty()) {
        Common::showBottomToast("请填写姓名");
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
    if (m_detailAddress->text().empty()) {
        Common::showBottomToast("请填写详细地址");
        return;
    }
    if (m_roadData)
        updateAddress();
    else
        addAddress();
}

// All five stored strings must be present and equal to what would be sent; a missing key never
// matches.
bool NewNormalAddressViewController::isSameAsLastAdded(const std::string& userId) const
{
    // Without a project chosen on this page the guard never matches.
    if (!m_neighBorHoodModel)
        return false;
    auto& defaults = foundation::UserDefaults::standard();
    auto same = [&defaults](const char* key, const std::string& value) {
        auto stored = defaults.string(key);
        return stored && *stored == value;
    };
    return same(UserIdKey, userId) && same(AddressKey, m_detailAddress->text())
        && same(ContactTelKey, m_contactTel->text()) && same(ContactNameKey, m_contactName->text())
        && same(ProjectIdKey, m_selectedCustomerId);
}

void NewNormalAddressViewController::addAddress()
{
    auto userId = RoadAddressManageViewController::signedInUserId();
    if (isSameAsLastAdded(userId)) {
        auto alert = std::make_shared<ui::AlertView>(
            "", "此地址已经添加过哦", std::weak_ptr<ui::AlertViewDelegate> {}, "确定", std::vector<std::string> {});
        alert->show();
        return;
    }
    // The values are captured once. The success handler stores what was sent, not what the fields
    // hold when the reply arrives.
    Sent sent { userId, m_detailAddress->text(), m_contactTel->text(), m_contactName->text(), m_selectedCustomerId };
    Parameters parameters {
        { "userId", sent.userId },
        { "address", sent.address },
        { "contactTel", sent.contactTel },
        { "contactName", sent.contactName },
    };
    // An empty project id is left out of the request.
    if (!sent.projectId.empty())
        parameters.emplace_back("projectId", sent.projectId);
    auto page = self();
    getStringFromServer(
        kModule, "uploadCrmBuildLocation", std::string("post"), parameters,
        [page, sent](const std::optional<std::string>& reply) {
            // A null reply, or any text other than "1", counts as failure and stores nothing.
            if (reply != "1") {
                Common::showBottomToast("提交失败");
                return;
            }
            auto& defaults = foundation::UserDefaults::standard();
            defaults.setString(UserIdKey, sent.userId);
            defaults.setString(AddressKey, sent.address);
            defaults.setString(ContactTelKey, sent.contactTel);
            defaults.setString(ContactNameKey, sent.contactName);
            // The key is removed when there is no project, so the next duplicate check cannot
            // match on it.
            if (sent.projectId.empty())
                defaults.remove(ProjectIdKey);
            else
                defaults.setString(ProjectIdKey, sent.projectId);
            Common::showBottomToast("提交成功");
            // The page closes only after a successful addition.
            page->popPage();
        },
        RequestFailure::toast());
}

void NewNormalAddressViewController::updateAddress()
{
    // relateId names the record being changed.
    Parameters parameters {
        { "relateId", m_roadData->relateId() },
        { "address", m_detailAddress->text() },
        { "contactName", m_contactName->text() },
        { "contactTel", m_contactTel->text() },
    };
    // projectId is sent only when a project was chosen on this page.
    if (m_neighBorHoodModel)
        parameters.emplace_back("projectId", m_selectedCustomerId);
    auto page = self();
    getStringFromServer(
        kModule, "updateCrmLocation", std::string("post"), parameters,
        [page](const std::optional<std::string>& reply) {
            // A change stores nothing in UserDefaults, so the duplicate check is unaffected by it.
            if (reply == "1")
                page->popPage();
            else
                Common::showBottomToast("修改失败");
        },
        RequestFailure::toast());
}

void NewNormalAddressViewController::popPage()
{
    // Without a navigation controller the page stays.
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
