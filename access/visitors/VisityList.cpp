/*
 * Turns a reply text into a VisityList, reading each top-level field only when it has the expected
 * type.
 */
#include "access/visitors/VisityList.h"
#include "platform/foundation/JsonText.h"

#include <nlohmann/json.hpp>

VisityList VisityList::parse(const std::string& text)
{
    VisityList list;
    auto json = foundation::parseBoundedJson(text);
    // Any result that is not an object returns the empty list with no code, so isSuccess() is
    // false.
    if (!json.is_object())
        return list;
    auto textOf = [&json](const char* name) {
        auto found = json.find(name);
        // A key holding another type, such as "code": 0, reads the same as a missing one.
        return found != json.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
    };
    list.code = textOf("code");
    list.msg = textOf("msg").value_or("");
    list.subCode = textOf("subCode").value_or("");
    if (auto visitors = json.find("visitors"); visitors != json.end() && visitors->is_array()) {
        for (auto& element : *visitors) {
            if (element.is_object())
                list.visitors.push_back(visitorsModel::fromJson(element));
        }
    }
    return list;
}
