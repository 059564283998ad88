#pragma once

#include "app/LoginConfig.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"

#include <filesystem>

// Writes the home of a returning resident for a whole-program run: past the guide, signed in, with a chosen
// project, so the program starts on the tab shell and the home tab asks the operator for its banners,
// notices, sellers and cart.
inline void writeResidentHome(const std::filesystem::path& home)
{
    foundation::AppHome::setRoot(home);
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setString("is_first", "false");
    defaults.setString("projectId", "7");
    defaults.setString("projectName", "阳光花园");
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userName", "Li Lei" } }, 2);
    defaults.synchronize();
}
