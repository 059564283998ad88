#pragma once

#include <cstdint>

// The app's entry point, the name the app module exports: the launcher looks it up by this name.
#define BRELLISK_APP_ENTRY "brellisk_main"

extern "C" __attribute__((visibility("default"))) int brellisk_main(int argc, char** argv);

// The heap's large pages the launcher asked before it loaded the module, [first, last): the app ends them once
// its start is over. The launcher calls it, when the module has it, before the entry point.
#define BRELLISK_LARGE_PAGES_ENTRY "brellisk_large_pages_asked"

extern "C" __attribute__((visibility("default"))) void brellisk_large_pages_asked(
    std::uintptr_t first, std::uintptr_t last);
