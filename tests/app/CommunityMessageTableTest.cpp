/*
 * Checks how DBOperation keeps CommunityMessage rows in CommunityMessageTable. It covers storing,
 * which rewrites a row with a known messageId and otherwise adds one, as well as single and full
 * reads, deletion, upgrading an older table, quoting, bound statement values, and messages built
 * from incoming chat text. DBOperation is a shared instance. Each test gets its own TestHome and
 * closes the connection in TearDown so no test inherits another's. RawDatabase opens the same file
 * directly, to build an old table beforehand or read the schema and the table list.
 */
#include "app/CommunityMessage.h"
#include "app/ConstantSql.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "tests/app/RawDatabase.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Only the code's own text can become a statement.
static_assert(!std::is_convertible_v<std::string, ConstantSql>);
// Both checks run at compile time. Adding such a conversion breaks the build rather than a test.
static_assert(!std::is_convertible_v<const char*, ConstantSql>);


using Texts = std::vector<std::string>;

// Fills every field, so a read-back can tell a stored value from a default. messageFrom is derived
// from the user, e.g. "u1" gives "from-u1".
CommunityMessage message(std::optional<std::string> id, const std::string& content, const std::string& user = "u1")
{
    CommunityMessage message;
    message.messageId = std::move(id);
    message.userId = user;
    message.messageFrom = "from-" + user;
    message.messageTo = "neighbour";
    message.messageType = "chat";
    message.content = content;
    message.readFlag = "0";
    return message;
}

// "id:content" of every stored message, in stored order; an absent id shows as "-".
Texts stored()
{
    Texts texts;
    for (auto& row : DBOperation::Instance().selectAllCommunityMessage())
        texts.push_back(row->messageId.value_or("-") + ":" + row->content.value_or("-"));
    return texts;
}

// Nobody signs in: the message table is not an account's.
class CommunityMessageTableTest : public ::testing::Test {
protected:
    void TearDown() override { db.close(); }

    testsupport::TestHome home;
    // A reference to the shared instance, not a copy, so TearDown closes the connection the test
    // used.
    DBOperation& db { DBOperation::Instance() };
};

