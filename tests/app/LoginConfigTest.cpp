/*
 * Checks the sign-in record that LoginConfig keeps in the standard UserDefaults store.
 * saveUserInfo maps a server reply's keys to store keys, and the getters and getUserInfo read them
 * back; clearUserInfo and userLogout remove them. Many tests call defaults().reload() after a
 * change, which drops what the store holds in memory and reads its file again, so the checks cover
 * what a restart would see. LoginConfig can be reached only through Instance(), as the
 * static_asserts require, and TearDown empties its static revoke hook after each test.
 */
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <type_traits>

namespace {

using foundation::UserDefaults;

// The record cannot be made, copied or moved from outside, so every caller shares the one object
// that Instance() returns.
static_assert(!std::is_default_constructible_v<LoginConfig>, "only Instance() makes the sign-in record");
static_assert(!std::is_copy_constructible_v<LoginConfig> && !std::is_move_constructible_v<LoginConfig>);

// A complete sign-in reply keyed by the server's names; unknownKey has no store key of its own and
// is sent along with every save of this reply.
Record fullReply()
{
    return {
        { "userName", "Li Lei" },
        { "passWord", "s3cret-pass" },
        { "userId", "1234" },
        { "userAccount", "13800138000" },
        { "sex", "1" },
        { "propertyId", "P9" },
        { "propertyName", "Garden Court" },
        { "area", "Block 3" },
        { "ownerPhone", "02088887777" },
        { "ownerCall", "13900139000" },
        { "filePath", "upload/avatar.png" },
        { "openfireAccount", "chat1234" },
        { "currentIntegral", "320" },
        { "membersLevel", "2" },
        { "unknownKey", "ignored" },
    };
}

class LoginConfigTest : public ::testing::Test {
protected:
    // The revoke hook is static, and one test sets it to a lambda that captures its locals by
    // reference; clearing it here keeps a later logout from calling into a test that has already
    // finished.
    void TearDown() override { LoginConfig::setRevokeAuthorization({}); }

    static UserDefaults& defaults() { return UserDefaults::standard(); }
    static LoginConfig& login() { return LoginConfig::Instance(); }

    testsupport::TestHome m_home;
};

TEST_F(LoginConfigTest, InstanceIsOneObject) { EXPECT_EQ(&LoginConfig::Instance(), &LoginConfig::Instance()); }

TEST_F(LoginConfigTest, BeforeAnySignInEverythingReadsSignedOut)
{
    EXPECT_FALSE(login().userLogged());
    EXPECT_EQ(login().userID(), "");
    EXPECT_EQ(login().userName(), "");
    EXPECT_EQ(login().userAccount(), "");
    EXPECT_EQ(login().loginType(), 0);
    // userIcon and the UserModel fields are optionals: when signed out, each holds no value rather
    // than an empty text.
    EXPECT_FALSE(login().userIcon());
    EXPECT_FALSE(login().getNetStatus());

    auto user = login().getUserInfo();
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->isLogin());
    EXPECT_EQ(user->loginType(), 0);
    // Each field is taken by address, so one loop can check that all fifteen optionals hold
    // nothing.
    for (auto* field :
        { &user->userName(), &user->propertyName(), &user->propertyId(), &user->userAccount(), &user->userId(),
            &user->passWord(), &user->openfireAccount(), &user->sex(), &user->area(), &user->ownerPhone(),
            &user->membersLevel(), &user->currentIntegral(), &user->filePath(), &user->ownerCall(), &user->userIcon() })
        EXPECT_FALSE(*field);
}

TEST_F(LoginConfigTest, StoredEmptyTextsReadLikeMissingOnes)
{
    // Empty strings are written straight under the keys the getters read, with no sign-in; the
    // getters return "" exactly as they do when no value is stored.
    defaults().setString("User_UserId_Key", "");
    defaults().setString("User_Name_Key", "");
    defaults().setString("User_UserAccount_Key", "");
    EXPECT_EQ(login().userID(), "");
    EXPECT_EQ(login().userName(), "");
    EXPECT_EQ(login().userAccount(), "");
}

