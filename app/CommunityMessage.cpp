/*
 * Maps a community message record to and from rows of its table. The fixed statements are paired
 * with argument lists in the same order as their placeholders, and a result row is read back field
 * by field after the base model's fields. Absent fields are written as empty text.
 */
#include "app/CommunityMessage.h"

#include "app/Common.h"
#include "app/LoginConfig.h"

// An absent id and an empty id both count as having none.
bool CommunityMessage::hasDataId() const { return !Common::vaildString(messageId).empty(); }

const char* CommunityMessage::createSql()
{
    return "CREATE TABLE 'CommunityMessageTable' ('id' INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
           "'messageId' text, 'userId' text, 'messageFrom' text, 'messageTo' text, 'messageType' text, "
           "'content' text, 'readFlag' text)";
}

const char* CommunityMessage::insertSql()
{
    return "insert into CommunityMessageTable (messageId, userId, messageFrom, messageTo, messageType, content, "
           "readFlag) values (?, ?, ?, ?, ?, ?, ?)";
}

std::vector<std::string> CommunityMessage::insertArguments() const
{
    // The values follow insertSql's column list one for one; reordering either one stores fields
    // in the wrong columns.
    return { Common::vaildString(messageId), Common::vaildString(userId), Common::vaildString(messageFrom),
        Common::vaildString(messageTo), Common::vaildString(messageType), Common::vaildString(content),
        Common::vaildString(readFlag) };
}

const char* CommunityMessage::updateSql()
{
    return "update CommunityMessageTable set userId = ?, messageFrom = ?, messageTo = ?, messageType = ?, "
           "content = ?, readFlag = ? where messageId = ?";
}

std::vector<std::string> CommunityMessage::updateArguments() const
{
    // messageId comes last because it fills the where clause's placeholder, after the six set
    // values.
    return { Common::vaildString(userId), Common::vaildString(messageFrom), Common::vaildString(messageTo),
        Common::vaildString(messageType), Common::vaildString(content), Common::vaildString(readFlag),
        Common::vaildString(messageId) };
}

const char* CommunityMessage::selectSql() { return "select * from CommunityMessageTable where messageId = ?"; }

const char* CommunityMessage::deleteSql() { return "delete from CommunityMessageTable where messageId = ?"; }

std::vector<std::string> CommunityMessage::keyArguments() const { return { Common::vaildString(messageId) }; }

std::shared_ptr<CommunityMessage> CommunityMessage::convertResultRow(const DBRow& row)
{
    return BaseModel::fromResultRow<CommunityMessage>(row);
}

void CommunityMessage::initWithResultRow(const DBRow& row)
{
    // The base model reads its own columns first; each field here then takes that column's text
    // from the row.
    BaseModel::initWithResultRow(row);
    messageId = row.text("messageId");
    userId = row.text("userId");
    messageFrom = row.text("messageFrom");
    messageTo = row.text("messageTo");
    messageType = row.text("messageType");
    content = row.text("content");
    readFlag = row.text("readFlag");
}

std::shared_ptr<CommunityMessage> CommunityMessage::initWithXMPPMessage(const std::string& text)
{
    auto message = std::make_shared<CommunityMessage>();
    // The user id is taken from the sign-in record at the moment the record is made, not when it
    // is stored.
    message->userId = LoginConfig::Instance().userID();
    message->content = text;
    message->readFlag = "0";
    return message;
}
