/*
 * Sends the app's HTTP requests and turns each reply into either a delivery to the screen or a
 * RequestError. Every reply passes through outcome. Transport failures map through errorFrom, then
 * status, content type and readability checks apply as the reply form asks, and the caller's Read
 * finally turns the body into a Deliver closure. send builds form-encoded GET or POST requests
 * behind the progress overlay and hides it in the completion, while sendService sends a prebuilt
 * request with no overlay. The public getters only choose an address, overlay style, hide order
 * and reader (recordsOf or stringOf).
 */
#include "app/RequestRoad.h"
#include "platform/foundation/TextBounds.h"
#include "platform/foundation/Utf8.h"

#include "app/AppConfig.h"
#include "app/XmlReader.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// refusal compares a reply's content type for exact equality with each entry; the Accept header
// that send writes names the same seven.
constexpr std::array<std::string_view, 7> kAcceptedContentTypes {
    "application/json",
    "application/xml",
    "text/json",
    "text/javascript",
    "text/html",
    "text/xml",
    "text/plain",
};

// Label set by the LoadingToFront and LoadingSpinner overlay styles; KeepText leaves the overlay's
// current label as it is.
const char* const kLoadingText = "正在加载...";

// Maps a transport failure (no response at all) to the road's error kinds, keeping the client's
// message; any kind not listed below becomes Other.
RequestError errorFrom(const net::HttpResult& result)
{
    RequestError error;
    error.message = result.error.message;
    switch (result.error.kind) {
    case net::HttpError::Kind::CannotConnect:
        error.kind = RequestError::Kind::CannotConnect;
        break;
    case net::HttpError::Kind::TimedOut:
        error.kind = RequestError::Kind::TimedOut;
        break;
    case net::HttpError::Kind::TooLarge:
        // The service answered, past any reply's size: no answer, but not the network's fault.
        error.kind = RequestError::Kind::Unreadable;
        break;
    default:
        error.kind = RequestError::Kind::Other;
        break;
    }
    return error;
}

// A reply whose status says the service did not answer the request.
std::optional<RequestError> refusedStatus(const net::HttpResponse& response)
{
    // Only 2xx passes: 204 is accepted, while 301 gives BadStatus with the message "status 301".
    if (response.status < 200 || response.status > 299)
        return RequestError { RequestError::Kind::BadStatus, response.status,
            "status " + std::to_string(response.status) };
    return std::nullopt;
}

// A reply the road refuses although it arrived: its status or its content type.
std::optional<RequestError> refusal(const net::HttpResponse& response)
{
    // Status is checked first, so a 500 with an unlisted content type reports BadStatus, not
    // BadContentType.
    if (auto status = refusedStatus(response))
        return status;
    bool accepted = std::find(kAcceptedContentTypes.begin(), kAcceptedContentTypes.end(), response.contentType)
        != kAcceptedContentTypes.end();
    // An empty body is not held to the content-type list, so a 200 with no body and no type passes
    // here and is left to unreadable or the reader.
    if (!response.body.empty() && !accepted)
        return RequestError { RequestError::Kind::BadContentType, response.status,
            "unaccepted content type \"" + response.contentType + "\"" };
    return std::nullopt;
}

// Why a reply that arrived cannot be read: not UTF-8 text, empty (every operation answers something), or nested
// past the bound that no real reply reaches, which the readers would take for a reply without records.
std::optional<RequestError> unreadable(const net::HttpResponse& response)
{
    const auto& body = response.body;
    auto why = [&](const char* message) {
        return RequestError { RequestError::Kind::Unreadable, response.status, message };
    };
    // Checks run in this order and stop at the first failure, so a body that is both invalid UTF-8
    // and blank is reported as not UTF-8.
    if (!foundation::isValidUtf8(body))
        return why("the reply is not UTF-8 text");
    // A body of only spaces, tabs, CR and LF counts as empty; start is also where the nesting
    // checks begin.
    auto start = body.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return why("the reply is empty");
    std::string_view text(body);
    text.remove_prefix(start);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // An XML reply may carry JSON in its text, which is read in turn.
    bool tooDeep = (text.starts_with('<') && !foundation::TextBounds::xmlWithinNesting(text))
        || !foundation::TextBounds::jsonWithinNesting(text);
    if (tooDeep)
        return why("the reply nests deeper than any reply does");
    return std::nullopt;
}
}