TEST_F(LoginConfigTest, SignInIsReadBackAfterARestart)
{
    // The login type 2 is passed beside the reply and must come back from both loginType() and the
    // model.
    login().saveUserInfo(fullReply(), 2);
    // This drops the in-memory values and rereads the file, so every check below is what a restart
    // would find.
    defaults().reload();

    EXPECT_TRUE(login().userLogged());
    EXPECT_EQ(login().userID(), "1234");
    EXPECT_EQ(login().userName(), "Li Lei");
    EXPECT_EQ(login().userAccount(), "13800138000");
    EXPECT_EQ(login().loginType(), 2);
    EXPECT_EQ(login().userIcon(), "upload/avatar.png");
    // The reply's ownerPhone comes back from getOwnerPhone, and its ownerCall from getBindPhone.
    EXPECT_EQ(login().getOwnerPhone(), "02088887777");
    EXPECT_EQ(login().getBindPhone(), "13900139000");

    auto user = login().getUserInfo();
    EXPECT_TRUE(user->isLogin());
    EXPECT_EQ(user->loginType(), 2);
    EXPECT_EQ(user->userName(), "Li Lei");
    EXPECT_EQ(user->propertyName(), "Garden Court");
    EXPECT_EQ(user->propertyId(), "P9");
    EXPECT_EQ(user->userAccount(), "13800138000");
    EXPECT_EQ(user->userId(), "1234");
    EXPECT_EQ(user->openfireAccount(), "chat1234");
    EXPECT_EQ(user->sex(), "1");
    EXPECT_EQ(user->area(), "Block 3");
    EXPECT_EQ(user->ownerPhone(), "02088887777");
    EXPECT_EQ(user->membersLevel(), "2");
    EXPECT_EQ(user->currentIntegral(), "320");
    EXPECT_EQ(user->ownerCall(), "13900139000");
    // Read back from the store, the avatar is in userIcon and filePath stays empty.
    EXPECT_EQ(user->userIcon(), "upload/avatar.png");
    EXPECT_FALSE(user->filePath());
}

TEST_F(LoginConfigTest, PasswordIsNeverWrittenToTheStore)
{
    // A value left by an older version that did keep it.
    defaults().setString("User_Password_Key", "old-pass");
    // synchronize writes the old value into the file, so the text search below would find it if
    // saveUserInfo left it there.
    defaults().synchronize();

    login().saveUserInfo(fullReply(), 0);

    // The old key is removed outright rather than overwritten, and the reply's password is not
    // taken into the model either.
    EXPECT_FALSE(defaults().object("User_Password_Key"));
    EXPECT_FALSE(login().getUserInfo()->passWord());
    // The whole store file is read as text, so neither password may appear anywhere in it, under
    // any key.
    std::ifstream file(defaults().file());
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str().find("s3cret-pass"), std::string::npos);
    EXPECT_EQ(contents.str().find("old-pass"), std::string::npos);
}

TEST_F(LoginConfigTest, ReplyWithoutAKeyRemovesWhatWasStoredUnderIt)
{
    // Each row pairs a reply key with the store key saveUserInfo writes it under; ownerCall goes
    // to the bind-phone key and filePath to the avatar key.
    const std::pair<const char*, const char*> rows[] = {
        { "userName", "User_Name_Key" },
        { "userId", "User_UserId_Key" },
        { "userAccount", "User_UserAccount_Key" },
        { "sex", "User_Sex_Key" },
        { "propertyId", "User_PropertyId_Key" },
        { "propertyName", "User_PropertyName_Key" },
        { "area", "User_Area_Key" },
        { "ownerPhone", "User_OwnerPhone_Key" },
        { "ownerCall", "User_BindPhone_Key" },
        { "filePath", "User_Avatar_Key" },
        { "openfireAccount", "User_OpenfireAccount_Key" },
        { "currentIntegral", "User_CurrentIntegral_Key" },
        { "membersLevel", "User_MembersLevel_Key" },
    };
    // For each row, a full save first puts a value under the store key; then the same reply
    // without that one key must remove it, both in memory and in the file after reload.
    for (auto [replyKey, storedKey] : rows) {
        SCOPED_TRACE(replyKey);
        login().saveUserInfo(fullReply(), 1);
        ASSERT_TRUE(defaults().string(storedKey));

        auto reply = fullReply();
        reply.erase(replyKey);
        login().saveUserInfo(reply, 1);
        EXPECT_FALSE(defaults().object(storedKey));
        defaults().reload();
        EXPECT_FALSE(defaults().object(storedKey));
    }
}

TEST_F(LoginConfigTest, ClearUserInfoKeepsNetworkStateAndProjectChoice)
{
    // Network status, the chosen project and the authentication status are set before signing in,
    // so the test can tell that clearing the user leaves them in place.
    login().changeNetStatus(2);
    defaults().setString("projectId", "77");
    defaults().setString("projectName", "Lake View");
    defaults().setString("authenStatus", "1");
    // The remember-password flag is set as well, but unlike the values above it is among the keys
    // that clearing removes.
    defaults().setString("User_RemeberPwd_Key", "1");
    login().saveUserInfo(fullReply(), 0);

    login().clearUserInfo();
    defaults().reload();

    EXPECT_FALSE(login().userLogged());
    EXPECT_TRUE(defaults().object("User_Logined")); // written as NO, not removed
    // Every user key, including the password and the login type, must be gone from the reloaded
    // store.
    for (auto* key : { "User_Name_Key", "User_Password_Key", "User_RemeberPwd_Key", "User_UserId_Key",
             "User_UserAccount_Key", "User_Sex_Key", "User_PropertyId_Key", "User_PropertyName_Key",
             "User_OpenfireAccount_Key", "User_LoginType_Key", "User_CurrentIntegral_Key", "User_MembersLevel_Key",
             "User_OwnerPhone_Key", "User_BindPhone_Key", "User_Avatar_Key", "User_Area_Key" })
        EXPECT_FALSE(defaults().object(key)) << key;
    EXPECT_EQ(login().getNetStatus(), 2);
    EXPECT_EQ(defaults().string("projectId"), "77");
    EXPECT_EQ(defaults().string("projectName"), "Lake View");
    EXPECT_EQ(defaults().string("authenStatus"), "1");
}

