#pragma once

#include <filesystem>

namespace foundation {

// The folder of the running program, as the kernel knows it (what it was started as, or the working directory,
// cannot change it); empty when it cannot be known. The program's pictures and the modules it loads sit there.
std::filesystem::path programFolder();

}
