#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class OwnerFilesService;
class OwnerProfileService;

// The sign-in by phone or WeChat, "registerOwnerByOpenid" of "rest/crmServiceInfo": it answers one "list"
// element with the sign-in record of the resident who signs in, "result" "0".
//
// By phone ("type" "2", "openid" the mobile number) the resident is the one whose "userAccount" is that
// number; a mobile number (eleven digits, the first 1) no resident has registers a new resident on the spot
// ("result" "1", the number as the account, the phone and the name), who signs in as that resident from then
// on. The records are the operator's register of residents: the other modules ask it (isResident,
// residentById) whether a user id is a resident, so that one registered here is served as a seeded one. By WeChat ("type" "1") the
// resident is the first of the records: the demo's WeChat account is theirs. Any other type, or an empty
// "openid", answers no element.
//
// The sign-in by account and password, "login" of "rest/crmServiceInfo" ("userAccount", "passWord"): the
// resident whose "userAccount" is the account signs in, the record answered with "result" "1"; an account no
// resident has, or an empty password, answers one element with "result" "0" alone. The stand-in keeps no
// passwords: any other password is taken.
//
// A resident's record answers their current profile: the name, sex, contact phone, property and region of
// their last edit ("editOwnerInfo") and the picture they registered last ("uploadOwnerFiles") in place of
// the seeded ones.
//
// The records are the "list" elements of the demo reply kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml,
// one per resident, with the demo resident first; a resident registered by phone signs in by account too.
class SignInService : public ServiceModule {
public:
    static constexpr const char* kPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
    static constexpr const char* kLoginPath = "kvtapp/rest/crmServiceInfo/login";

    using Record = std::map<std::string, std::string>;

    explicit SignInService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Where the residents' edited profiles and pictures are kept; without them the records answer as seeded.
    void setProfiles(const OwnerProfileService& profiles, const OwnerFilesService& pictures);

    // The resident whose account is the mobile number, if any.
    std::optional<Record> resident(const std::string& mobile) const;
    // Whether a resident, seeded or registered since, has this user id.
    bool isResident(const std::string& userId) const;
    // The record of the resident with this user id, with their current profile, if any.
    std::optional<Record> residentById(const std::string& userId) const;

    Reply registerOwnerByOpenid(const RecordedRequest& request);
    Reply login(const RecordedRequest& request) const;

private:
    // Under the lock.
    const Record* find(const std::string& mobile) const;
    Record registerResident(const std::string& mobile);
    // The record with the resident's current profile; not under the lock.
    Record current(Record record) const;

    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
    long m_lastUserId { 0 };
    const OwnerProfileService* m_profiles { nullptr };
    const OwnerFilesService* m_pictures { nullptr };
};

}
