#pragma once

#include "server/OperatorServices.h"
#include "server/RequestContext.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class DoorKeyService;
class StandInServer;
struct RecordedRequest;
struct Reply;

// Visitor passes, on the door-key service and on the app server.
//
// Door-key service (JSON, residents as DoorKeyService knows them; others get "IODB0002"):
// - "opendoormidface/visitor/opendoor.do" takes "ownerId", "projectId", "visitorName", "total", "target",
//   "driveCar" ("是"/"否"), "times", "startTime" ("yyyy-MM-dd HH:mm") and "endTime" (the same behind "至").
//   A form it cannot use (no name, a number of visitors outside 1 to 99, unreadable times, an end before the
//   start) is refused with "IOD0010" / "IOD0010.2"; an owner who holds the limit of passes still valid gets
//   "IOD0010" / "IOD0010.1". A pass gets a random key and a "keyUrl" to its QR picture.
// - "opendoormidface/visitor/list.do" takes "ownerId" and answers "code", "msg", "subCode" and "visitors"
//   (every pass of the owner, oldest first, times in milliseconds since 1970) at the top level.
// - "opendoormidface/visitor/qrcode.png?key=K" is the QR picture of the pass key K (PNG, libqrencode).
//
// App server, module "rest/crmVisitPassInfo" (XML): "downloadCrmVisitPass" lists the reasons of visit of
// seed/visit-reasons.xml; "saveCrmVisitPass" keeps a pass and answers "1" only for a known owner with a
// house, a name, 1 to 5 uses, a known reason and a date "yyyy-MM-dd" (else "0"); "crmVisitPassDetail" gives
// the owner's latest pass with its "codePath" below the file server ("visitpass/qrcode.png?id=N"), whose
// picture is the QR code of the pass's id.
//
// Times are read and written in the local time of the machine, as the app on the same machine writes them.
class VisitorService : public ServiceModule {
public:
    using Clock = std::chrono::system_clock;

    static constexpr const char* kPassPath { "opendoormidface/visitor/opendoor.do" };
    static constexpr const char* kListPath { "opendoormidface/visitor/list.do" };
    static constexpr const char* kQRCodePath { "opendoormidface/visitor/qrcode.png" };
    static constexpr const char* kReasonsPath { "kvtapp/rest/crmVisitPassInfo/downloadCrmVisitPass" };
    static constexpr const char* kSavePath { "kvtapp/rest/crmVisitPassInfo/saveCrmVisitPass" };
    static constexpr const char* kDetailPath { "kvtapp/rest/crmVisitPassInfo/crmVisitPassDetail" };
    static constexpr const char* kPassPicturePath { "files/visitpass/qrcode.png" };
    static constexpr size_t kDefaultPassLimit { 10 };

    struct Pass {
        std::string ownerId;
        std::string projectId;
        std::string visitorName;
        int total { 0 };
        std::string target;
        bool driveCar { false };
        int times { 1 };
        int64_t startTime { 0 }; // milliseconds since 1970
        int64_t endTime { 0 };
        std::string key;
        std::string keyUrl;
    };

    struct Reason {
        std::string reasonId;
        std::string reasonName;
    };

    struct CrmPass {
        std::string id;
        std::vector<std::pair<std::string, std::string>> fields; // as sent
    };

    VisitorService(const std::filesystem::path& dataDir, const DoorKeyService& doors);

    void install(StandInServer& server) override;

    // The passes still valid that one owner may hold.
    void setPassLimit(size_t limit);
    // Answers every visitor/opendoor.do with this body until cleared.
    void scriptPassReply(std::optional<std::string> body);
    void addPass(Pass pass);
    void setNow(std::function<Clock::time_point()> now);

    std::vector<Pass> passes() const;
    std::vector<CrmPass> crmPasses() const;
    const std::vector<Reason>& reasons() const { return m_reasons; }

    // A black-on-white QR code of the text with a quiet zone of four modules, as PNG bytes; empty when the
    // text cannot be encoded.
    static std::string qrPicture(const std::string& text);

    Reply pass(const RecordedRequest& request);
    Reply list(const RecordedRequest& request) const;
    Reply qrCode(const RecordedRequest& request) const;
    Reply reasonList(const RecordedRequest& request) const;
    Reply save(const RecordedRequest& request);
    Reply detail(const RecordedRequest& request) const;
    Reply passPicture(const RecordedRequest& request) const;

private:
    std::string newKey();

    const DoorKeyService& m_doors;
    StandInServer* m_server { nullptr };
    mutable std::mutex m_mutex;
    std::vector<Reason> m_reasons;
    std::vector<Pass> m_passes;
    std::vector<CrmPass> m_crmPasses;
    std::optional<std::string> m_scripted;
    size_t m_passLimit { kDefaultPassLimit };
    std::function<Clock::time_point()> m_now { [] { return RequestContext::now(); } };
    uint64_t m_keySeed { 0 };
};

}
