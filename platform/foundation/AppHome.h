#pragma once

#include <filesystem>
#include <string>

namespace foundation {

// The app's home: user defaults, the documents folder (with the local database) and caches.
// $XDG_DATA_HOME/brellisk by default (~/.local/share/brellisk without XDG_DATA_HOME).
namespace AppHome {

std::filesystem::path root();
void setRoot(const std::filesystem::path& root); // creates it with mode 0700
std::filesystem::path documents(); // root/Documents, created on demand
std::filesystem::path caches(); // root/Caches, created on demand
std::filesystem::path preferences(); // root/Preferences, created on demand
// Any other folder the app keeps in its home, by its path there ("Caches/Images", "Album"), checked as the ones above
// are, each folder on the way included, and made when missing.
std::filesystem::path keptFolder(const std::filesystem::path& relative);
// Whether the named folder ("Documents", "Caches", "Caches/Images", "Album"; the settings' store checks its own) was
// found as something else (a file, a pipe, a link) since the home was set, and made anew with the damage kept aside;
// each is answered true once, so that its owner tells what it lost.
bool takeDamagedFolder(const std::string& name);
// Bumped on every setRoot, so services bound to the old home can notice.
unsigned generation();

}

}
