#pragma once

#include "platform/kits/RecordedCall.h"

#include <string>
#include <vector>

namespace kits {

// The crash-report client library: the app starts it once with its application id.
class CrashReporter {
public:
    static CrashReporter& shared();

    void start(const std::string& appId);

    bool isStarted() const { return m_started; }
    const std::string& appId() const { return m_appId; }
    const std::vector<RecordedCall>& calls() const { return m_calls; }

    void reset() { *this = CrashReporter(); }

private:
    CrashReporter() = default;

    bool m_started { false };
    std::string m_appId;
    std::vector<RecordedCall> m_calls;
};

}
