/*
 * Holds the alert's title, message, actions and text fields, and copies them into a DialogBox
 * whenever one changes, once loadView has made the box on a dimmed root view. Until then updateBox
 * returns at once, so anything added before the view loads shows up when it does. A box button
 * reports its index to actionPressed. actionPressed dismisses the controller and runs the action's
 * handler once the dismissal is done, or posts the handler to the main loop when nothing presented
 * the controller.
 */
#include "platform/ui/AlertController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/TextField.h"

namespace ui {

namespace {

    const Color dimColor = Color::black().withAlpha(0.4);

    DialogBox::ButtonKind kindOf(AlertActionStyle style)
    {
        // Any style other than Cancel and Destructive, including values outside the enum, gets a
        // default button.
        switch (style) {
        case AlertActionStyle::Cancel:
            return DialogBox::ButtonKind::Cancel;
        case AlertActionStyle::Destructive:
            return DialogBox::ButtonKind::Destructive;
        default:
            return DialogBox::ButtonKind::Default;
        }
    }

}

AlertController::AlertController(const std::string& title, const std::string& message, AlertControllerStyle style)
    : m_message(message)
    , m_style(style)
{
    setTitle(title);
}

AlertController::~AlertController() = default;

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(
    const std::string& title, const std::string& message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(title, message, style);
}

void AlertController::setMessage(const std::string& message)
{
    m_message = message;
    updateBox();
}

void AlertController::addAction(AlertAction action)
{
    m_actions.push_back(std::move(action));
    updateBox();
}

void AlertController::addAction(
    const std::string& title, AlertActionStyle style, std::function<void(const AlertAction&)> handler)
{
    addAction(AlertAction { title, style, std::move(handler), true });
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure)
{
    // Action sheets take no text fields: the call is logged, and configure is never called.
    if (m_style != AlertControllerStyle::Alert) {
        foundation::Log::warning("Text fields can only be added to an alert");
        return;
    }
    // The field's look is set before configure runs, so configure can override any of it.
    auto field = make<TextField>(Rect());
    field->setBorderStyle(TextBorderStyle::Line);
    field->setBackgroundColor(Color::whiteColor());
    field->setFont(Font::systemFont(13));
    if (configure)
        configure(*field);
    m_textFields.push_back(field);
    updateBox();
}

std::shared_ptr<Button> AlertController::buttonForAction(size_t index) const
{
    // Null before loadView and for an index past the box's buttons. updateBox builds the buttons
    // in the same order as m_actions.
    if (!m_box || index >= m_box->buttons().size())
        return nullptr;
    return m_box->buttons()[index];
}

void AlertController::loadView()
{
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(dimColor);
    m_box = std::make_shared<DialogBox>(
        m_style == AlertControllerStyle::Alert ? DialogBox::Style::Alert : DialogBox::Style::ActionSheet);
    // A weak capture keeps the box's callback from holding the controller alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    m_box->onButton = [weakSelf](int index) {
        if (auto self = std::static_pointer_cast<AlertController>(weakSelf.lock()))
            self->actionPressed(index);
    };
    root->addSubview(m_box);
    updateBox();
}

void AlertController::updateBox()
{
    if (!m_box)
        return;
    m_box->setTitle(title());
    m_box->setMessage(m_message);
    m_box->setTextFields(m_textFields);
    std::vector<DialogBox::ButtonSpec> entries;
    for (auto& action : m_actions)
        entries.push_back({ action.title, kindOf(action.style), action.enabled });
    m_box->setButtons(std::move(entries));
    // Laying out on every change keeps the box sized to its new content without waiting for a
    // layout pass.
    m_box->layoutInContainer(view()->bounds().size);
}

void AlertController::viewWillLayoutSubviews()
{
    if (m_box)
        m_box->layoutInContainer(view()->bounds().size);
}

void AlertController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Reset on each appearance, so a controller presented again accepts presses again.
    m_dismissing = false;
    if (!m_textFields.empty())
        m_textFields.front()->becomeFirstResponder();
    viewWillLayoutSubviews();
}

void AlertController::actionPressed(int index)
{
    // A second press during the dismissal, or an index with no action, is dropped.
    if (m_dismissing || index < 0 || index >= static_cast<int>(m_actions.size()))
        return;
    m_dismissing = true;
    // Copied by value, so the handler still has its action if m_actions changes or the controller
    // goes away before it runs.
    AlertAction action = m_actions[index];
    auto runHandler = [action] {
        if (action.handler)
            action.handler(action);
    };
    view()->endEditing(true);
    if (presentingViewController())
        dismissViewController(true, runHandler);
    else
        foundation::RunLoop::main().post(runHandler);
}

}
