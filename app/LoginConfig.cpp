#include "app/LoginConfig.h"

#include "app/FullStorageNotice.h"
#include "app/UserModel.h"
#include "platform/foundation/KeptFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteTemporary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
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
// The check written with a sign-in: a digest of the resident's id, account and flag (signInCheck()).
const char* const kSignInCheck = "User_SignInCheck_Key";
// The check of the rest of the record, rewritten with every change of it (recordCheck()).
const char* const kRecordCheck = "User_RecordCheck_Key";
// The keys of the record that the record check covers: everything but the flag, the id and the account, which the
// sign-in check covers with the ticket.
const char* const kCheckedKeys[] = { kName, kSex, kPropertyId, kPropertyName, kArea, kOwnerPhone, kBindPhone, kAvatar,
    kOpenfireAccount, kCurrentIntegral, kMembersLevel, kLoginType };
// The check of the chosen estate, written with each choice of it (choiceCheck()); a check of its own, so that a record
// check kept before it still reads.
const char* const kChoiceCheck = "User_ProjectCheck_Key";
// The chosen estate's keys, which the estate pickers write and a sign-out keeps.
const char* const kChoiceKeys[] = { "projectId", "projectName", "qrCode" };

foundation::UserDefaults& store() { return foundation::UserDefaults::standard(); }

// The sign-in's ticket: a file of its own beside the settings, holding the record's check. A record that carries a
// check holds only while its ticket does. Sign-out removes the ticket before it saves anything, and removing a file
// needs no free space: a sign-out that cannot be saved on a full disk still leaves the next start signed out.
std::filesystem::path ticketFile() { return store().file().parent_path() / "sign-in.check"; }

// 64-bit FNV-1a over each field's length and bytes: any one byte changed, put in or taken out changes it.
class Digest {
public:
    void add(std::string_view bytes)
    {
        auto length = std::to_string(bytes.size()) + ":";
        for (std::string_view part : { std::string_view(length), bytes })
            for (unsigned char byte : part) {
                m_hash ^= byte;
                m_hash *= 1099511628211ull;
            }
    }

    std::string text() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_hash));
        return text;
    }

private:
    uint64_t m_hash { 14695981039346656037ull };
};

std::string signInCheck(const std::string& id, const std::string& account, bool signedIn)
{
    Digest digest;
    digest.add(id);
    digest.add(account);
    digest.add(signedIn ? "1" : "0");
    return digest.text();
}

// The same digest over the given keys, each by its kind and value, an absent key as absent: a byte changed in any of
// them (the bound phone, the owner phone, the estate's name), a key lost or a value of another kind changes it.
template<size_t Count>
std::string checkOf(const char* const (&keys)[Count])
{
    Digest digest;
    auto add = [&digest](std::string_view bytes) { digest.add(bytes); };
    for (auto* key : keys) {
        add(key);
        auto value = store().object(key);
        if (!value || store().holdsOtherKind(key)) {
            add("-");
        } else if (auto* text = std::get_if<std::string>(&*value)) {
            add("s");
            add(*text);
        } else if (auto* integer = std::get_if<int64_t>(&*value)) {
            add("i");
            add(std::to_string(*integer));
        } else if (auto* real = std::get_if<double>(&*value)) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.17g", *real);
            add("d");
            add(digits);
        } else {
            add(std::get<bool>(*value) ? "b1" : "b0");
        }
    }
    return digest.text();
}

std::string recordCheck() { return checkOf(kCheckedKeys); }
std::string choiceCheck() { return checkOf(kChoiceKeys); }

// Writes the record check for the record as it now stands; the caller saves.
void sealRecord() { store().setString(kRecordCheck, recordCheck()); }

enum class Seal { Matches, Differs, Absent };

// How the check kept under the key stands to the one wanted: a check of another kind, or one lost from a damaged file,
// differs.
Seal sealOf(const char* key, const std::string& wanted)
{
    auto sealed = store().object(key);
    if (store().holdsOtherKind(key))
        return Seal::Differs;
    if (!sealed)
        return Seal::Absent;
    auto* text = std::get_if<std::string>(&*sealed);
    return text && *text == wanted ? Seal::Matches : Seal::Differs;
}

