#pragma once

#include "app/BaseModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One community chat message of the signed-in user, as the local table "CommunityMessageTable" keeps it.
// The record carries its table's statements and the values that go with them; DBOperation runs them.
//
// Every statement is fixed text and every value is bound, so any text is only ever data. Every value is
// bound as text, a missing field as the empty text. The message id is the record's key: a record without
// one (absent or empty) names no row, so its select and delete have no statement and DBOperation stores it
// as a new row every time; otherwise an empty key would match, overwrite or delete every id-less row.
class CommunityMessage : public BaseModel {
public:
    using List = std::vector<std::shared_ptr<CommunityMessage>>;

    static const char* tableName() { return "CommunityMessageTable"; }
    static const char* dataIdKey() { return "messageId"; }
    const std::optional<std::string>& dataId() const { return messageId; }
    bool hasDataId() const;

    static const char* createSql();
    static const char* insertSql();
    std::vector<std::string> insertArguments() const;
    static const char* updateSql();
    std::vector<std::string> updateArguments() const;
    // The lookup and the removal of this record's rows, by its message id; only for a record that has one.
    static const char* selectSql();
    static const char* deleteSql();
    std::vector<std::string> keyArguments() const;

    static std::shared_ptr<CommunityMessage> convertResultRow(const DBRow&);
    // A record for an incoming chat message with that text: the signed-in user's, unread, with no id,
    // sender, receiver or type.
    static std::shared_ptr<CommunityMessage> initWithXMPPMessage(const std::string& text);
    void initWithResultRow(const DBRow&) override;

    std::optional<std::string> messageId;
    std::optional<std::string> userId; // the user whose message store holds the record
    std::optional<std::string> messageFrom;
    std::optional<std::string> messageTo;
    std::optional<std::string> messageType;
    std::optional<std::string> content;
    std::optional<std::string> readFlag; // "0" unread
};
