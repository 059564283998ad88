#include "app/SqliteLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

namespace {

bool fill(SqliteLibrary& sqlite, std::string& error)
{
#if defined(BRELLISK_LINKED_LIBRARIES)
    // Sanitizer builds link libsqlite3 at start, as they do libcurl: clang 14's LeakSanitizer crashes at exit
    // while it scans the thread-local storage of a library opened once threads were running.
#    define BRELLISK_SQLITE_LINK(name) sqlite.name = &::sqlite3_##name;
    BRELLISK_SQLITE_FUNCTIONS(BRELLISK_SQLITE_LINK)
#    undef BRELLISK_SQLITE_LINK
    (void)error;
#else
    auto library = foundation::DynamicLibrary::open("libsqlite3", { "libsqlite3.so.0", "libsqlite3.so" }, error);
    if (!library)
        return false;
#    define BRELLISK_SQLITE_BIND(name)                                                                                 \
        if (!library->bind(sqlite.name, "sqlite3_" #name, error))                                                      \
            return false;
    BRELLISK_SQLITE_FUNCTIONS(BRELLISK_SQLITE_BIND)
#    undef BRELLISK_SQLITE_BIND
#endif
    return true;
}

}

const SqliteLibrary* SqliteLibrary::load(std::string& error)
{
    return foundation::loadOnce<SqliteLibrary>(fill, error);
}
