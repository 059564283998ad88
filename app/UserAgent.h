#pragma once

#include <string>

// The user agent of the app's web views: the platform's agent, then ";kvtios" and the signed-in user and
// chosen project in brackets, so that the app server's pages know they are shown inside the app and for whom.
class UserAgent {
public:
    UserAgent() = delete;

    // Builds the agent and registers it for the web views made from now on, until the process ends, for the
    // web-app base's origin only.
    static void UserAgentMenthd();

    // The agent for a platform agent, a user id and a project id; an agent that already carries the marker
    // is cut before it, so registering again never doubles it.
    static std::string agentFor(
        const std::string& platformAgent, const std::string& userId, const std::string& projectId);

    static constexpr const char* marker = ";kvtios";
};
