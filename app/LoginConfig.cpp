#include "app/LoginConfig.h"

#include "app/UserModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace {

const char* const kLogined = "User_Logined";
const char* const kName = "User_Name_Key";
const char* const kPassword = "User_Password_Key";
const char* const kRememberPassword = "User_RemeberPwd_Key";
const char* const kUserId = "User_UserId_Key";
const char* const kUserAccount = "User_UserAccount_Key";
const char* const kSex = "User_Sex_Key";
const char* const kPropertyId = "User_PropertyId_Key";
const char* const kPropertyName = "User_PropertyName_Key";
const char* const kArea = "User_Area_Key";
const char* const kOwnerPhone = "User_OwnerPhone_Key";
const char* const kBindPhone = "User_BindPhone_Key";
const char* const kAvatar = "User_Avatar_Key";
const char* const kOpenfireAccount = "User_OpenfireAccount_Key";
const char* const kCurrentIntegral = "User_CurrentIntegral_Key";
const char* const kMembersLevel = "User_MembersLevel_Key";
const char* const kLoginType = "User_LoginType_Key";
const char* const kNetStatus = "NetStatus";

foundation::UserDefaults& store() { return foundation::UserDefaults::standard(); }

void setOrRemove(const char* key, const std::optional<std::string>& value)
{
    if (value)
        store().setString(key, *value);
    else
        store().remove(key);
}

std::string nonEmptyText(const char* key) { return store().string(key).value_or(""); }

std::function<void()>& revokeAuthorization()
{
    static std::function<void()> revoke;
    return revoke;
}

}

LoginConfig& LoginConfig::Instance()
{
    static LoginConfig instance;
    return instance;
}

void LoginConfig::setRevokeAuthorization(std::function<void()> revoke) { revokeAuthorization() = std::move(revoke); }

bool LoginConfig::userLogged() const { return store().boolean(kLogined); }

std::string LoginConfig::userID() const { return nonEmptyText(kUserId); }

std::string LoginConfig::userName() const { return nonEmptyText(kName); }

std::string LoginConfig::userAccount() const { return nonEmptyText(kUserAccount); }

int64_t LoginConfig::loginType() const { return store().integer(kLoginType); }

std::optional<std::string> LoginConfig::userIcon() const { return store().string(kAvatar); }

void LoginConfig::setUserIcon(const std::optional<std::string>& icon) { setOrRemove(kAvatar, icon); }

std::optional<std::string> LoginConfig::getOwnerPhone() const { return store().string(kOwnerPhone); }

void LoginConfig::saveBindPhone(const std::optional<std::string>& phone) { setOrRemove(kBindPhone, phone); }

std::optional<std::string> LoginConfig::getBindPhone() const { return store().string(kBindPhone); }

void LoginConfig::saveUserInfo(const Record& user, int64_t loginType)
{
    static const std::pair<const char*, const char*> replyToStored[] = {
        { "userName", kName },
        { "userId", kUserId },
        { "userAccount", kUserAccount },
        { "sex", kSex },
        { "propertyId", kPropertyId },
        { "propertyName", kPropertyName },
        { "area", kArea },
        { "ownerPhone", kOwnerPhone },
        { "ownerCall", kBindPhone },
        { "filePath", kAvatar },
        { "openfireAccount", kOpenfireAccount },
        { "currentIntegral", kCurrentIntegral },
        { "membersLevel", kMembersLevel },
    };

    store().setBool(kLogined, true);
    for (auto [replyKey, storedKey] : replyToStored) {
        auto it = user.find(replyKey);
        setOrRemove(storedKey, it == user.end() ? std::nullopt : std::optional { it->second });
    }
    // The reply's password is deliberately not kept; this also drops one an older version stored.
    store().remove(kPassword);
    store().setInteger(kLoginType, loginType);
    store().synchronize();
}

std::shared_ptr<UserModel> LoginConfig::getUserInfo() const
{
    auto user = std::make_shared<UserModel>();
    user->setUserName(store().string(kName));
    user->setPropertyName(store().string(kPropertyName));
    user->setPropertyId(store().string(kPropertyId));
    user->setUserAccount(store().string(kUserAccount));
    user->setUserId(store().string(kUserId));
    user->setOpenfireAccount(store().string(kOpenfireAccount));
    user->setSex(store().string(kSex));
    user->setArea(store().string(kArea));
    user->setOwnerPhone(store().string(kOwnerPhone));
    user->setMembersLevel(store().string(kMembersLevel));
    user->setCurrentIntegral(store().string(kCurrentIntegral));
    user->setOwnerCall(store().string(kBindPhone));
    user->setIsLogin(store().boolean(kLogined));
    user->setLoginType(store().integer(kLoginType));
    user->setUserIcon(store().string(kAvatar));
    return user;
}

void LoginConfig::saveUserBase(const UserModel& user)
{
    setOrRemove(kName, user.userName());
    setOrRemove(kSex, user.sex());
    setOrRemove(kArea, user.area());
    setOrRemove(kOwnerPhone, user.ownerPhone());
    setOrRemove(kPropertyId, user.propertyId());
    setOrRemove(kPropertyName, user.propertyName());
    // The store is written only when asked; an edit must survive the app being closed right after.
    store().synchronize();
}

void LoginConfig::clearUserInfo()
{
    store().setBool(kLogined, false);
    for (auto* key : { kName, kPassword, kRememberPassword, kUserId, kUserAccount, kSex, kPropertyId, kPropertyName,
             kOpenfireAccount, kLoginType, kCurrentIntegral, kMembersLevel, kOwnerPhone, kBindPhone, kAvatar, kArea })
        store().remove(key);
    store().synchronize();
}

void LoginConfig::userLogout()
{
    // The kit is only asked; signing out does not wait for its answer.
    if (auto revoke = revokeAuthorization())
        revoke();
    clearUserInfo();
    // What belongs to the resident who leaves: the house summary (the next houses load derives it again)
    // and the address book's memory of their last added address.
    for (auto* key : { "authenStatus", "addaddress", "addcontactTel", "addcontactName", "addprojectId", "adduserId" })
        store().remove(key);
    store().setBool(kLogined, false);
    store().synchronize();
}

bool LoginConfig::dropUnreadableSignIn()
{
    auto flag = store().object(kLogined);
    bool whole = true;
    if (store().holdsOtherKind(kLogined) || (flag && std::holds_alternative<std::string>(*flag))) {
        // A flag of a kind the record never writes cannot be trusted, whichever way its text reads.
        whole = false;
    } else if (flag) {
        // A flag that survived damage to the file while the resident's id or account did not: every request names
        // the resident by the id, and the cart's table by the account.
        bool damaged = store().lostCount() > 0 || store().loss() != foundation::UserDefaultsFile::Loss::Counted;
        whole = !damaged || !foundation::valueAsBool(*flag) || (!userID().empty() && !userAccount().empty());
    } else {
        auto lost = store().lostKeys();
        whole = std::find(lost.begin(), lost.end(), kLogined) == lost.end() && !store().object(kUserId);
    }
    if (whole)
        return false;
    foundation::Log::warning("the stored sign-in does not read whole; it is cleared");
    clearUserInfo();
    return true;
}

void LoginConfig::changeNetStatus(int64_t status) { store().setInteger(kNetStatus, status); }

std::optional<int64_t> LoginConfig::getNetStatus() const
{
    auto value = store().object(kNetStatus);
    if (!value)
        return std::nullopt;
    return foundation::valueAsInteger(*value);
}
