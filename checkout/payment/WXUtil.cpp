#include "checkout/payment/WXUtil.h"

#include "app/RequestRoad.h"
#include "checkout/payment/CommonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The host of "scheme://[user@]host[:port]/...", lower case, without brackets around an IPv6 address.
std::string hostOf(const std::string& url)
{
    auto start = url.find("://");
    if (start == std::string::npos)
        return {};
    start += 3;
    auto end = url.find_first_of("/?#", start);
    auto authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (authority.starts_with("[")) {
        auto close = authority.find(']');
        return close == std::string::npos ? std::string() : lowercased(authority.substr(1, close - 1));
    }
    return lowercased(authority.substr(0, authority.find(':')));
}

}

std::string WXUtil::md5(const std::string& text)
{
    auto digest = CommonUtil::md5(text);
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::toupper(c); });
    return digest;
}

std::string WXUtil::sha1(const std::string& text) { return CommonUtil::sha1(text); }

bool WXUtil::isAllowedAddress(const std::string& url)
{
    auto scheme = lowercased(url.substr(0, url.find("://")));
    if (scheme == "https")
        return !hostOf(url).empty();
    if (scheme != "http")
        return false;
    auto host = hostOf(url);
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

void WXUtil::httpSend(const std::string& url, const std::string& method, const std::string& data, Reply done,
    std::chrono::milliseconds timeout)
{
    if (!isAllowedAddress(url)) {
        foundation::Log::error("WeChat Pay: refusing to send the order over plain http to " + hostOf(url));
        foundation::RunLoop::main().post([done = std::move(done)] {
            if (done)
                done(std::nullopt);
        });
        return;
    }
    net::HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = { { "Content-Type", "text/xml" }, { "charset", "UTF-8" }, { "Cache-Control", "no-cache" } };
    request.body = data;
    request.timeout = timeout;
    request.maxBodySize = 1 << 20;
    // The payment page reads the reply and says what a failed order comes to.
    auto shared = std::make_shared<Reply>(std::move(done));
    RequestRoad::sendToService(
        std::move(request), RequestRoad::ReplyForm::Text,
        [](const std::string& body) { return std::optional<std::string>(body); },
        [shared](std::string body) {
            if (*shared)
                (*shared)(std::move(body));
        },
        RequestFailure::passOn([shared](const RequestError&) {
            if (*shared)
                (*shared)(std::nullopt);
        }));
}
