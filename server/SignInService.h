#pragma once

#include "server/HashGate.h"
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
// number, else the one that number is bound to ("ownerCall", which "bindingPhoneAndWeixin" sets); a mobile number
// (eleven digits, the first 1) no resident has registers a new resident on the spot
// ("result" "1", the number as the account, the phone and the name), who signs in as that resident from then
// on. The records are the operator's register of residents: the other modules ask it (isResident,
// residentById) whether a user id is a resident, so that one registered here is served as a seeded one. By
// WeChat ("type" "1", "openid" the WeChat account's union id) the resident is the one bound to that account; an
// account no resident is bound to registers a new resident bound to it ("result" "1", no account name and no
// phone, which "bindingPhoneAndWeixin" binds later). Any other type, or an empty "openid", answers no element.
//
// The sign-in by account and password, "login" of "rest/crmServiceInfo" ("userAccount", "passWord"): the
// resident whose "userAccount" is the account signs in when the password is theirs, the record answered with
// "result" "1"; an account no resident has, a resident without a password, or another password answers one
// element with "result" "0" alone; a sign-in changes nothing and is not kept. Each resident's password is kept as a
// salted hash (PasswordHash), set by "register" ("userAccount" a mobile number no resident has nor is bound to,
// "passWord" not empty: a new resident),
// "resetPassWord" ("userAccount", "newPassWord") and "editPassWord" ("userAccount", "oldPassWord",
// "newPassWord"), each answering the text "1" when done and "0" when refused. The store never keeps a
// password: these requests withhold it, and a replay takes the hash the change made first. Hashes are derived and
// checked outside the store's lock, each in its address's turn at the hash gate (HashGate): a request of an address
// past its share is answered 503 (kBusy), a failure of the server, never as a wrong password or a taken number.
//
// "bindingPhoneAndWeixin" ("telNum", "userId") binds a mobile number to a resident (their "ownerCall"): "1"
// when bound, "2" when it is another resident's account or bound number, "0" for anything else.
//
// A resident's record answers their current profile: the name, sex, contact phone, property and region of
// their last edit ("editOwnerInfo") and the picture they registered last ("uploadOwnerFiles") in place of
// the seeded ones.
//
// The records are the "list" elements of the demo reply kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml,
// one per resident, with the demo resident first; a resident registered by phone signs in by account once a
// password is set. The seeded residents' password hashes and WeChat accounts are the "resident" elements of
// seed/sign-in.xml ("userId", "passwordHash", "wechat").
class SignInService : public ServiceModule {
public:
    static constexpr const char* kPath = "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid";
    static constexpr const char* kLoginPath = "kvtapp/rest/crmServiceInfo/login";
    static constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/register";
    static constexpr const char* kResetPasswordPath = "kvtapp/rest/crmServiceInfo/resetPassWord";
    static constexpr const char* kEditPasswordPath = "kvtapp/rest/crmServiceInfo/editPassWord";
    static constexpr const char* kBindPhonePath = "kvtapp/rest/crmServiceInfo/bindingPhoneAndWeixin";

    static constexpr const char* kBusy = "服务器繁忙，请稍后再试";

    using Record = std::map<std::string, std::string>;

    explicit SignInService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Where the residents' edited profiles and pictures are kept; without them the records answer as seeded.
    void setProfiles(const OwnerProfileService& profiles, const OwnerFilesService& pictures);

    // How many rounds the hashes of passwords set from now on take; tests make them cheap.
    void setHashIterations(int iterations);

    // The resident whose account is the mobile number, if any.
    std::optional<Record> resident(const std::string& mobile) const;
    // Whether a resident, seeded or registered since, has this user id.
    bool isResident(const std::string& userId) const;
    // The record of the resident with this user id, with their current profile, if any.
    std::optional<Record> residentById(const std::string& userId) const;

    // Who may derive a password hash when: a bounded number at once, and a share of them for each address.
    HashGate& hashGate() { return m_hashGate; }

    Reply registerOwnerByOpenid(const RecordedRequest& request);
    Reply login(const RecordedRequest& request);
    // Each password change derives (and checks) its hashes outside the store's lock first, and keeps them as facts
    // for its handler, which only stores them.
    std::optional<Reply> prepareRegistration(const RecordedRequest& request);
    Reply registerAccount(const RecordedRequest& request);
    std::optional<Reply> prepareReset(const RecordedRequest& request);
    Reply resetPassword(const RecordedRequest& request);
    std::optional<Reply> prepareEdit(const RecordedRequest& request);
    Reply editPassword(const RecordedRequest& request);
    Reply bindPhone(const RecordedRequest& request);

private:
    // Under the lock.
    const Record* find(const std::string& mobile) const;
    // The resident whose account is the mobile number, else the one it is bound to.
    const Record* findByPhone(const std::string& mobile) const;
    Record* findById(const std::string& userId);
    Record registerResident(const std::string& mobile);
    Record registerWeChatResident(const std::string& unionId);
    // Sets the password hash the preparer made for the resident whose account this is, when the hash kept is still
    // the one the old password was checked against (when it was checked).
    Reply setPassword(const std::string& account, const std::optional<std::string>& checked);
    // The password hash of the resident whose account this is; empty when none. Takes the lock.
    std::string hashOf(const std::string& account) const;
    // A new hash of the password, and whether the password is the hash's, each in the address's turn at the gate;
    // neither when the address has had its share.
    std::optional<std::string> derive(const std::string& address, const std::string& password);
    std::optional<bool> check(const std::string& address, const std::string& password, const std::string& hash);
    // The record with the resident's current profile; not under the lock.
    Record current(Record record) const;

    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
    std::map<std::string, std::string> m_passwordHashes; // by user id
    std::map<std::string, std::string> m_weChatResidents; // the bound resident's user id by union id
    long m_lastUserId { 0 };
    int m_hashIterations;
    const OwnerProfileService* m_profiles { nullptr };
    const OwnerFilesService* m_pictures { nullptr };
    HashGate m_hashGate;
};

}
