#pragma once

#include <filesystem>

namespace foundation {

// The app's home: user defaults, the documents folder (with the local database) and caches.
// $XDG_DATA_HOME/brellisk by default (~/.local/share/brellisk without XDG_DATA_HOME).
namespace AppHome {

std::filesystem::path root();
void setRoot(const std::filesystem::path& root); // creates it with mode 0700
std::filesystem::path documents(); // root/Documents, created on demand
std::filesystem::path caches(); // root/Caches, created on demand
std::filesystem::path preferences(); // root/Preferences, created on demand
// Bumped on every setRoot, so services bound to the old home can notice.
unsigned generation();

}

}
