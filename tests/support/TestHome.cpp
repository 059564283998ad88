/*
 * Gives each test its own temporary home folder, and resets the clock, the main run loop and the
 * shared settings both when the test starts and when it ends.
 */
#include "tests/support/TestHome.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {

TestHome::TestHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-test-XXXXXX").string();
    // mkdtemp rewrites the trailing X characters in place, which is why the buffer must be
    // writable; the path is kept only after the call succeeds.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary home");
    m_path = pattern;
    foundation::AppHome::setRoot(m_path);
    foundation::Clock::useSystemClock();
    foundation::RunLoop::main().reset();
    foundation::Settings::shared().clear();
}

TestHome::~TestHome()
{
    foundation::RunLoop::main().reset();
    foundation::Clock::useSystemClock();
    foundation::Settings::shared().clear();
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}
