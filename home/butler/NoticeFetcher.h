#pragma once

#include "app/RequestFailure.h"
#include "home/butler/MessageModel.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The notice pages of the app server, as the home ticker and the notice list fetch them: addresses built with
// every value percent-encoded, a GET whose answer comes later on the main loop, and the "msgPushBeans/msgPush"
// elements of the reply.
class NoticeFetcher {
public:
    static constexpr int kPageSize { 20 };

    // One page of the project's notices for the resident.
    static std::string pageURL(const std::string& projectId, const std::string& userId, long pageNum, int perSize);
    // The call that marks every notice of the project read for the resident.
    static std::string markAllReadURL(const std::string& userId, const std::string& projectId);
    // The web page of one notice.
    static std::string detailURL(const std::string& userId, const std::string& newsId);

    // The notices of a reply in document order; none when the reply is not an XML document. A document
    // without notices is an empty list.
    static std::optional<std::vector<MessageModel>> parse(const std::optional<std::string>& body);

    using Notices = std::optional<std::vector<MessageModel>>;

    // Fetches an address on the request road and hands the notices to success on the main loop. No reply, a
    // status that is not 2xx, a reply past the cap or one that is not XML is an outage, which goes to the
    // failure the caller chose (never an empty page). keepAlive lives until one of them has run.
    static void fetch(const std::string& url, std::chrono::milliseconds timeout,
        std::function<void(std::vector<MessageModel>)> success, RequestFailure failure,
        std::shared_ptr<void> keepAlive = {});
};
