/*
 * Reads a notice record's fields by key into optional strings. A key absent from the record leaves
 * its field as nullopt, while a key present with empty text yields an empty string. Every field is
 * overwritten on each call.
 */
#include "home/MessageModel.h"

void MessageModel::initWithXMLElement(const Record& element)
{
    auto text = [&element](const char* key) -> std::optional<std::string> {
        auto found = element.find(key);
        if (found == element.end())
            return std::nullopt;
        return found->second;
    };
    createTimeString = text("createTime");
    msgIdString = text("msgId");
    msgTypeString = text("msgType");
    newsReadString = text("newsRead");
    newsTypeString = text("newsType");
    pictureString = text("picture");
    pushStatusString = text("pushStatus");
    titlelString = text("titlel");
    contentString = text("content");
    toModuleString = text("toModule");
    toTypeString = text("toType");
    urlString = text("url");
}