// What an arrived result comes to: the failure, or (in deliver) the call that hands the reply, as read, to the page.
std::optional<RequestError> RequestRoad::outcome(
    net::HttpResult& result, ReplyForm form, const Read& read, std::optional<Deliver>& deliver)
{
    // Steps stop at the first error: transport, then status alone (Bytes) or status and content
    // type (Text), then readability for Text only, then the caller's reader.
    std::optional<RequestError> error;
    // No response means the client failed before any reply, so only the client's error kind and
    // message are available.
    if (!result.response)
        error = errorFrom(result);
    else if (form == ReplyForm::Bytes)
        error = refusedStatus(*result.response);
    else
        error = refusal(*result.response);
    // A reply that cannot be read is no answer: an empty list made of it would say there is nothing.
    if (!error && form == ReplyForm::Text)
        error = unreadable(*result.response);
    if (!error) {
        // The body is moved into read, which is why result is taken by non-const reference; only
        // the status is used afterwards.
        deliver = read(std::move(result.response->body));
        // A reader returning nullopt found nothing it reads; that becomes Unreadable with the
        // reply's status rather than a success with empty data.
        if (!deliver)
            error = RequestError { RequestError::Kind::Unreadable, result.response->status,
                "the reply holds nothing the page reads (no XML document, or no record)" };
    }
    return error;
}

// Same outcome checks as send, but with no overlay and no hide order, and with the reply form
// chosen by the caller.
void RequestRoad::sendService(
    net::HttpRequest request, ReplyForm form, Read read, Failure failure, std::shared_ptr<void> keepAlive)
{
    // Logged name of the operation is the last path segment before any query: "h/x/orders?id=1"
    // gives "orders". With no '/', npos + 1 wraps to 0 and the whole string is kept.
    auto operation = request.url.substr(0, request.url.find('?'));
    operation = operation.substr(operation.find_last_of('/') + 1);
    net::HttpClient::send(std::move(request),
        [keepAlive = std::move(keepAlive), form, operation, read = std::move(read), failure = std::move(failure)](
            net::HttpResult&& result) {
            std::optional<Deliver> deliver;
            auto error = outcome(result, form, read, deliver);
            if (error) {
                foundation::Log::warning("request " + operation + " failed: " + error->message);
                failure(*error);
                return;
            }
            // deliver is set whenever error is empty; this check skips a Deliver holding no
            // target.
            if (*deliver)
                (*deliver)();
        });
}

// Builds the Read for record lists: parsing happens when the reply arrives, but the records reach
// success only through the returned Deliver, after send has hidden the overlay.
RequestRoad::Read RequestRoad::recordsOf(const std::string& xmlParentNode, ArraySuccess success)
{
    // Records are asked of an XML document: other text (plain text, an unfinished document, one declaring a
    // document type, whose entities could stand for anything) says nothing about them and is no answer, never
    // a list without records.
    return [xmlParentNode, success = std::move(success)](std::string body) -> std::optional<Deliver> {
        auto records = XmlReader::readArrayFromXML(body, xmlParentNode);
        if (!records)
            return std::nullopt;
        // mutable so the captured records can be moved into success; an empty success simply drops
        // them.
        return [success, records = std::move(*records)]() mutable {
            if (success)
                success(std::move(records));
        };
    };
}

// Joins base and module with one '/' before operation. Base "api/", module "user", operation
// "list" gives "api/user/list"; base "api" with module "" gives "api/list"; both empty give just
// "list".
std::string RequestRoad::operationURL(const std::string& base, const std::string& module, const std::string& operation)
{
    std::string url = base + module;
    if (!url.empty() && url.back() != '/')
        url.push_back('/');
    return url + operation;
}

