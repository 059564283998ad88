/*
 * Builds a two-row form for the respondent's name and phone with a start button below it, and
 * fills the form from the first user in the app delegate's user array. viewDidLoad creates every
 * view, and viewWillLayoutSubviews places them on each layout pass, returning early until the form
 * exists. A tap on the button checks the phone and pushes the answering page with the
 * questionnaire id, the name and the phone. The controller is its own text field delegate, so the
 * return key only dismisses the keyboard.
 */
#include "home/questionnaires/QuestionSurveyJoinViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/UserModel.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kMargin = 15;
constexpr double kRowHeight = 44;
constexpr double kCaptionWidth = 80;

}

std::shared_ptr<QuestionSurveyJoinViewController> QuestionSurveyJoinViewController::self()
{
    // Depends on shared_from_this, so the controller must already be owned by a shared_ptr when
    // viewDidLoad runs.
    return std::static_pointer_cast<QuestionSurveyJoinViewController>(shared_from_this());
}

void QuestionSurveyJoinViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("问卷调查");
    setNavBarLeftItemAsBackArrow();

    m_form = ui::make<ui::View>();
    m_form->setBackgroundColor(ui::Color::whiteColor());
    auto fieldDelegate = std::static_pointer_cast<ui::TextFieldDelegate>(self());
    // Each caption sits at y = index × 44 inside the form, so row 0 is at 0 and row 1 at 44. The
    // field gets only its font and delegate here; its frame is set during layout.
    auto addRow = [&](int index, const std::string& caption) {
        auto label = ui::make<ui::Label>(ui::Rect(kMargin, index * kRowHeight, kCaptionWidth, kRowHeight));
        label->setText(caption);
        label->setFont(ui::Font::systemFont(15));
        label->setTextColor(ui::Color::rgb255(57, 57, 57));
        m_form->addSubview(label);
        auto field = ui::make<ui::TextField>();
        field->setFont(ui::Font::systemFont(15));
        field->setDelegate(fieldDelegate);
        m_form->addSubview(field);
        return field;
    };
    m_userName = addRow(0, "姓名");
    m_userTel = addRow(1, "联系电话");
    m_userTel->setKeyboardType(ui::KeyboardType::PhonePad);
    // The separator between the two rows has no member of its own; tag 1 is how layout finds it
    // again.
    auto line = ui::make<ui::View>(ui::Rect(kMargin, kRowHeight, 0, 0.5));
    line->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    line->setTag(1);
    m_form->addSubview(line);

    m_startButton = ui::Button::make();
    m_startButton->setTitle("开始调查", ui::Normal);
    m_startButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_startButton->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_startButton->setCornerRadius(4);
    // The action holds only a weak pointer, so the button owned by the controller does not keep
    // the controller alive.
    std::weak_ptr<QuestionSurveyJoinViewController> weak = self();
    m_startButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->startSurvey();
    });
    view()->insertSubview(m_form, 0);
    view()->insertSubview(m_startButton, 1);

    auto* app = Common::appDelegate();
    if (!app || app->userArray().empty())
        return;
    auto user = app->userArray().front();
    // noName is true when the name is absent or empty. An empty name shows the account instead,
    // and an absent name leaves the field empty. In both cases the phone field only gets a
    // placeholder, not the owner phone.
    bool noName = !user->userName() || user->userName()->empty();
    if (user->userName() && user->userName()->empty())
        m_userName->setText(user->userAccount().value_or(""));
    else
        m_userName->setText(user->userName().value_or(""));
    if (noName)
        m_userTel->setPlaceholder("请输入联系人电话");
    else
        m_userTel->setText(user->ownerPhone().value_or(""));

    // Reached only when a user exists, because of the early return above.
    ui::EndEditingTapGestureRecognizer::addTo(*view());
}

void QuestionSurveyJoinViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_form)
        return;
    auto bounds = view()->bounds();
    // The form starts at y 15 and is 88 tall, and fields start at x 95. With a 375 wide view,
    // fields are 265 wide and the button sits at y 133 (15 + 88 + 30), 345 wide.
    m_form->setFrame(ui::Rect(0, kMargin, bounds.width(), 2 * kRowHeight));
    double fieldX = kMargin + kCaptionWidth;
    double fieldWidth = std::max(0.0, bounds.width() - fieldX - kMargin);
    m_userName->setFrame(ui::Rect(fieldX, 0, fieldWidth, kRowHeight));
    m_userTel->setFrame(ui::Rect(fieldX, kRowHeight, fieldWidth, kRowHeight));
    if (auto line = m_form->viewWithTag(1))
        line->setFrame(ui::Rect(kMargin, kRowHeight, std::max(0.0, bounds.width() - 2 * kMargin), 0.5));
    m_startButton->setFrame(
        ui::Rect(kMargin, kMargin + 2 * kRowHeight + 30, std::max(0.0, bounds.width() - 2 * kMargin), kRowHeight));
}

void QuestionSurveyJoinViewController::startSurvey()
{
    // Only the phone is checked; the name is passed on as typed, even when empty.
    if (!Common::checkPhoneNumInput(m_userTel->text())) {
        Common::showBottomToast("请输入正确格式的电话号码");
        return;
    }
    auto answering = std::make_shared<QuestionContentListViewController>();
    answering->setQid(m_qid);
    answering->setInvestigatorName(m_userName->text());
    answering->setInvestigatorTel(m_userTel->text());
    // Outside a navigation controller, a valid tap does nothing further.
    if (auto* navigation = navigationController())
        navigation->pushViewController(answering, true);
}

bool QuestionSurveyJoinViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}
