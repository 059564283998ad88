#pragma once

#include "app/AppToast.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "server/StandInServer.h"

#include <map>
#include <string>
#include <vector>

// Helpers shared by the sign-in, binding and password page suites.
namespace signintest {

using Item = std::map<std::string, std::string>;

inline operatorstub::Reply xml(const std::string& body)
{
    return { 200, "text/xml;charset=UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body };
}

// A reply of the string form: the root element holds the text.
inline operatorstub::Reply text(const std::string& value) { return xml("<string>" + value + "</string>"); }

// A reply whose elements are each named element, holding the fields of one item.
inline operatorstub::Reply items(const std::string& element, const std::vector<Item>& list)
{
    std::string body = "<reply>";
    for (auto& item : list) {
        body += "<" + element + ">";
        for (auto& [key, value] : item)
            body += "<" + key + ">" + value + "</" + key + ">";
        body += "</" + element + ">";
    }
    return xml(body + "</reply>");
}

// The text of the toast on screen, or "" when none shows.
inline std::string toastText()
{
    auto toast = AppToast::shareInstance();
    return toast->superview() ? toast->textLabel()->text() : std::string {};
}

inline void hideToast() { AppToast::shareInstance()->removeFromSuperview(); }

// "title|message" of every alert on screen, oldest first.
inline std::vector<std::string> alerts()
{
    std::vector<std::string> shown;
    for (auto& alert : ui::AlertView::visibleAlerts())
        shown.push_back(alert->title() + "|" + alert->message());
    return shown;
}

inline void settle()
{
    for (int i = 0; i < 4; ++i)
        foundation::RunLoop::main().drain();
}

}