// Shows the overlay, builds and sends the request, then in the completion hides the overlay and
// runs failure or the delivery; replies here are always checked as ReplyForm::Text.
void RequestRoad::send(const std::string& url, const Verb& method, const Parameters& parameters, OverlayStyle style,
    HideOrder hideOrder, Read read, Failure failure, const SubmissionKey* key)
{
    // With m_hudHidden set the overlay is not shown here, yet the completion still calls hide.
    if (!m_hudHidden) {
        // KeepText shows the overlay with whatever label it already has; the loading styles set
        // kLoadingText first, and LoadingSpinner also switches to indeterminate mode.
        switch (style) {
        case OverlayStyle::KeepText:
            m_hud->show(true);
            m_hud->bringToFront();
            break;
        case OverlayStyle::LoadingToFront:
            m_hud->setLabelText(kLoadingText);
            m_hud->bringToFront();
            m_hud->show(true);
            break;
        case OverlayStyle::LoadingSpinner:
            m_hud->setLabelText(kLoadingText);
            m_hud->setMode(ProgressOverlay::Mode::Indeterminate);
            m_hud->show(true);
            break;
        }
    }

    net::HttpRequest request;
    request.timeout = m_timeout;
    request.maxBodySize = AppConfig::replyBodyLimit();
    // Parameters are form-encoded once and go in the query for GET or in the body for POST.
    auto form = net::formEncode(parameters);
    // Only a method that is present and exactly "GET" sends GET; nullopt, "get" or any other verb
    // becomes POST.
    if (method && *method == "GET") {
        request.method = "GET";
        // An empty form leaves the URL without a trailing '?'.
        request.url = form.empty() ? url : url + "?" + form;
    } else {
        request.method = "POST";
        request.url = url;
        request.body = std::move(form);
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    }
    request.headers.emplace_back(
        "Accept", "application/json, application/xml, text/json, text/javascript, text/html, text/xml, text/plain");
    // The key header is added only for a non-null key with a non-empty string.
    if (key && !key->key.empty())
        request.headers.emplace_back(kSubmissionKeyHeader, key->key);

    // The overlay and the screen live as long as the request, as a block capturing the screen would keep them.
    auto hud = m_hud;
    // lifeline() returns nullptr in the base class, so a subclass that does not override it keeps
    // nothing alive.
    auto keepAlive = lifeline();
    // Taken from url before any query is appended, so GET parameters never reach the log line.
    auto operation = url.substr(url.find_last_of('/') + 1);
    net::HttpClient::send(std::move(request),
        [hud, keepAlive, hideOrder, operation, read = std::move(read), failure = std::move(failure)](
            net::HttpResult&& result) {
            std::optional<Deliver> deliver;
            auto error = outcome(result, ReplyForm::Text, read, deliver);
            if (error) {
                foundation::Log::warning("request " + operation + " failed: " + error->message);
                // AfterFailureCallback lets failure run while the overlay is still shown;
                // otherwise it is hidden first. Success always hides before delivering.
                if (hideOrder == HideOrder::AfterFailureCallback) {
                    failure(*error);
                    hud->hide(true);
                } else {
                    hud->hide(true);
                    failure(*error);
                }
                return;
            }

            hud->hide(true);
            if (*deliver)
                (*deliver)();
        });
}

// Record lists from the app server, with the overlay keeping its current label.
void RequestRoad::getArrayFromServer(const std::string& module, const std::string& path, const Verb& method,
    const Parameters& parameters, const std::string& xmlParentNode, ArraySuccess success, Failure failure)
{
    send(operationURL(AppConfig::webAppBase(), module, path), method, parameters, OverlayStyle::KeepText,
        HideOrder::BeforeCallback, recordsOf(xmlParentNode, std::move(success)), std::move(failure));
}

