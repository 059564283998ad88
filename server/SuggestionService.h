#pragma once

#include "server/OperatorServices.h"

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
class SignInService;

// Residents' suggestions and the photos registered with records.
//
// "rest/crmServiceInfo/uploadCrmFiles" links an uploaded photo ("fileId") to a record ("orderId"); it answers
// "1", or "0" for a file id the file server never received, an empty record id, or a file already linked
// to another record. "rest/goodsOrderInfo/uploadGoodsRemoteFile" does the same for the goods-order module,
// with the record as "rectId".
//
// "rest/goodsfeedInfo/feedInfo" takes a suggestion ("user_id", "projectId", "orderId", "content",
// "suggestType") and answers one "list" element whose "result" is "1" when it is kept. It is refused ("0")
// for a resident neither the demo sign-in replies nor the operator's register name, a missing project, record id or text, a record id
// another resident's suggestion carries, or when a photo registered under the record is not held by the
// file server. The same suggestion sent again under its record id is answered "1" and kept once.
//
// A feedback of "suggestType" "3" is an arbitration over an order ("orderId", with "picId" the record the
// app names for it): its photos are the ones registered under the order. It is answered as text, "1" when
// kept, "0" for an unknown resident, a missing project or text, an order that `ownsOrder` does not give to
// that resident, or a photo of the order the file server does not hold.
class SuggestionService : public ServiceModule {
public:
    struct Suggestion {
        std::string userId, projectId, orderId, content, suggestType;
        std::string picId; // arbitrations only
        // The photos registered under the record when the suggestion came, in registration order.
        std::vector<std::string> fileIds;
    };

    explicit SuggestionService(const std::filesystem::path& dataDir);

    // Whether the order belongs to the resident; set by the module that keeps the orders. Unset: no order does.
    std::function<bool(const std::string& orderId, const std::string& userId)> ownsOrder;

    void install(StandInServer& server) override;

    // The operator's register of residents; without it only the residents of the demo sign-in replies (and
    // those added) are known.
    void setResidents(const SignInService& residents) { m_register = &residents; }
    void addResident(const std::string& userId);
    bool isKnownResident(const std::string& userId) const;
    std::vector<std::string> filesOf(const std::string& orderId) const;
    std::vector<Suggestion> suggestions() const;
    std::optional<Suggestion> suggestion(const std::string& orderId) const;

    // The handlers; the server is asked which uploads it holds.
    Reply uploadCrmFiles(const StandInServer& server, const RecordedRequest& request);
    Reply uploadGoodsRemoteFile(const StandInServer& server, const RecordedRequest& request);
    Reply feedInfo(const StandInServer& server, const RecordedRequest& request);
    Reply arbitration(const StandInServer& server, Suggestion received);

private:
    void seed(const std::filesystem::path& dataDir);
    Reply registerFile(const StandInServer& server, const std::string& fileId, const std::string& recordId);

    const SignInService* m_register { nullptr };
    mutable std::mutex m_mutex;
    std::set<std::string> m_residents;
    // Record id to its photos, and each photo's record.
    std::map<std::string, std::vector<std::string>> m_files;
    std::map<std::string, std::string> m_recordOfFile;
    std::vector<Suggestion> m_suggestions;
};

}