TEST_F(CommunityMessageTableTest, AStoredMessageReadsBackFieldForField)
{
    CommunityMessage sent;
    sent.messageId = "m1";
    sent.userId = "u1";
    sent.messageFrom = "alice";
    sent.messageTo = "bob";
    sent.messageType = "2";
    sent.content = "门口有快递 📦";
    sent.readFlag = "0";
    ASSERT_TRUE(db.updateCommunityMessage(sent));
    // The next select has to open the connection again, so it reads what was written to the file.
    db.close(); // the row is in the file, not only in the connection

    auto found = db.selectCommunityMessage(message("m1", "ignored"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->messageId, "m1");
    EXPECT_EQ(found->userId, "u1");
    EXPECT_EQ(found->messageFrom, "alice");
    EXPECT_EQ(found->messageTo, "bob");
    EXPECT_EQ(found->messageType, "2");
    EXPECT_EQ(found->content, "门口有快递 📦");
    EXPECT_EQ(found->readFlag, "0");
    // dataId gives the messageId.
    EXPECT_EQ(found->dataId(), "m1");
    // An unknown id finds nothing rather than an empty message.
    EXPECT_FALSE(db.selectCommunityMessage(message("m2", "")));

    // Missing fields are stored as empty texts, never as NULL.
    CommunityMessage bare;
    bare.messageId = "bare";
    ASSERT_TRUE(db.updateCommunityMessage(bare));
    found = db.selectCommunityMessage(bare);
    ASSERT_TRUE(found);
    for (auto* field : { &found->userId, &found->messageFrom, &found->messageTo, &found->messageType, &found->content,
             &found->readFlag })
        EXPECT_EQ(*field, "");
}

TEST_F(CommunityMessageTableTest, StoringAKnownIdRewritesItsRowAndANewIdAddsOne)
{
    ASSERT_TRUE(db.updateCommunityMessage(message("m1", "first")));
    ASSERT_TRUE(db.updateCommunityMessage(message("m2", "second")));
    auto read = message("m1", "first, read");
    read.readFlag = "1";
    ASSERT_TRUE(db.updateCommunityMessage(read));
    ASSERT_TRUE(db.updateCommunityMessage(message("m3", "third")));

    // The rewritten row keeps its place.
    EXPECT_EQ(stored(), (Texts { "m1:first, read", "m2:second", "m3:third" }));
    EXPECT_EQ(db.selectCommunityMessage(read)->readFlag, "1");

    EXPECT_TRUE(db.deleteCommunityMessage(message("m2", "")));
    EXPECT_EQ(stored(), (Texts { "m1:first, read", "m3:third" }));
    // Deleting an id with no row still reports success once the table exists. Compare the test
    // before the first store, where it fails.
    EXPECT_TRUE(db.deleteCommunityMessage(message("m2", ""))); // nothing left of it: still no failure
    EXPECT_EQ(stored(), (Texts { "m1:first, read", "m3:third" }));
}

TEST_F(CommunityMessageTableTest, AMessageWithoutAnIdNeverMatchesOtherRows)
{
    // An absent id and an empty id are both treated as having no id.
    const std::optional<std::string> noIds[] = { std::nullopt, std::string() };
    ASSERT_TRUE(db.updateCommunityMessage(message("m1", "keyed")));
    for (auto& id : noIds)
        ASSERT_TRUE(db.updateCommunityMessage(message(id, "loose")));
    for (auto& id : noIds) {
        SCOPED_TRACE(id ? "empty id" : "absent id");
        // Stored as one more row each time, overwriting none of the earlier id-less ones.
        ASSERT_TRUE(db.updateCommunityMessage(message(id, "another")));
        // Names no row: finds nothing and deletes nothing.
        EXPECT_FALSE(db.selectCommunityMessage(message(id, "")));
        // Unlike a missing keyed id, an id-less delete reports failure.
        EXPECT_FALSE(db.deleteCommunityMessage(message(id, "")));
    }
    // Stored id-less rows hold the empty text as their id.
    EXPECT_EQ(stored(), (Texts { "m1:keyed", ":loose", ":loose", ":another", ":another" }));
}

// Reads and deletes neither create the table nor report success before anything has been stored.
TEST_F(CommunityMessageTableTest, BeforeTheFirstStoreNothingIsFoundAndNoTableIsMade)
{
    EXPECT_TRUE(db.selectAllCommunityMessage().empty());
    EXPECT_TRUE(db.selectCommunityMessagesWithSql("select * from CommunityMessageTable").empty());
    EXPECT_FALSE(db.selectCommunityMessage(message("m1", "")));
    EXPECT_FALSE(db.deleteCommunityMessage(message("m1", "")));
    RawDatabase raw;
    EXPECT_TRUE(raw.column("select name from sqlite_master where type='table'").empty());
}

TEST_F(CommunityMessageTableTest, AnOldTableGainsUserAndTypeColumnsAndKeepsItsRows)
{
    {
        // An older table: no "userId" nor "messageType", but a column whose name contains "userId", which
        // a look at the creation text would take for the missing one.
        RawDatabase raw;
        raw.run("CREATE TABLE 'CommunityMessageTable' ('id' INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                "'messageId' text, 'messageFrom' text, 'messageTo' text, 'content' text, 'readFlag' text, "
                "'senderUserId' text)");
        raw.run("insert into CommunityMessageTable (messageId, messageFrom, messageTo, content, readFlag) "
                "values ('old1', 'a', 'b', 'kept', '1'), ('old2', 'a', 'b', 'kept too', '0')");
    }
    // The first store upgrades the old table before it writes.
    ASSERT_TRUE(db.updateCommunityMessage(message("new", "fresh")));

    RawDatabase raw;
    auto columns = raw.column("select name from pragma_table_info('CommunityMessageTable')");
    // The two columns are appended after the old ones, userId first and then messageType.
    EXPECT_EQ(Texts(columns.end() - 2, columns.end()), (Texts { "userId", "messageType" }));
    EXPECT_EQ(stored(), (Texts { "old1:kept", "old2:kept too", "new:fresh" }));
    auto old = db.selectCommunityMessage(message("old1", ""));
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->userId); // NULL in the added column reads as absent
    EXPECT_EQ(old->readFlag, "1");
    // A row written after the upgrade keeps its messageType.
    EXPECT_EQ(db.selectCommunityMessage(message("new", ""))->messageType, "chat");

    // An old row is rewritten through the new columns; a second store adds no column again.
    ASSERT_TRUE(db.updateCommunityMessage(message("old2", "rewritten", "u9")));
    EXPECT_EQ(db.selectCommunityMessage(message("old2", ""))->userId, "u9");
    // The column count is unchanged after this store, so no column was added twice.
    EXPECT_EQ(raw.column("select name from pragma_table_info('CommunityMessageTable')").size(), columns.size());
}

