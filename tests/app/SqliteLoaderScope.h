#pragma once

#include "app/DBOperation.h"

#include <utility>

// The local database gets SQLite from another source within the scope. The cart is closed on entry, so that its
// next open asks that source, and on leaving, when the usual source is back.
class SqliteLoaderScope {
public:
    explicit SqliteLoaderScope(DBOperation::LibraryLoader loader)
    {
        cart().close();
        cart().setLibraryLoader(std::move(loader));
    }
    ~SqliteLoaderScope()
    {
        cart().waitForBackgroundOpen();
        cart().close();
        cart().setLibraryLoader(nullptr);
    }
    SqliteLoaderScope(const SqliteLoaderScope&) = delete;
    SqliteLoaderScope& operator=(const SqliteLoaderScope&) = delete;

    // As on a system without SQLite: the library never loads, for this reason.
    static constexpr const char* kMissingReason
        = "cannot load libsqlite3: libsqlite3.so.0: cannot open shared object file: No such file or directory";
    static SqliteLoaderScope missing()
    {
        return SqliteLoaderScope([](std::string& error) -> const SqliteLibrary* {
            error = kMissingReason;
            return nullptr;
        });
    }

private:
    static DBOperation& cart() { return DBOperation::Instance(); }
};
