#pragma once

#include "server/OperatorServices.h"
#include "server/RequestContext.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class AddressBookService;

// The door-key service: the resident's door right and door keys, and the open log.
//
// "opendoormidface/owner/opendoor.do" takes "ownerId", "version" and "rst" and answers JSON: "code"
// "IOD00000" with a body of "authStatus" and "projects" (each with "projectName" and "keys", each key
// {"key": key string}). The key strings are made when the request comes, so every expiry stays relative to
// that moment. An empty or unknown owner is refused with "IODB0002". With the residents' houses known
// (setHouses), door keys go only to residents with an authenticated house (authen "1"), and only the keys of
// those houses' estates: an owner without one is refused with "IODB0002", one whose estates have no doors of
// the service with "IOD0020". A scripted code replaces the answer for every owner until it is cleared.
//
// "opendoormidface/owner/savelog.do?version=1.0&md5=<digest>&rst=<device text>" takes the Base64 text of
// "\r\n" and a JSON record as its body. It keeps the decoded record only when the "api-key" header is the
// service's key, the digest is the lower-case MD5 of the body, and the body decodes to a JSON object of texts;
// everything else is counted as refused and answered with status 400.
class DoorKeyService : public ServiceModule {
public:
    using Clock = std::chrono::system_clock;

    // One door key as the service grants it: valid for validFor from the moment of the request (negative:
    // expired that long ago).
    struct Grant {
        std::string projectName;
        std::string bluetoothName;
        std::string fid;
        Clock::duration validFor;
    };

    struct OpenLog {
        std::string rst;
        std::map<std::string, std::string> record;
    };

    static constexpr const char* kOpenDoorPath = "opendoormidface/owner/opendoor.do";
    static constexpr const char* kSaveLogPath = "opendoormidface/owner/savelog.do";

    explicit DoorKeyService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Where the residents' houses are kept; without it every known resident gets their grants.
    void setHouses(const AddressBookService& houses);

    // The demo grants: a year at BRK-Gate-North F0010001, five days at F0010002, expired at BRK-Gate-East.
    static std::vector<Grant> demoGrants();

    void addResident(const std::string& ownerId);
    bool isResident(const std::string& ownerId) const;
    void setGrants(const std::string& ownerId, std::vector<Grant> grants);
    void setAuthStatus(const std::string& ownerId, std::optional<std::string> authStatus);
    // Answers every opendoor.do with this reply body ("IOD…" code replies, or any text) until cleared.
    void scriptReply(std::optional<std::string> body);
    static std::string codeReply(const std::string& code);
    void setApiKey(std::string key);
    // Where "now" comes from (the system clock unless a test gives its own).
    void setNow(std::function<Clock::time_point()> now);

    std::vector<OpenLog> openLogs() const;
    size_t refusedLogs() const;
    size_t doorRequests() const;
    void clearRecords();

    // A key string as the controllers' key list reads it: each character of the text plus the pad's
    // character at the same place modulo the pad's length, then the pad (1 to 15 ASCII characters), then
    // the pad's length as one hexadecimal digit. Codes above 127 are written as UTF-8.
    static std::string encodeKey(const std::string& text, const std::string& pad);

    Reply openDoor(const RecordedRequest& request);
    Reply saveLog(const RecordedRequest& request);

private:
    struct Resident {
        std::optional<std::string> authStatus { "1" };
        std::vector<Grant> grants;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Resident> m_residents;
    std::optional<std::string> m_scripted;
    std::string m_apiKey { "QRV_MTX" };
    std::function<Clock::time_point()> m_now { [] { return RequestContext::now(); } };
    std::vector<OpenLog> m_logs;
    size_t m_refused { 0 };
    size_t m_doorRequests { 0 };
    uint64_t m_padSeed { 0 };
    const AddressBookService* m_houses { nullptr };
};

}
