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
//
// A sign-in is kept with a check ("User_SignInCheck_Key": a digest of the id, the account and the flag) and a
// ticket: a file beside the settings holding the same check. At the start a record holds only when its check
// matches it and its ticket is there; sign-out removes the ticket before anything else, so it holds even when the
// settings cannot be saved.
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
    // Signs out. False when the sign-out could not be saved (the store's saveError() says why): the caller tells the
    // resident. The sign-out holds all the same: the next start is signed out, and the store writes it as soon as a
    // save works (the next save, the store's own retry, the app's end).
    bool userLogout();
    // Run at every start. The record is whole or none. One whose signed-in flag does not read (stored as a text, a
    // list, a dictionary or null, or lost from a damaged file while the user id survived), a signed-in flag without
    // the resident's id (or, after damage to the file, without the account), or a record whose check does not
    // match its id, account and flag cannot be trusted: it is cleared, so the resident is plainly signed out. True
    // when it was; the resident is to be told.
    // A record whose ticket is gone was signed out by a sign-out that could not be saved: it is cleared quietly. A
    // record without a check (kept by an app from before the check) is taken as it reads and given its check, unless
    // a ticket stands beside it: only an app that writes the checks writes one, so there the settings file is damage,
    // kept aside (UserDefaults::keepAsDamaged) and told as other damage to it is, and the record is cleared.
    bool dropUnreadableSignIn();

    // Writes the check of the chosen estate ("projectId", "projectName", "qrCode") as the store now holds it; the
    // caller saves. The estate pickers call it with every choice. At the start a signed-in record whose chosen estate
    // does not match its check is cleared as one that does not match its own (the choice with it); a choice without a
    // check is taken as it reads and given one.
    static void sealProjectChoice();

    // Removes what writes of the ticket left beside it when the app ended during them
    // (WriteTemporary::removeLeftovers); run at the start, once the app holds its home.
    static void removeLeftoverTemporaries();

    void changeNetStatus(int64_t status);
    std::optional<int64_t> getNetStatus() const;

private:
    LoginConfig() = default;
    enum class Ticket { Remove, Keep };
    // Removes the sign-in's keys from the store, without saving, and its ticket unless it is to be kept.
    void clearRecord(Ticket = Ticket::Remove);
};