TEST_F(CommunityMessageTableTest, QuotesAndStatementsInValuesStayData)
{
    const std::string ids[] = { "a'b", "' OR '1'='1", "x'; DROP TABLE CommunityMessageTable; --", "\"q\"", "%@" };
    // The user id carries a statement too, so every stored field is tested, not only the key.
    for (auto& id : ids)
        ASSERT_TRUE(db.updateCommunityMessage(message(id, "text of " + id, "'); delete from x; --"))) << id;
    for (auto& id : ids) {
        SCOPED_TRACE(id);
        auto found = db.selectCommunityMessage(message(id, ""));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->messageId, id);
        EXPECT_EQ(found->content, "text of " + id);
        EXPECT_EQ(found->userId, "'); delete from x; --");
    }

    // The id that reads as "every row" removes only its own row.
    EXPECT_TRUE(db.deleteCommunityMessage(message("' OR '1'='1", "")));
    EXPECT_EQ(stored().size(), 4u);
    EXPECT_FALSE(db.selectCommunityMessage(message("' OR '1'='1", "")));
    EXPECT_TRUE(db.selectCommunityMessage(message("a'b", "")));
}

TEST_F(CommunityMessageTableTest, TheCodesOwnStatementsTakeTheirValuesBound)
{
    ASSERT_TRUE(db.updateCommunityMessage(message("m1", "one", "o'neil")));
    ASSERT_TRUE(db.updateCommunityMessage(message("m2", "two", "other")));
    ASSERT_TRUE(db.updateCommunityMessage(message("m3", "three", "o'neil")));

    auto texts = [](const CommunityMessage::List& rows) {
        Texts out;
        for (auto& row : rows)
            out.push_back(row->messageId.value_or("-"));
        return out;
    };
    // "o'neil" is bound to the placeholder, so its quote needs no escaping and matches m1 and m3
    // in descending id order.
    EXPECT_EQ(texts(db.selectCommunityMessagesWithSql(
                  "select * from CommunityMessageTable where userId = ? order by id desc", { "o'neil" })),
        (Texts { "m3", "m1" }));
    // The bound value is compared as plain text, so no row matches.
    EXPECT_TRUE(
        db.selectCommunityMessagesWithSql("select * from CommunityMessageTable where userId = ?", { "o' OR '1'='1" })
            .empty());
    EXPECT_EQ(texts(db.selectCommunityMessagesWithSql("select * from CommunityMessageTable order by id")),
        (Texts { "m1", "m2", "m3" }));
}

TEST_F(CommunityMessageTableTest, IncomingChatMessagesAreTheSignedInUsersUnreadAndEachARowOfItsOwn)
{
    // Incoming messages take their userId from the signed-in user saved here.
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
    for (auto text : { "hello", "hello" })
        ASSERT_TRUE(db.updateCommunityMessage(*CommunityMessage::initWithXMPPMessage(text)));
    auto rows = db.selectAllCommunityMessage();
    ASSERT_EQ(rows.size(), 2u);
    for (auto& row : rows) {
        EXPECT_EQ(row->userId, "1001");
        EXPECT_EQ(row->content, "hello");
        EXPECT_EQ(row->readFlag, "0");
        EXPECT_EQ(row->messageFrom, "");
    }
    // Signs out again so later tests run with no user.
    LoginConfig::Instance().clearUserInfo();
}

}
