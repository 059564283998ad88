#include "app/FullStorageNotice.h"

#include "app/Common.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <mutex>
#include <optional>

namespace {

std::mutex s_mutex;
// The home of the run in which the resident was told; none while they were not.
std::optional<unsigned> s_toldInHome;

}

void FullStorageNotice::startRun()
{
    std::lock_guard lock(s_mutex);
    s_toldInHome.reset();
}

bool FullStorageNotice::tell()
{
    {
        std::lock_guard lock(s_mutex);
        auto home = foundation::AppHome::generation();
        if (s_toldInHome == home)
            return false;
        s_toldInHome = home;
    }
    foundation::Log::warning("the phone's storage is full: the resident is told");
    // Told on the next turn of the loop: the write that failed may be in the middle of a screen's work, or on the
    // thread that opens the cart.
    foundation::RunLoop::main().post([] { Common::showNoticeAlertView(kTitle, kMessage); });
    return true;
}
