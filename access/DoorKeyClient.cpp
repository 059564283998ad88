/*
 * Builds every request to the door-key service. Form posts for the door right and the visitor
 * pages go through postForm, while the open log goes as a base64 JSON body with its MD5 in the
 * query. Each URL is the configured base ending in '/', then "opendoormidface/" and the operation.
 * Replies come back through RequestRoad, whose success and failure paths both end in the caller's
 * single completion.
 */
#include "access/DoorKeyClient.h"

#include "account/addresses/RoadAddressManageViewController.h"
#include "app/AppConfig.h"
#include "app/LoginConfig.h"
#include "app/RequestRoad.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Device.h"
#include "platform/net/Http.h"

#include <chrono>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view kContext { "opendoormidface/" };
constexpr auto kTimeout { std::chrono::seconds(60) };

// Keeps only RFC 2396's unreserved and reserved characters. Anything else, including '#', space,
// '%' and every byte of 0x80 or above, gets escaped.
bool isURLCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view { "-_.!~*'();/?:@&=+$," }.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string serviceURL(std::string_view operation)
{
    // An empty base gets no slash, so the URL is just the context and the operation. A base "b"
    // gives "b/opendoormidface/owner/opendoor.do?".
    auto base = AppConfig::doorServiceBase();
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + std::string(kContext) + std::string(operation);
}

}

std::string DoorKeyClient::escapeForURL(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isURLCharacter(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The high nibble comes first, then the low one. A space (0x20) becomes "%20", and
            // "#@#" becomes "%23@%23" because '@' is kept.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string DoorKeyClient::deviceText(bool withVendorId)
{
    auto text = media::Device::model() + "#@#" + media::Device::localizedModel() + "#@#" + media::Device::systemVersion();
    if (withVendorId)
        text += "#@#" + media::Device::identifierForVendor();
    return escapeForURL(text);
}

std::string DoorKeyClient::ownerId()
{
    return LoginConfig::Instance().userID();
}

void DoorKeyClient::postForm(const std::string& operation, const Fields& parameters, RawCompletion completion)
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = serviceURL(operation);
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded; charset=utf-8" } };
    request.body = net::formEncode(parameters);
    request.timeout = kTimeout;
    // The door pages read the reply and say its failure themselves.
    auto shared = std::make_shared<RawCompletion>(std::move(completion));
    RequestRoad::sendToService(
        std::move(request), RequestRoad::ReplyForm::Text,
        [](const std::string& body) { return std::optional<std::string>(body); },
        [shared](const std::string& body) {
            if (*shared)
                (*shared)(body, RequestError {});
        },
        RequestFailure::passOn([shared](const RequestError& error) {
            if (*shared)
                (*shared)(std::nullopt, error);
        }));
}

void DoorKeyClient::requestDoorRight(Completion completion)
{
    postForm("owner/opendoor.do?", { { "ownerId", ownerId() }, { "version", "1.0" }, { "rst", deviceText() } },
        [completion = std::move(completion)](const std::optional<std::string>& body, const RequestError& error) {
            // When no body came, delivered stays false and error is the one that RequestRoad
            // passed on.
            Outcome outcome;
            outcome.error = error;
            if (body) {
                outcome.reply = DoorKeyReply::parse(*body);
                // A reply without a code (empty, blank, no JSON) is no answer of the service: a failure of the
                // service, never one of the door's answers.
                outcome.delivered = outcome.reply.code.has_value();
                if (!outcome.delivered)
                    outcome.error = RequestError { RequestError::Kind::Unreadable, 200, "the reply holds no code" };
            }
            if (completion)
                completion(outcome);
        });
}

void DoorKeyClient::requestVisitorPass(const VisitorPassForm& form, RawCompletion completion)
{
    // The client adds the owner, "times" fixed at "1", "version", and a device text without the
    // vendor id to the form's own fields.
    postForm("visitor/opendoor.do?",
        {
            { "ownerId", ownerId() },
            { "projectId", form.projectId },
            { "visitorName", form.visitorName },
            { "total", form.total },
            { "target", form.target },
            { "driveCar", form.driveCar },
            { "times", "1" },
            { "startTime", form.startTime },
            { "endTime", form.endTime },
            { "version", "1.0" },
            { "rst", deviceText(false) },
        },
        std::move(completion));
}

void DoorKeyClient::requestVisitorList(RawCompletion completion)
{
    postForm("visitor/list.do?", { { "ownerId", ownerId() }, { "version", "1.0" }, { "rst", deviceText(false) } },
        std::move(completion));
}

void DoorKeyClient::sendOpenLog(const DoorOpenLog& log)
{
    auto body = log.body();
    net::HttpRequest request;
    request.method = "POST";
    // The MD5 is taken over the base64 text actually sent. The device text is already escaped, so
    // it goes into the query as it is.
    request.url = serviceURL("owner/savelog.do?version=1.0&md5=" + DoorOpenLog::digest(body) + "&rst=" + deviceText());
    request.headers = { { "api-key", AppConfig::doorLogApiKey() }, { "Content-Type", "application/json" } };
    request.body = std::move(body);
    request.timeout = kTimeout;
    RequestRoad::sendToService(
        std::move(request), RequestRoad::ReplyForm::Text, [](const std::string&) { return std::optional<bool>(true); },
        [](bool) {},
        RequestFailure::quiet("the door's open log: the door has opened, and no resident waits on the log"));
}

void DoorKeyClient::requestAuthenSummary(RequestRoad& road, std::function<void()> next)
{
    // A signed-out resident gets no request, and next never runs.
    if (!LoginConfig::Instance().userLogged())
        return;
    // The delegate's user list may be empty (a sign-in that did not fill it); the sign-in record still names
    // the resident.
    road.getArrayFromServer(
        "rest/crmServiceInfo", "getBuildLocation", std::string("GET"),
        Parameters { { "userId", RoadAddressManageViewController::signedInUserId() } }, "buildingLocation",
        [next = std::move(next)](RecordList items) {
            std::vector<std::string> authen;
            for (auto& item : items) {
                auto found = item.find("authen");
                // An item without "authen" adds an empty text, so the list keeps one entry per
                // item, in reply order.
                authen.push_back(found == item.end() ? std::string() : found->second);
            }
            auto& defaults = foundation::UserDefaults::standard();
            defaults.setString("authenStatus", RoadAddressManageViewController::authenStatusSummary(authen));
            // The summary is written to storage at once, so it is stored before next runs.
            defaults.synchronize();
            if (next)
                next();
        },
        RequestFailure::toast());
}
