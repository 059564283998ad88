/*
 * Gives each benchmark launch its own app home: the constructor makes a unique folder under the
 * temp directory and points AppHome at it, and for a returning resident also stores the defaults
 * and a signed-in user; the destructor closes the database, resets the main run loop and deletes
 * the folder, so copies are deleted.
 */
#pragma once

#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh home per launch: a first launch (the guide) or a returning resident (the tab shell).
class LaunchHome {
public:
    explicit LaunchHome(bool returning)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brellisk-bench-XXXXXX").string();
        // mkdtemp fills the six X's in place in the string's buffer; without a folder there is no
        // home to run in, so the process aborts.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        foundation::AppHome::setRoot(m_path);
        // A first launch leaves the defaults empty, which brings up the guide.
        if (!returning)
            return;
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setString("is_first", "false");
        defaults.setString("projectId", "7");
        LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userName", "Li Lei" } }, 2);
    }
    ~LaunchHome()
    {
        // The database is closed before its folder is removed.
        DBOperation::Instance().close();
        foundation::RunLoop::main().reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    LaunchHome(const LaunchHome&) = delete;
    LaunchHome& operator=(const LaunchHome&) = delete;

private:
    std::filesystem::path m_path;
};
