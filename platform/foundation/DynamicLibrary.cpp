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
    const char* why = ::dlerror();
    error = "cannot load " + what + ": " + (why ? why : "not found");
    return std::nullopt;
}

void* DynamicLibrary::symbol(const char* name) const { return ::dlsym(m_handle, name); }

}
