#include "app/UserAgent.h"

#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"
#include "platform/web/WebView.h"

std::string UserAgent::agentFor(
    const std::string& platformAgent, const std::string& userId, const std::string& projectId)
{
    auto agent = platformAgent.substr(0, platformAgent.find(marker));
    return agent + marker + "(" + userId + "," + projectId + ")";
}

void UserAgent::UserAgentMenthd()
{
    auto probe = ui::make<web::WebView>(ui::Rect(0, 0, 0, 0));
    auto current = probe->evaluateJavaScript("navigator.userAgent");
    // Without a chosen project the bracket holds an empty text rather than a placeholder word.
    auto project = foundation::UserDefaults::standard().string("projectId").value_or("");
    // The resident's ids go to the operator's web application only; other sites get the platform's agent.
    web::WebView::setUserAgent(agentFor(current, LoginConfig::Instance().userID(), project), AppConfig::webAppBase());
}
