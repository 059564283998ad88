#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// "问卷调查", the form in front of a questionnaire: the respondent's name and contact phone, filled from the
// signed-in user, then the answering page with them once the phone is a valid mobile number.
class QuestionSurveyJoinViewController : public BaseViewController, public ui::TextFieldDelegate {
public:
    std::string className() const override { return "QuestionSurveyJoinViewController"; }

    const std::string& qid() const { return m_qid; }
    void setQid(const std::string& qid) { m_qid = qid; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void startSurvey();
    bool textFieldShouldReturn(ui::TextField& field) override;

    std::shared_ptr<ui::TextField> userName() const { return m_userName; }
    std::shared_ptr<ui::TextField> userTel() const { return m_userTel; }
    std::shared_ptr<ui::Button> startButton() const { return m_startButton; }

private:
    std::shared_ptr<QuestionSurveyJoinViewController> self();

    std::string m_qid;
    std::shared_ptr<ui::View> m_form;
    std::shared_ptr<ui::TextField> m_userName;
    std::shared_ptr<ui::TextField> m_userTel;
    std::shared_ptr<ui::Button> m_startButton;
};
