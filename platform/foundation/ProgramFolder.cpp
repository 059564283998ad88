/*
 * Reads the /proc/self/exe link to find the program's folder; any error gives an empty path.
 */
#include "platform/foundation/ProgramFolder.h"

namespace foundation {

std::filesystem::path programFolder()
{
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}
