/*
 * Tests that BaseModel fills a UserModel from a reply's key-value record or from a database row.
 * Each known key lands in the accessor of the same name, and keys the model does not know are
 * ignored. A second fill starts over rather than merging, and a null column reads as absent, the
 * same as a column the row lacks.
 */
#include "app/BaseModel.h"
#include "app/UserModel.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseModelTest, UserFromAReplyTakesEachFieldUnderItsOwnName)
{
    // Every key is spelled as its accessor, so a field that comes out wrong points at one key.
    Record reply {
        { "userName", "Li Lei" },
        { "propertyName", "Garden Court" },
        { "propertyId", "P9" },
        { "userAccount", "13800138000" },
        { "userId", "1234" },
        { "passWord", "pw" },
        { "openfireAccount", "chat1234" },
        { "sex", "" },
        { "area", "Block 3" },
        { "ownerPhone", "02088887777" },
        { "membersLevel", "2" },
        { "currentIntegral", "0320" },
        { "filePath", "upload/a.png" },
        { "ownerCall", "13900139000" },
        { "isLogin", "1" },
        { "loginType", "2" },
        { "userIcon", "upload/b.png" },
    };

    auto user = BaseModel::fromDictionary<UserModel>(reply);

    EXPECT_EQ(user->userName(), "Li Lei");
    EXPECT_EQ(user->propertyName(), "Garden Court");
    EXPECT_EQ(user->propertyId(), "P9");
    EXPECT_EQ(user->userAccount(), "13800138000");
    EXPECT_EQ(user->userId(), "1234");
    EXPECT_EQ(user->passWord(), "pw");
    EXPECT_EQ(user->openfireAccount(), "chat1234");
    EXPECT_EQ(user->sex(), ""); // present but empty stays distinct from absent
    EXPECT_EQ(user->area(), "Block 3");
    EXPECT_EQ(user->ownerPhone(), "02088887777");
    EXPECT_EQ(user->membersLevel(), "2");
    EXPECT_EQ(user->currentIntegral(), "0320"); // text as the reply carried it
    EXPECT_EQ(user->filePath(), "upload/a.png");
    EXPECT_EQ(user->ownerCall(), "13900139000");
    // Not filled from a reply, whatever it carries.
    EXPECT_FALSE(user->isLogin());
    // The reply carries "2", yet loginType reads 0, so this field has a numeric default rather
    // than an absent text.
    EXPECT_EQ(user->loginType(), 0);
    EXPECT_FALSE(user->userIcon());
}

TEST(BaseModelTest, ReplyWithNoKnownKeysGivesAnAllAbsentRecord)
{
    // The record holds no key the model knows, yet a model is still made, only with every field
    // absent.
    auto user = BaseModel::fromDictionary<UserModel>({ { "somethingElse", "x" } });
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->userName());
    EXPECT_FALSE(user->userId());
    EXPECT_FALSE(user->ownerCall());
    EXPECT_FALSE(user->filePath());
}

TEST(BaseModelTest, RefillingReplacesEveryField)
{
    UserModel user;
    user.initWithDictionary({ { "userId", "1" }, { "userName", "A" } });
    // The second fill carries no userName, so the "A" from the first fill must not survive it.
    user.initWithDictionary({ { "userId", "2" } });
    EXPECT_EQ(user.userId(), "2");
    EXPECT_FALSE(user.userName());
}

TEST(BaseModelTest, DatabaseRowTellsNullFromMissing)
{
    // A DBRow holds optional column values: std::nullopt stands for a SQL NULL, while "missing" is
    // a column the row lacks altogether.
    DBRow row { { { "name", "x" }, { "nullable", std::nullopt } } };
    EXPECT_EQ(row.text("name"), "x");
    EXPECT_FALSE(row.text("nullable"));
    EXPECT_FALSE(row.text("missing"));
    // Reading a whole row into a model succeeds even when some of its columns are null.
    EXPECT_TRUE(BaseModel::fromResultRow<UserModel>(row));
}

}
