#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Button;
class DialogBox;
class TextField;

// The platform's numbering.
enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

struct AlertAction {
    std::string title;
    AlertActionStyle style { AlertActionStyle::Default };
    std::function<void(const AlertAction&)> handler;
    bool enabled { true };
};

// An alert or action sheet shown by presenting it. Pressing an action dismisses the controller and then
// runs the action's handler (on the main loop, once the dismissal is done).
class AlertController : public ViewController {
public:
    AlertController(const std::string& title, const std::string& message, AlertControllerStyle style);
    ~AlertController() override;

    static std::shared_ptr<AlertController> alertControllerWithTitle(
        const std::string& title, const std::string& message, AlertControllerStyle style);

    std::string className() const override { return "AlertController"; }

    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);
    AlertControllerStyle preferredStyle() const { return m_style; }

    void addAction(AlertAction action);
    void addAction(const std::string& title, AlertActionStyle style, std::function<void(const AlertAction&)> handler);
    const std::vector<AlertAction>& actions() const { return m_actions; }

    // Alerts only; configure is called with the new field at once.
    void addTextField(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return m_textFields; }

    // The button of an action (by its index in actions()), once the view is loaded; null otherwise.
    std::shared_ptr<Button> buttonForAction(size_t index) const;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    void actionPressed(int index);
    void updateBox();

    std::string m_message;
    AlertControllerStyle m_style;
    std::vector<AlertAction> m_actions;
    std::vector<std::shared_ptr<TextField>> m_textFields;
    std::shared_ptr<DialogBox> m_box;
    bool m_dismissing { false };
};

}
