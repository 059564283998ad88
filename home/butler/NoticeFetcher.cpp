/*
 * Builds the notice service URLs on the app's web base with each caller value percent-encoded, and
 * turns reply bodies into notices. fetch puts a URL into a GET request with the caller's timeout
 * and the app's body cap. It sends that request through RequestRoad with parse as the reply
 * reader, and hands the parsed notices to success. Failures go on to the caller's RequestFailure
 * unchanged.
 */
#include "home/butler/NoticeFetcher.h"

#include "app/AppConfig.h"
#include "app/RequestRoad.h"
#include "app/XmlReader.h"
#include "platform/net/Http.h"

std::string NoticeFetcher::pageURL(const std::string& projectId, const std::string& userId, long pageNum, int perSize)
{
    // Page number and size are written with std::to_string and need no encoding; the toModule
    // value is fixed.
    return AppConfig::webAppBase() + "rest/goodsModuleInfo/getMsgPushDetail?projectId=" + net::percentEncode(projectId)
        + "&userId=" + net::percentEncode(userId) + "&toModule=1&pageNum=" + std::to_string(pageNum)
        + "&perSize=" + std::to_string(perSize);
}

std::string NoticeFetcher::markAllReadURL(const std::string& userId, const std::string& projectId)
{
    return AppConfig::webAppBase() + "property_GbSlideInfo_showDetailsClientPage.do?userId=" + net::percentEncode(userId)
        + "&projectId=" + net::percentEncode(projectId) + "&onekeyRead=yes";
}

std::string NoticeFetcher::detailURL(const std::string& userId, const std::string& newsId)
{
    return AppConfig::webAppBase() + "property_GbSlideInfo_showDetailsClientPage.do?userId=" + net::percentEncode(userId)
        + "&newsId=" + net::percentEncode(newsId);
}

std::optional<std::vector<MessageModel>> NoticeFetcher::parse(const std::optional<std::string>& body)
{
    // A body from which the XML reader gives no string yields nullopt, which fetch treats as a
    // failure rather than an empty page.
    if (!XmlReader::getStringFromXML(body))
        return std::nullopt;
    std::vector<MessageModel> notices;
    // Each msgPushBeans/msgPush element becomes one MessageModel in document order; a document
    // without such elements gives an empty list.
    for (auto& element : XmlReader::getArrayFromXML(body, "msgPushBeans/msgPush"))
        notices.emplace_back(element);
    return notices;
}

void NoticeFetcher::fetch(const std::string& url, std::chrono::milliseconds timeout,
    std::function<void(std::vector<MessageModel>)> success, RequestFailure failure, std::shared_ptr<void> keepAlive)
{
    net::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.maxBodySize = AppConfig::replyBodyLimit();
    RequestRoad::sendToService(
        std::move(request), RequestRoad::ReplyForm::Text, [](const std::string& body) { return parse(body); },
        [success = std::move(success)](std::vector<MessageModel> notices) {
            // A null success callback simply drops the notices.
            if (success)
                success(std::move(notices));
        },
        std::move(failure), std::move(keepAlive));
}
