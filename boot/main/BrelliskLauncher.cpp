// brellisk: the program a person starts. It links the C library alone, so that "brellisk --version" costs
// little more than a bare process; everything else goes to the app module beside it, which brings the app
// and the ~50 shared libraries it needs. The module is looked for only in this program's own folder, never
// through a path the environment or the working directory could redirect.

#include "boot/main/AppEntry.h"
#include "platform/foundation/HeapHead.h"
#include "platform/foundation/Memory.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#ifndef BRELLISK_VERSION
#    define BRELLISK_VERSION "0.1.0"
#endif
#ifndef BRELLISK_APP_MODULE
#    define BRELLISK_APP_MODULE "brellisk-app.so"
#endif

namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// True when the app's own argument loop would answer --version before anything else: the options before it
// are ones that only set something. Any other option (--help, --open, a bad one) is the app's to judge.
bool versionComesFirst(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (same(argument, "--version"))
            return true;
        if (same(argument, "--headless") || same(argument, "--verbose"))
            continue;
        bool takesValue = same(argument, "--home") || same(argument, "--settings") || same(argument, "--snapshot");
        if (takesValue && i + 1 < argc) {
            ++i;
            continue;
        }
        return false;
    }
    return false;
}

// The app module's path: this program's folder, as the kernel knows it, and the module's name. False when the
// folder cannot be known or the path would not fit.
bool modulePath(char* path, std::size_t size)
{
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash)
        return false;
    *slash = '\0';
    int written = std::snprintf(path, size, "%s/%s", self, BRELLISK_APP_MODULE);
    return written > 0 && static_cast<std::size_t>(written) < size;
}

// Reading the system's font configuration is the longest single step before the first text can be measured
// (~70 files). The module needs the same font library (it finds it by the same name, so one copy serves both),
// and once its configuration is read the app's text set-up takes it as it is: reading it on a thread of its own
// lets it run while the module and its other libraries load. The library is loaded here, before the module,
// since loading is one at a time in a process.
void* readFontConfiguration(void* init)
{
    reinterpret_cast<int (*)()>(init)();
    return nullptr;
}

// What the app's run returned, once it has.
int s_status = 0;
bool s_returned = false;

// Registered before the module is loaded, this runs after every object of the app is destroyed (exit runs the
// last registered first). What exit has left to do then is the shared libraries' own finishing: some forty of
// them free memory the process is about to give back, in code that never ran before (~2 ms of page faults). The
// console output is flushed, and the process ends with the app's status.
void endAfterTheApp()
{
    if (!s_returned)
        return;
    std::fflush(nullptr);
    ::_exit(s_status);
}

bool startReadingFontConfiguration(pthread_t& thread)
{
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    void* init = fontconfig ? ::dlsym(fontconfig, "FcInit") : nullptr;
    return init && ::pthread_create(&thread, nullptr, readFontConfiguration, init) == 0;
}

}

int main(int argc, char** argv)
{
    if (versionComesFirst(argc, argv)) {
        std::fputs("brellisk " BRELLISK_VERSION "\n", stdout);
        return 0;
    }
    char path[PATH_MAX];
    if (!modulePath(path, sizeof path)) {
        std::fprintf(stderr, "brellisk: cannot find the app module %s: the program's own folder is unknown\n",
            BRELLISK_APP_MODULE);
        return 1;
    }
    // One heap for every thread, this one's too: a thread started before the app sets this itself would keep a
    // heap of its own, given memory page by page, and the app's later threads would be handed it in turn.
    mallopt(M_ARENA_MAX, 1);
    // What the module's loading, the libraries' own start and the font configuration allocate lies in the
    // heap's head of large pages, as the app's start does: given memory 4 kB at a time, that first megabyte
    // was some 250 faults. The settings are the app's own (see Memory.h); it ends the large pages.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(foundation::Memory::keptWhileStarting));
    auto [first, last] = foundation::heap_head::askLargePages(
        foundation::Memory::largeHeapBytes, foundation::Memory::ownMappingFrom);
    std::atexit(endAfterTheApp);
    pthread_t fonts;
    bool readingFonts = startReadingFontConfiguration(fonts);
    void* module = ::dlopen(path, RTLD_LAZY | RTLD_LOCAL);
    // The app starts with no thread of the launcher's left.
    if (readingFonts)
        ::pthread_join(fonts, nullptr);
    if (!module) {
        std::fprintf(stderr, "brellisk: cannot load the app module %s: %s\n", path, ::dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<decltype(&brellisk_main)>(::dlsym(module, BRELLISK_APP_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "brellisk: the app module %s has no %s: %s\n", path, BRELLISK_APP_ENTRY, ::dlerror());
        return 1;
    }
    using HandOver = decltype(&brellisk_large_pages_asked);
    if (auto handOver = reinterpret_cast<HandOver>(::dlsym(module, BRELLISK_LARGE_PAGES_ENTRY)))
        handOver(first, last);
    // The module stays loaded: its objects are destroyed at exit, as a linked program's are.
    s_status = entry(argc, argv);
    s_returned = true;
    return s_status;
}
