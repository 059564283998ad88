#pragma once

#include "app/BaseViewController.h"

#include <string>

// The notice detail page, opened on the home tab for a push message. It keeps the id of the notice to
// show; the notice page itself comes later.
class MessageDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "MessageDetailViewController"; }

    void viewDidLoad() override;

    const std::string& messageMsgid() const { return m_messageMsgid; }
    void setMessageMsgid(const std::string& msgid) { m_messageMsgid = msgid; }

private:
    std::string m_messageMsgid;
};
