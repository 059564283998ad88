#pragma once

#include "access/DoorKeyReply.h"
#include "access/DoorOpenLog.h"
#include "app/RequestFailure.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class RequestRoad;

// The door-key service as every door page uses it: the door right and keys ("owner/opendoor.do"), the open
// log ("owner/savelog.do") and the authentication summary that comes before a door attempt. The service is
// the operator's: plain HTTP with "ownerId" as the only identity is its protocol, kept as it is; the base
// (setting door_service_base) may be https. The log's api key is a setting and never logged.
class DoorKeyClient {
public:
    struct Outcome {
        // False when no reply came, its status was outside 200 to 299, or it held no answer of the service (no
        // document with a code): error says which, and failureText(error) what the resident is told.
        bool delivered { false };
        DoorKeyReply reply;
        RequestError error;
    };
    using Completion = std::function<void(const Outcome&)>;
    // The reply body, or none when no reply came or its status was outside 200 to 299 (error says which).
    using RawCompletion = std::function<void(const std::optional<std::string>& body, const RequestError& error)>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // What the resident fills in for a visitor pass; the client adds the owner, "times", "version" and "rst".
    struct VisitorPassForm {
        std::string projectId;
        std::string visitorName;
        std::string total;
        std::string target;
        std::string driveCar;
        std::string startTime;
        std::string endTime;
    };

    // The phone in four fields joined by "#@#" (model, localised model, system version, vendor id), escaped
    // as a URL of RFC 2396; the visitor operations leave the vendor id out.
    static std::string deviceText(bool withVendorId = true);
    // Every byte outside RFC 2396's URL characters (letters, digits, "-_.!~*'()" and ";/?:@&=+$,") as %XX.
    static std::string escapeForURL(const std::string& text);

    // POSTs "ownerId", "version" and "rst" to "owner/opendoor.do"; the completion runs on the main thread.
    static void requestDoorRight(Completion completion);

    // POSTs the form to "visitor/opendoor.do"; the completion runs on the main thread.
    static void requestVisitorPass(const VisitorPassForm& form, RawCompletion completion);
    // POSTs "ownerId", "version" and "rst" (visitor form) to "visitor/list.do"; the completion runs on the main
    // thread.
    static void requestVisitorList(RawCompletion completion);

    // Sends the log and drops whatever comes back.
    static void sendOpenLog(const DoorOpenLog& log);

    // With a resident signed in, asks for the houses through the page's request road, writes the
    // "authenStatus" summary and runs next; a failed request toasts its failure text and stops. Nothing
    // happens for a signed-out resident.
    static void requestAuthenSummary(RequestRoad& road, std::function<void()> next);

    // The signed-in resident's id, or the empty text.
    static std::string ownerId();

private:
    // Every form-encoded operation goes out here: the service's base, "opendoormidface/" and the operation.
    static void postForm(const std::string& operation, const Fields& parameters, RawCompletion completion);
};
