/*
 * Keeps community messages in one table shared by every account. Each public method takes the
 * lock, opens the file when needed, and gives an empty answer when the table is not there yet.
 * runWithArguments and selectMessages are the shared helpers: each prepares the cached statement
 * and binds the strings in order, then either runs it or turns each row into a message through
 * convertResultRow. Within this file, only updateCommunityMessage changes the schema, by creating
 * the table or adding the later columns before it writes.
 */
#include "app/DBOperation.h"

#include "app/DBStatement.h"
#include "app/DBTransaction.h"

namespace {

// Columns that the first versions of the table lacked.
const std::vector<const char*> kLaterMessageColumns { "userId", "messageType" };

}

bool DBOperation::runWithArguments(const char* sql, const std::vector<std::string>& arguments)
{
    DBStatement statement(prepare(sql));
    for (const auto& argument : arguments)
        statement.bind(argument);
    return statement.run();
}

CommunityMessage::List DBOperation::selectMessages(const char* sql, const std::vector<std::string>& arguments)
{
    CommunityMessage::List messages;
    DBStatement query(prepare(sql));
    for (const auto& argument : arguments)
        query.bind(argument);
    while (query.next())
        messages.push_back(CommunityMessage::convertResultRow(query.row()));
    return messages;
}

bool DBOperation::updateCommunityMessage(const CommunityMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return false;
    // The transaction begins before the table is created, so the new table, any added columns and
    // the written row are committed together at the final commit.
    DBTransaction transaction([this](const char* sql) { return execute(sql); });
    if (!transaction.begun())
        return false;
    bool stored = false;
    if (!isTableExist(CommunityMessage::tableName())) {
        stored = execute(CommunityMessage::createSql());
        if (stored) {
            // The recorded table count is raised in the same transaction that made the table, so
            // the count kept in the file matches the tables that are actually committed.
            recordTables();
            stored = runWithArguments(CommunityMessage::insertSql(), message.insertArguments());
        }
    } else {
        addMissingColumns(CommunityMessage::tableName(), kLaterMessageColumns);
        // A message without an id never matches, so it becomes a new row; one whose id is already
        // stored has its rows rewritten instead.
        bool known
            = message.hasDataId() && !selectMessages(CommunityMessage::selectSql(), message.keyArguments()).empty();
        stored = known ? runWithArguments(CommunityMessage::updateSql(), message.updateArguments())
                       : runWithArguments(CommunityMessage::insertSql(), message.insertArguments());
    }
    // Commit is reached only when the write succeeded.
    return stored && transaction.commit();
}

bool DBOperation::deleteCommunityMessage(const CommunityMessage& message)
{
    std::lock_guard lock(m_mutex);
    // The id test comes first, so a message without an id answers false without opening the file.
    if (!message.hasDataId() || !openLocked() || !isTableExist(CommunityMessage::tableName()))
        return false;
    return runWithArguments(CommunityMessage::deleteSql(), message.keyArguments());
}

CommunityMessage::List DBOperation::selectAllCommunityMessage()
{
    // Ordering by the id column returns the messages in the order they were first stored.
    return selectCommunityMessagesWithSql("select * from CommunityMessageTable order by id");
}

CommunityMessage::List DBOperation::selectCommunityMessagesWithSql(
    ConstantSql sql, const std::vector<std::string>& arguments)
{
    std::lock_guard lock(m_mutex);
    if (!openLocked() || !isTableExist(CommunityMessage::tableName()))
        return {};
    return selectMessages(sql.text(), arguments);
}

std::shared_ptr<CommunityMessage> DBOperation::selectCommunityMessage(const CommunityMessage& message)
{
    std::lock_guard lock(m_mutex);
    if (!message.hasDataId() || !openLocked() || !isTableExist(CommunityMessage::tableName()))
        return nullptr;
    auto messages = selectMessages(CommunityMessage::selectSql(), message.keyArguments());
    // Only the first of the id's rows is answered, even if several share it.
    return messages.empty() ? nullptr : messages.front();
}
