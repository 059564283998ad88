#pragma once

#include "server/RequestContext.h"
#include "server/StandInServer.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace operatorstub {

// The idempotency keys of the orders a module made. A client that sends an order again after its answer was lost
// names the same key in the "Idempotency-Key" header, beside the operation's own form: a repeat with the same form
// is answered with the order made the first time, as made; a repeat with another form is refused. The form is what
// is compared, never the headers, so the key changes nothing of an order. A request without the header is a new
// submission, as the operation's own protocol has it.
//
// A module begins every submission here and switches on what the key saw:
//
//     auto submission = m_keys.begin(request);
//     if (submission.seen() == SubmissionKeys::Seen::Same) return answerFor(submission.made());
//     ...
//     submission.record(id);
//
// Keyed submissions are taken one at a time (the submission holds the keys' lock until it ends), so a repeat never
// races its first. A repeat, answered or refused, changes nothing, and the request context is told so.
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

    // One submission from its key's look-up to the record of what it made.
    class Submission {
    public:
        Submission(Submission&&) = default;
        Submission(const Submission&) = delete;
        Submission& operator=(const Submission&) = delete;

        // New for a request without a key.
        Seen seen() const { return m_seen; }
        // What the key made before (the module's own id of the order), when seen() is Same.
        const std::string& made() const { return m_made; }
        // Keeps what a new keyed submission made; nothing for one without a key.
        void record(std::string made)
        {
            if (m_key && m_seen == Seen::New)
                m_keys->m_made.emplace(*m_key, std::make_pair(m_form, std::move(made)));
        }

    private:
        friend class SubmissionKeys;
        explicit Submission(SubmissionKeys& keys)
            : m_keys(&keys)
            , m_lock(keys.m_mutex, std::defer_lock)
        {
        }

        SubmissionKeys* m_keys;
        std::unique_lock<std::mutex> m_lock;
        std::optional<std::string> m_key;
        Fields m_form;
        Seen m_seen { Seen::New };
        std::string m_made;
    };

    // Looks the request's key up, and holds the keys until the submission ends when it names one.
    Submission begin(const RecordedRequest& request)
    {
        Submission submission(*this);
        submission.m_key = keyOf(request);
        if (!submission.m_key)
            return submission;
        submission.m_lock.lock();
        submission.m_form = request.params;
        if (auto found = m_made.find(*submission.m_key); found != m_made.end()) {
            bool same = found->second.first == request.params;
            submission.m_seen = same ? Seen::Same : Seen::Changed;
            if (same)
                submission.m_made = found->second.second;
            RequestContext::changedNothing();
        }
        return submission;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::pair<Fields, std::string>> m_made;
};

}
