/*
 * Reads a notice from an element's children, leaving a field absent when its child is missing.
 * Trims the title's type prefix by counting UTF-8 characters, not bytes.
 */
#include "home/butler/MessageModel.h"

namespace {

// The text after the first `count` characters of UTF-8 text; empty when it has no more than that.
std::string dropCharacters(const std::string& text, size_t count)
{
    size_t index { 0 };
    size_t characters { 0 };
    while (index < text.size() && characters < count) {
        auto lead = static_cast<unsigned char>(text[index]);
        // The sequence length comes from the lead byte: a lead byte of 0xE4 gives 3. A stray
        // continuation byte counts as one character.
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        index += length;
        ++characters;
    }
    // Empty when the title is not longer than its prefix. A four-character title with prefix 4
    // ends exactly at its size, and the last sequence may also run past the end.
    if (characters < count || index >= text.size())
        return {};
    return text.substr(index);
}

}

std::string MessageModel::cutTitle() const
{
    // An absent type is not "图文消息", so it takes the four-character prefix.
    size_t prefix = msgTypeString == "图文消息" ? 6 : 4;
    return dropCharacters(titlelString.value_or(std::string()), prefix);
}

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
