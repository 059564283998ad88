#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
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

// One uploaded file as an owner registered it.
struct OwnerFile {
    std::string fileId, ownerId, fileType, fileSize, fileName, filePath;
};

// The owners' files of "rest/crmServiceInfo": "uploadOwnerFiles" links a picture that the file server
// holds to a resident (the profile page's avatar) and answers one "list" item with "result" and the
// "filePath" it stored. The known residents are those the demo sign-in replies and seed/owners.xml name, and
// those of the operator's register (setResidents). The module does not
// take the app's word: it refuses an unknown owner, a file id the file server never received, a path other
// than the one the file server serves the upload under ("<fileId>.jpg"), and a file another owner holds.
class OwnerFilesService : public ServiceModule {
public:
    explicit OwnerFilesService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // The operator's register of residents, whom it knows besides the seeded owners.
    void setResidents(const SignInService& residents) { m_register = &residents; }
    void addOwner(const std::string& ownerId);
    bool isKnownOwner(const std::string& ownerId) const;
    std::optional<OwnerFile> file(const std::string& fileId) const;
    std::vector<OwnerFile> filesOf(const std::string& ownerId) const;

private:
    Reply uploadOwnerFiles(const StandInServer& server, const RecordedRequest& request);
    void seed(const std::filesystem::path& dataDir);

    const SignInService* m_register { nullptr };
    mutable std::mutex m_mutex;
    std::set<std::string> m_owners;
    std::map<std::string, OwnerFile> m_files;
    // File ids in the order they were registered, so filesOf() answers in that order.
    std::vector<std::string> m_order;
};

}
