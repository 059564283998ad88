#pragma once

#include <sqlite3.h>
#include <string>

// The SQLite functions the local database calls, each spelt without its "sqlite3_" prefix.
// clang-format off
#define BRELLISK_SQLITE_FUNCTIONS(X)                                                                            \
    X(open_v2) X(close) X(db_readonly) X(db_handle) X(busy_timeout) X(errmsg) X(extended_errcode)               \
    X(system_errno) X(prepare_v2) X(prepare_v3)                                                                \
    X(step) X(reset) X(finalize) X(clear_bindings) X(bind_text) X(bind_null) X(bind_int64) X(column_count)     \
    X(column_name) X(column_type) X(column_int) X(column_text) X(column_bytes)
// clang-format on

// libsqlite3, loaded by the first open of the local database: at start-up on the thread that checks the cart
// file, so the main thread never maps it, and a run that opens no database (--version, --help) not at all.
// Once loaded it stays loaded.
class SqliteLibrary {
public:
    // The loaded library, or nullptr with error saying why it cannot be loaded. Safe from any thread.
    static const SqliteLibrary* load(std::string& error);

#define BRELLISK_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name { nullptr };
    BRELLISK_SQLITE_FUNCTIONS(BRELLISK_SQLITE_MEMBER)
#undef BRELLISK_SQLITE_MEMBER
};
