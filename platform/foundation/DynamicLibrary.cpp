/*
 * Opens a shared library with dlopen under the first of its names that loads, and looks symbols up
 * in it. close empties the handle, so later lookups return nullptr.
 */
#include "platform/foundation/DynamicLibrary.h"

#include <dlfcn.h>

namespace foundation {

std::optional<DynamicLibrary> DynamicLibrary::open(
    const std::string& what, std::initializer_list<const char*> names, std::string& error)
{
    for (const char* name : names) {
        if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))
            return DynamicLibrary(what, handle);
    }
    // The message is the loader's error for the last name tried.
    const char* why = ::dlerror();
    error = "cannot load " + what + ": " + (why ? why : "not found");
    return std::nullopt;
}

void* DynamicLibrary::symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

void DynamicLibrary::close()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

}