// Passes nullopt as the method, which send turns into POST.
void RequestRoad::getArrayFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
    const std::string& xmlParentNode, ArraySuccess success, Failure failure)
{
    getArrayFromServer(module, path, std::nullopt, parameters, xmlParentNode, std::move(success), std::move(failure));
}

// Builds the Read for a root element's text; the Deliver is not mutable, so success receives a
// copy of text each time it runs.
RequestRoad::Read RequestRoad::stringOf(StringSuccess success)
{
    return [success = std::move(success)](std::string body) -> std::optional<Deliver> {
        // The root's text is asked of an XML document: a reply that is none is no answer, not one without text.
        auto text = XmlReader::getStringFromXML(body);
        if (!text)
            return std::nullopt;
        return [success, text = std::move(text)] {
            if (success)
                success(text);
        };
    };
}

// String replies show the overlay with the loading label, brought to front.
void RequestRoad::getStringFromServer(const std::string& module, const std::string& path, const Verb& method,
    const Parameters& parameters, StringSuccess success, Failure failure)
{
    send(operationURL(AppConfig::webAppBase(), module, path), method, parameters, OverlayStyle::LoadingToFront,
        HideOrder::BeforeCallback, stringOf(std::move(success)), std::move(failure));
}

// A nullopt method makes this POST, and &key adds the submission header when the key is non-empty.
void RequestRoad::getStringFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
    const SubmissionKey& key, StringSuccess success, Failure failure)
{
    send(operationURL(AppConfig::webAppBase(), module, path), std::nullopt, parameters, OverlayStyle::LoadingToFront,
        HideOrder::BeforeCallback, stringOf(std::move(success)), std::move(failure), &key);
}

// Keyed POST for records, with the same overlay style as the unkeyed record lists.
void RequestRoad::getArrayFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
    const std::string& xmlParentNode, const SubmissionKey& key, ArraySuccess success, Failure failure)
{
    send(operationURL(AppConfig::webAppBase(), module, path), std::nullopt, parameters, OverlayStyle::KeepText,
        HideOrder::BeforeCallback, recordsOf(xmlParentNode, std::move(success)), std::move(failure), &key);
}

// Forwards a nullopt method, so the request is POST.
void RequestRoad::getStringFromServer(const std::string& module, const std::string& path, const Parameters& parameters,
    StringSuccess success, Failure failure)
{
    getStringFromServer(module, path, std::nullopt, parameters, std::move(success), std::move(failure));
}

// The page reader's road uses the spinner style and hides the overlay before callbacks.
void RequestRoad::sendRead(
    const std::string& url, const Verb& method, const Parameters& parameters, Read read, Failure failure)
{
    send(url, method, parameters, OverlayStyle::LoadingSpinner, HideOrder::BeforeCallback, std::move(read),
        std::move(failure));
}

void RequestRoad::getArrayFromSMSServer(const std::optional<std::string>& module, const std::string& path,
    const Verb& method, const Parameters& parameters, const std::string& xmlParentNode, ArraySuccess success,
    Failure failure)
{
    // A given module picks the first gateway root joined with it; nullopt picks the second root
    // with an empty module, so only path follows that root.
    auto url = module ? operationURL(AppConfig::smsGatewayRoot1(), *module, path)
                      : operationURL(AppConfig::smsGatewayRoot2(), "", path);
    bool get = method && *method == "GET";
    // GET requests run failure before hiding the overlay; every other verb hides it first.
    send(url, method, parameters, OverlayStyle::LoadingSpinner,
        get ? HideOrder::AfterFailureCallback : HideOrder::BeforeCallback, recordsOf(xmlParentNode, std::move(success)),
        std::move(failure));
}

// Static pass-through to XmlReader, for callers that parse text they already hold without sending
// a request.
RecordList RequestRoad::getArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode)
{
    return XmlReader::getArrayFromXML(text, parentNode);
}

std::optional<std::string> RequestRoad::getStringFromXML(const std::optional<std::string>& text)
{
    return XmlReader::getStringFromXML(text);
}
