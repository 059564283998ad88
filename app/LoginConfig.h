#pragma once

#include "app/Record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UserModel;

// The sign-in record: who is signed in and the last known network state, kept in the standard
// user defaults under fixed keys. The object holds no state of its own. There is exactly one,
// reached through Instance(); it can be neither made elsewhere nor copied.
//
// The password is never kept in the store: saveUserInfo() removes any "User_Password_Key" left
// by an earlier version, and getUserInfo() leaves passWord absent.
class LoginConfig {
public:
    static LoginConfig& Instance();

    LoginConfig(const LoginConfig&) = delete;
    LoginConfig& operator=(const LoginConfig&) = delete;
    LoginConfig(LoginConfig&&) = delete;
    LoginConfig& operator=(LoginConfig&&) = delete;

    // Asks the social sign-in kit to drop the app's WeChat authorisation; called first by userLogout().
    // Empty until the kit is wired at start-up.
    static void setRevokeAuthorization(std::function<void()>);

    bool userLogged() const;
    // Never absent: a missing or empty stored value reads as "".
    std::string userID() const;
    std::string userName() const;
    std::string userAccount() const;
    int64_t loginType() const;

    std::optional<std::string> userIcon() const;
    void setUserIcon(const std::optional<std::string>&);
    std::optional<std::string> getOwnerPhone() const;
    void saveBindPhone(const std::optional<std::string>&);
    std::optional<std::string> getBindPhone() const;

    // Stores one user element of a sign-in reply; a reply key it lacks removes the stored key.
    void saveUserInfo(const Record& user, int64_t loginType);
    std::shared_ptr<UserModel> getUserInfo() const;
    // Stores the profile fields of the live copy after the profile page edited it.
    void saveUserBase(const UserModel&);
    // Removes the sign-in but keeps the network state and the keys other parts of the app own.
    void clearUserInfo();
    void userLogout();
    // The record is whole or none. One whose signed-in flag does not read (stored as a text, a list, a
    // dictionary or null, or lost from a damaged file while the user id survived), or whose flag survived a
    // damaged file that lost the resident's id or account, cannot be trusted: it is cleared, so the resident is
    // plainly signed out. True when it was; the resident is to be told.
    bool dropUnreadableSignIn();

    void changeNetStatus(int64_t status);
    std::optional<int64_t> getNetStatus() const;

private:
    LoginConfig() = default;
};