TEST_F(LoginConfigTest, LogoutRevokesWeChatFirstThenClears)
{
    login().saveUserInfo(fullReply(), 1);
    int revokes = 0;
    bool signedInWhenRevoked = false;
    // The hook counts its calls and records whether the user still reads as signed in at that
    // moment, which shows that the revoke runs before the record is cleared.
    LoginConfig::setRevokeAuthorization([&] {
        ++revokes;
        signedInWhenRevoked = LoginConfig::Instance().userLogged();
    });

    login().userLogout();
    defaults().reload();

    EXPECT_EQ(revokes, 1);
    EXPECT_TRUE(signedInWhenRevoked);
    EXPECT_FALSE(login().userLogged());
    EXPECT_EQ(login().userID(), "");
}

TEST_F(LoginConfigTest, LogoutForgetsTheHouseSummaryAndTheLastAddedAddressButKeepsTheProject)
{
    login().saveUserInfo(fullReply(), 2);
    defaults().setString("projectId", "77");
    // clearUserInfo keeps authenStatus (see the test above), yet it must be gone after userLogout,
    // so the logout removes it itself together with the add-address keys.
    defaults().setString("authenStatus", "YES");
    for (auto* key : { "addaddress", "addcontactTel", "addcontactName", "addprojectId", "adduserId" })
        defaults().setString(key, "kept by the resident who leaves");

    login().userLogout();
    defaults().reload();

    for (auto* key : { "authenStatus", "addaddress", "addcontactTel", "addcontactName", "addprojectId", "adduserId" })
        EXPECT_FALSE(defaults().object(key)) << key;
    EXPECT_EQ(defaults().string("projectId"), "77");
}

TEST_F(LoginConfigTest, NewSignInAfterLogoutCarriesOnlyTheNewReply)
{
    login().saveUserInfo(fullReply(), 1);
    login().userLogout();

    // The second reply carries only two keys, and every other field must read empty, so nothing
    // from the first sign-in survives the logout.
    login().saveUserInfo({ { "userId", "5678" }, { "userAccount", "13700137000" } }, 0);

    auto user = login().getUserInfo();
    EXPECT_TRUE(user->isLogin());
    EXPECT_EQ(user->loginType(), 0);
    EXPECT_EQ(user->userId(), "5678");
    EXPECT_EQ(user->userAccount(), "13700137000");
    EXPECT_FALSE(user->userName());
    EXPECT_FALSE(user->ownerCall());
    EXPECT_FALSE(user->userIcon());
    EXPECT_FALSE(user->membersLevel());
}

TEST_F(LoginConfigTest, SaveUserBaseStoresTheProfileFieldsOnly)
{
    login().saveUserInfo(fullReply(), 2);
    auto user = login().getUserInfo();
    // The model is changed only in memory: six profile fields, one of them set to nothing, plus
    // the user id.
    user->setUserName("Han Meimei");
    user->setSex("0");
    user->setArea(std::nullopt);
    user->setOwnerPhone("02011112222");
    user->setPropertyId("P10");
    user->setPropertyName("River Side");
    user->setUserId("9999"); // not a profile field

    // The profile fields are written from the model: area set to nothing reads back as nothing,
    // and the user id stays the stored 1234 because it is not among those fields.
    login().saveUserBase(*user);

    auto stored = login().getUserInfo();
    EXPECT_EQ(stored->userName(), "Han Meimei");
    EXPECT_EQ(stored->sex(), "0");
    EXPECT_FALSE(stored->area());
    EXPECT_EQ(stored->ownerPhone(), "02011112222");
    EXPECT_EQ(stored->propertyId(), "P10");
    EXPECT_EQ(stored->propertyName(), "River Side");
    EXPECT_EQ(stored->userId(), "1234");
}

TEST_F(LoginConfigTest, BindPhoneAndAvatarChangeOnlyTheStore)
{
    login().saveUserInfo(fullReply(), 1);
    // Both setters write to the store; getUserInfo then reads the new bind phone back as the
    // model's ownerCall.
    login().saveBindPhone("13600136000");
    login().setUserIcon("upload/new.png");
    EXPECT_EQ(login().getBindPhone(), "13600136000");
    EXPECT_EQ(login().userIcon(), "upload/new.png");
    EXPECT_EQ(login().getUserInfo()->ownerCall(), "13600136000");
}

}