// The ticket's text, or nothing when there is none that reads. Only a regular file is read, without waiting.
std::optional<std::string> readTicket()
{
    auto read = foundation::KeptFile::read(ticketFile(), 64);
    if (read.kind != foundation::KeptFile::Bytes::Kind::Read)
        return std::nullopt;
    return std::move(read.bytes);
}

// A ticket that is no file (a pipe, a device, a folder) is damage: it is kept aside, never read. True when there was
// such a thing.
bool keepDamagedTicketAside()
{
    if (foundation::KeptFile::stateOf(ticketFile()) != foundation::KeptFile::State::NotAFile)
        return false;
    foundation::Log::warning("the sign-in's ticket " + ticketFile().string() + " is not a file");
    foundation::KeptFile::moveAside(ticketFile());
    return true;
}

// What belongs to the resident who leaves, besides the record: the house summary (the next houses load derives it
// again) and the address book's memory of their last added address.
void removeResidentsKeys()
{
    for (auto* key : { "authenStatus", "addaddress", "addcontactTel", "addcontactName", "addprojectId", "adduserId" })
        store().remove(key);
}

void removeTicket()
{
    std::error_code error;
    std::filesystem::remove(ticketFile(), error);
    if (error)
        foundation::Log::error("cannot remove the sign-in's ticket " + ticketFile().string() + ": " + error.message());
}

// Whether a ticket that does not hold the check wanted came to harm in place (emptied, grown, a byte changed) rather
// than being left by another sign-in whose record could not be saved: it is no check in form, or it differs from the
// one wanted in a byte or two, where another resident's check differs in nearly every one.
bool ticketHarmed(const std::string& wanted)
{
    auto read = foundation::KeptFile::read(ticketFile(), 64);
    if (read.kind == foundation::KeptFile::Bytes::Kind::Absent)
        return false;
    if (read.kind != foundation::KeptFile::Bytes::Kind::Read)
        return true;
    const auto& ticket = read.bytes;
    bool checkInForm = ticket.size() == wanted.size() && std::all_of(ticket.begin(), ticket.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
    if (!checkInForm)
        return true;
    size_t differing = 0;
    for (size_t i = 0; i < ticket.size(); ++i)
        differing += ticket[i] != wanted[i];
    return differing <= 2;
}

// Writes the ticket holding the check. False (and logged) when it could not be written: a record carrying that
// check then does not hold at the next start.
bool writeTicket(const std::string& check)
{
    if (int error = foundation::UserDefaults::writeFileAtomically(ticketFile(), check)) {
        foundation::Log::error("cannot write the sign-in's ticket " + ticketFile().string() + ": "
            + std::strerror(error) + "; the sign-in lasts until the app ends");
        if (foundation::UserDefaults::lacksSpace(error))
            FullStorageNotice::tell();
        return false;
    }
    return true;
}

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

void LoginConfig::removeLeftoverTemporaries() { foundation::WriteTemporary::removeLeftovers(ticketFile()); }

void LoginConfig::setRevokeAuthorization(std::function<void()> revoke) { revokeAuthorization() = std::move(revoke); }

bool LoginConfig::userLogged() const { return store().boolean(kLogined); }

std::string LoginConfig::userID() const { return nonEmptyText(kUserId); }

std::string LoginConfig::userName() const { return nonEmptyText(kName); }

std::string LoginConfig::userAccount() const { return nonEmptyText(kUserAccount); }

int64_t LoginConfig::loginType() const { return store().integer(kLoginType); }

std::optional<std::string> LoginConfig::userIcon() const { return store().string(kAvatar); }

void LoginConfig::setUserIcon(const std::optional<std::string>& icon)
{
    setOrRemove(kAvatar, icon);
    sealRecord();
}

std::optional<std::string> LoginConfig::getOwnerPhone() const { return store().string(kOwnerPhone); }

void LoginConfig::saveBindPhone(const std::optional<std::string>& phone)
{
    setOrRemove(kBindPhone, phone);
    sealRecord();
}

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

    // An earlier sign-in's ticket never vouches for this one, whatever becomes of the new ticket.
    removeTicket();
    store().setBool(kLogined, true);
    for (auto [replyKey, storedKey] : replyToStored) {
        auto it = user.find(replyKey);
        setOrRemove(storedKey, it == user.end() ? std::nullopt : std::optional { it->second });
    }
    // The reply's password is deliberately not kept; this also drops one an older version stored.
    store().remove(kPassword);
    store().setInteger(kLoginType, loginType);
    // The check goes with the record in the one save, the ticket written before it. A sign-in whose ticket could not
    // be written lasts until the app ends: the next start is signed out rather than trusting a record it cannot check.
    auto check = signInCheck(userID(), userAccount(), true);
    writeTicket(check);
    store().setString(kSignInCheck, check);
    sealRecord();
    // The chosen estate's check stands with the sign-in's from now on, as the record's does.
    sealProjectChoice();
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
    sealRecord();
    // The store is written only when asked; an edit must survive the app being closed right after.
    store().synchronize();
}

