#pragma once

#include "app/Record.h"

#include <optional>
#include <string>

// One estate notice: a "msgPush" element of the notice pages. Each field is the text of the first child of
// its name; a missing child leaves it absent.
class MessageModel {
public:
    MessageModel() = default;
    // From the element's children, as the reply reader gives them.
    explicit MessageModel(const Record& element) { initWithXMLElement(element); }

    void initWithXMLElement(const Record& element);

    // The title without its type prefix: six characters for picture-and-text notices, four for the others,
    // counted in characters; empty when the title is not longer than its prefix.
    std::string cutTitle() const;

    std::optional<std::string> createTimeString;
    std::optional<std::string> msgIdString;
    // "图文消息", "文字" or another kind.
    std::optional<std::string> msgTypeString;
    std::optional<std::string> newsReadString;
    // "物业" or another sender.
    std::optional<std::string> newsTypeString;
    std::optional<std::string> pictureString;
    std::optional<std::string> pushStatusString;
    // Begins with a type prefix.
    std::optional<std::string> titlelString;
    std::optional<std::string> contentString;
    std::optional<std::string> toModuleString;
    std::optional<std::string> toTypeString;
    std::optional<std::string> urlString;
};
