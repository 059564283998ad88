#pragma once

#include "server/StandInServer.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace operatorstub {

// The idempotency keys of the orders a module made. A client that sends an order again after its answer was lost
// names the same key in the "Idempotency-Key" header, beside the operation's own form: a repeat with the same form
// is answered with the order made the first time, as made; a repeat with another form is refused. The form is what
// is compared, never the headers, so the key changes nothing of an order. A request without the header is a new
// submission, as the operation's own protocol has it. Not locked: the module keeps it under its own lock.
class SubmissionKeys {
public:
    static constexpr const char* kHeader = "Idempotency-Key";

    enum class Seen { New, Same, Changed };

    // The request's key, when it names one.
    static std::optional<std::string> keyOf(const RecordedRequest& request)
    {
        auto key = request.header(kHeader);
        if (!key || key->empty())
            return std::nullopt;
        return key;
    }

    // Whether the key made an order before, with this form or another; `made` is what it made (the module's
    // own id of the order).
    Seen seen(const std::string& key, const Fields& form, std::string& made) const
    {
        auto found = m_made.find(key);
        if (found == m_made.end())
            return Seen::New;
        if (found->second.first != form)
            return Seen::Changed;
        made = found->second.second;
        return Seen::Same;
    }

    void record(const std::string& key, const Fields& form, std::string made)
    {
        m_made.emplace(key, std::make_pair(form, std::move(made)));
    }

private:
    std::map<std::string, std::pair<Fields, std::string>> m_made;
};

}