void LoginConfig::clearUserInfo()
{
    clearRecord();
    store().synchronize();
}

void LoginConfig::clearRecord(Ticket ticket)
{
    // The ticket first: from here on no start finds the sign-in, saved or not.
    if (ticket == Ticket::Remove)
        removeTicket();
    store().setBool(kLogined, false);
    for (auto* key : { kName, kPassword, kRememberPassword, kUserId, kUserAccount, kSex, kPropertyId, kPropertyName,
             kOpenfireAccount, kLoginType, kCurrentIntegral, kMembersLevel, kOwnerPhone, kBindPhone, kAvatar, kArea,
             kSignInCheck, kRecordCheck })
        store().remove(key);
}

bool LoginConfig::userLogout()
{
    // The kit is only asked; signing out does not wait for its answer.
    if (auto revoke = revokeAuthorization())
        revoke();
    clearRecord();
    removeResidentsKeys();
    store().setBool(kLogined, false);
    // One save for the whole sign-out; the caller tells a failure in its own words. Unsaved, the sign-out is still
    // kept in memory and written by the next save that works (the store tries again by itself, and at the end).
    return store().synchronize(foundation::UserDefaults::FailureNotice::ByCaller);
}

bool LoginConfig::dropUnreadableSignIn()
{
    bool ticketDamaged = keepDamagedTicketAside();
    auto flag = store().object(kLogined);
    bool whole = true;
    if (store().holdsOtherKind(kLogined) || (flag && std::holds_alternative<std::string>(*flag))) {
        // A flag of a kind the record never writes cannot be trusted, whichever way its text reads.
        whole = false;
    } else if (flag) {
        // A signed-in flag without the resident's id, damaged file or not: every request names the resident by the
        // id. After damage to the file the account must have survived too: it names the cart's table.
        bool damaged = store().salvaged() || store().lostCount() > 0
            || store().loss() != foundation::UserDefaultsFile::Loss::Counted;
        whole = !foundation::valueAsBool(*flag) || (!userID().empty() && (!damaged || !userAccount().empty()));
    } else {
        auto lost = store().lostKeys();
        whole = std::find(lost.begin(), lost.end(), kLogined) == lost.end() && !store().object(kUserId);
    }
    // Only an app that writes the checks writes the ticket: while anything stands in its place, the record was kept
    // with its checks.
    bool ticketStood
        = ticketDamaged || foundation::KeptFile::stateOf(ticketFile()) != foundation::KeptFile::State::Absent;
    // A record whose settings file has been kept aside as damage: its ticket stays when no copy could be kept, so that
    // the next start finds the damage again rather than taking the file for one from before the checks.
    bool keepTicket = false;
    auto check = store().object(kSignInCheck);
    // A file that had to be salvaged may have lost a check together with what it checks: there a missing check is a
    // failed one, never taken for a record kept before the checks and sealed again. A file that was not whole was
    // salvaged, even when every member it names still read.
    bool salvaged = store().salvaged() || store().lostCount() > 0
        || store().loss() != foundation::UserDefaultsFile::Loss::Counted;
    if (whole && userLogged() && check && ticketDamaged) {
        // The sign-in's ticket came to harm: the record cannot be vouched for, and the resident is told.
        foundation::Log::warning("the stored sign-in lost its ticket to damage");
        whole = false;
    }
    if (whole && userLogged()) {
        auto wanted = signInCheck(userID(), userAccount(), true);
        bool checkOfOtherKind = store().holdsOtherKind(kSignInCheck);
        if (checkOfOtherKind
            || (check && (!std::holds_alternative<std::string>(*check) || std::get<std::string>(*check) != wanted))) {
            // The id, the account or the flag is not what was signed in (one changed byte is enough), or the check
            // itself is damaged: nothing of the record can be trusted.
            foundation::Log::warning("the stored sign-in does not match its check");
            whole = false;
        } else if (!check && salvaged) {
            foundation::Log::warning("the stored sign-in lost its check to damage");
            whole = false;
        } else if (check && readTicket() != wanted && ticketHarmed(wanted)) {
            // The ticket came to harm: the record cannot be vouched for, and the resident is told.
            foundation::Log::warning("the sign-in's ticket " + ticketFile().string() + " is damaged");
            foundation::KeptFile::moveAside(ticketFile());
            whole = false;
        } else if (check && readTicket() != wanted) {
            // A record that has lost its ticket was signed out (or replaced by a sign-in) that could not be saved.
            foundation::Log::info("the stored sign-in has no ticket: it was signed out; the sign-out is saved now");
            clearRecord();
            removeResidentsKeys();
            store().synchronize();
            return false;
        } else if (!check && ticketStood) {
            // The checks went from a file that an app writing them wrote: they were taken out (by hand, or by damage
            // that left the rest whole), and what they checked may have been changed with them. The file is damage:
            // kept aside and told, and the record cleared.
            foundation::Log::warning("the stored sign-in lost its check while its ticket stands");
            keepTicket = !store().keepAsDamaged();
            whole = false;
        } else if (!check && writeTicket(wanted)) {
            // A record of an app from before the check: taken as it reads this once, and given its check and ticket
            // at once, so that it is held to them from the next start on.
            store().setString(kSignInCheck, wanted);
            if (!store().synchronize()) {
                // A ticket beside a file saved without the check would read as damage at the next start: the record
                // stays as it was kept, to be taken again then.
                store().remove(kSignInCheck);
                removeTicket();
            }
        }
        // The sign-in check stands: the record and the estate's checks were written with it by this app, so a missing
        // one was lost (a key renamed, a byte flipped), never left by an app from before the checks.
        bool checkedSignIn = check.has_value();
        auto record = sealOf(kRecordCheck, recordCheck());
        if (record == Seal::Absent && (salvaged || checkedSignIn))
            record = Seal::Differs;
        if (whole && record == Seal::Differs) {
            // A phone, the estate's name or another key of the record is not what was kept, or was lost from a damaged
            // file: the record is whole or none.
            foundation::Log::warning("the stored sign-in does not match its check");
            whole = false;
        } else if (whole && record == Seal::Absent) {
            // Kept by an app from before this check: taken as it reads this once and held to its check from now on.
            sealRecord();
            store().synchronize();
        }
        auto choice = sealOf(kChoiceCheck, choiceCheck());
        // An estate never chosen has nothing to check.
        bool chosen = std::any_of(std::begin(kChoiceKeys), std::end(kChoiceKeys),
            [](const char* key) { return store().object(key) || store().holdsOtherKind(key); });
        if (choice == Seal::Absent && (salvaged || (checkedSignIn && chosen)))
            choice = Seal::Differs;
        if (whole && choice == Seal::Differs) {
            // The chosen estate's name (or id, or code) is not what was chosen: signed out as for the record, and the
            // choice goes with it, so that the estate is chosen again rather than shown under a name it does not have.
            foundation::Log::warning("the stored estate does not match its check");
            for (auto* key : kChoiceKeys)
                store().remove(key);
            store().remove(kChoiceCheck);
            whole = false;
        } else if (whole && choice == Seal::Absent) {
            // A choice kept before this check, or written by hand: taken as it reads this once.
            sealProjectChoice();
            store().synchronize();
        }
    }
    if (whole) {
        // A ticket left by a sign-in that was never saved vouches for nothing.
        if (!userLogged() && readTicket())
            removeTicket();
        return false;
    }
    foundation::Log::warning("the stored sign-in does not read whole; it is cleared");
    clearRecord(keepTicket ? Ticket::Keep : Ticket::Remove);
    store().synchronize();
    return true;
}

void LoginConfig::sealProjectChoice() { store().setString(kChoiceCheck, choiceCheck()); }

void LoginConfig::changeNetStatus(int64_t status) { store().setInteger(kNetStatus, status); }

std::optional<int64_t> LoginConfig::getNetStatus() const
{
    auto value = store().object(kNetStatus);
    if (!value)
        return std::nullopt;
    return foundation::valueAsInteger(*value);
}
