/*
 * Records the crash-report client's start; a second start is logged as a warning yet still
 * replaces the id.
 */
#include "platform/kits/CrashReporter.h"

#include "platform/foundation/Log.h"

namespace kits {

CrashReporter& CrashReporter::shared()
{
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::start(const std::string& appId)
{
    if (m_started)
        foundation::Log::warning("CrashReporter: started twice");
    m_started = true;
    m_appId = appId;
    m_calls.push_back({ "start", { appId } });
}

}
