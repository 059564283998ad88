/*
 * Shows a three-row form (project, address and phone) filled from roadData, with only the phone
 * editable, above a submit button. clickCommit runs when the button is tapped. It checks that the
 * record has a relateId and that the phone passes Common::checkPhoneNumInput, then sends both to
 * "uploadAuthLocation". A reply of exactly "1" shows a success toast and goes back; any other
 * reply shows a failure toast and the page stays. roadData must be set before the view loads for
 * the fields to be filled, and clickCommit reads it again when the button is tapped.
 */
#include "account/addresses/PersonalCenterAuthenticationViewController.h"

#include "account/AccountForm.h"
#include "account/addresses/RoadData.h"
#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kMargin = 15;
constexpr double kCaptionWidth = 80;
constexpr double kLineHeight = 0.5;

}

void PersonalCenterAuthenticationViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("业主认证");

    double width = ui::Window::screenSize().width;
    auto root = view();
    // The white group is three rows tall, so the bottom of row 2 (y = 2 × RowHeight) meets the
    // group's bottom edge.
    auto group = ui::make<ui::View>(ui::Rect(0, 10, width, 3 * AccountForm::RowHeight));
    group->setBackgroundColor(ui::Color::whiteColor());
    // Each row puts an 80-wide caption at the left edge and a field in the rest, inset 5 at the
    // top and bottom. The field starts at x = 95 and is width − 110 wide, and the row's separator
    // is handed back through line.
    auto addRow = [&](int row, const std::string& caption, std::weak_ptr<ui::View>& line) {
        double y = row * AccountForm::RowHeight;
        auto label = ui::make<ui::Label>(ui::Rect(kMargin, y, kCaptionWidth, AccountForm::RowHeight));
        label->setText(caption);
        label->setFont(ui::Font::systemFont(15));
        label->setTextColor(ui::Color::rgb255(85, 85, 85));
        group->addSubview(label);
        double x = kMargin + kCaptionWidth;
        auto field = ui::make<ui::TextField>(ui::Rect(x, y + 5, width - x - kMargin, AccountForm::RowHeight - 10));
        field->setFont(ui::Font::systemFont(15));
        group->addSubview(field);
        // The separator under each row is a hairline.
        auto separator = ui::make<ui::View>(
            ui::Rect(row == 2 ? 0 : kMargin, y + AccountForm::RowHeight - kLineHeight, width, kLineHeight));
        separator->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
        group->addSubview(separator);
        // line is weak: the group owns the separator, so the vLine accessors give null once the
        // group is gone.
        line = separator;
        return field;
    };
    m_projectNameTextField = addRow(0, "所在项目", m_vLine1);
    m_detailAdressTextField = addRow(1, "详细地址", m_vLine2);
    m_telNumTextField = addRow(2, "联系电话", m_vLine3);
    // Project and address belong to the record; only the phone is the resident's to give.
    m_projectNameTextField->setEnabled(false);
    m_detailAdressTextField->setEnabled(false);
    m_telNumTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_telNumTextField->setPlaceholder("请输入手机号码");
    m_telNumTextField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    root->addSubview(group);

    // With no record the fields stay empty, and clickCommit refuses to send.
    if (m_roadData) {
        m_projectNameTextField->setText(m_roadData->projectName());
        m_detailAdressTextField->setText(m_roadData->address());
        m_telNumTextField->setText(m_roadData->contactTel());
    }

    // The capture is weak so the button's action does not keep the page alive.
    std::weak_ptr<PersonalCenterAuthenticationViewController> weak
        = std::static_pointer_cast<PersonalCenterAuthenticationViewController>(shared_from_this());
    m_commitButton = AccountForm::makePrimaryButton(
        ui::Rect(kMargin, group->frame().maxY() + 30, width - 2 * kMargin, 44), "提交申请");
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->clickCommit();
    });
    root->addSubview(m_commitButton);
    ui::EndEditingTapGestureRecognizer::addTo(*root);
}

void PersonalCenterAuthenticationViewController::clickCommit()
{
    // Both a missing record and an empty relateId stop here, before the phone is read.
    if (!m_roadData || m_roadData->relateId().empty()) {
        Common::showBottomToast("地址ID不正, 请选择正确的地址");
        return;
    }
    auto phone = m_telNumTextField->text();
    // The empty test comes first, so an empty field gets the phone toast without reaching the
    // format check.
    if (phone.empty() || !Common::checkPhoneNumInput(phone)) {
        Common::showBottomToast("请输入正确的电话号码");
        return;
    }
    // The strong capture keeps the page alive until the reply, so the success branch can still go
    // back.
    auto page = std::static_pointer_cast<PersonalCenterAuthenticationViewController>(shared_from_this());
    getStringFromServer(
        "rest/crmServiceInfo", "uploadAuthLocation",
        { { "addressId", m_roadData->relateId() }, { "regNumber", phone } },
        [page](std::optional<std::string> reply) {
            // A missing reply compares unequal to "1", so it counts as a failed submission.
            if (reply != "1") {
                Common::showBottomToast("提交申请失败");
                return;
            }
            Common::showBottomToast("提交申请成功");
            // The page may no longer be in a navigation stack by the time the reply comes.
            if (auto* navigation = page->navigationController())
                navigation->popViewController(true);
        },
        RequestFailure::toast());
}
