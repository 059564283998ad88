#pragma once

#include "app/DBFailure.h"
#include "app/DBRow.h"
#include "app/SqliteLibrary.h"
#include "platform/foundation/Log.h"

#include <cstdint>
#include <optional>
#include <string>

// A cached statement of the local database for one use: values are bound in order, and it is reset when
// the use ends. A failed bind or step marks it failed, and every later call then does nothing; a failed step
// is written to the failure given, if any, unless that already holds one.
class DBStatement {
public:
    DBStatement(const SqliteLibrary& sqlite, sqlite3_stmt* statement, DBFailure* failure = nullptr)
        : m_sqlite(sqlite)
        , m_statement(statement)
        , m_failure(failure)
        , m_ok(statement != nullptr)
    {
    }
    ~DBStatement()
    {
        if (m_statement) {
            m_sqlite.reset(m_statement);
            m_sqlite.clear_bindings(m_statement);
        }
    }
    DBStatement(const DBStatement&) = delete;
    DBStatement& operator=(const DBStatement&) = delete;

    DBStatement& bind(const std::optional<std::string>& text)
    {
        if (!m_ok)
            return *this;
        int rc = text
            ? m_sqlite.bind_text(m_statement, ++m_index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT)
            : m_sqlite.bind_null(m_statement, ++m_index);
        m_ok = rc == SQLITE_OK;
        return *this;
    }
    DBStatement& bind(const char* text) { return bind(std::optional<std::string>(text)); }
    DBStatement& bind(int64_t number)
    {
        if (m_ok)
            m_ok = m_sqlite.bind_int64(m_statement, ++m_index, number) == SQLITE_OK;
        return *this;
    }

    // True while a row is there; a failed step ends the rows and marks the statement failed.
    bool next()
    {
        if (!m_ok)
            return false;
        int rc = m_sqlite.step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            auto* db = m_sqlite.db_handle(m_statement);
            foundation::Log::warning(std::string("local database: ") + m_sqlite.errmsg(db));
            // The first failure is the cause; a rollback after it may fail in turn.
            if (m_failure && m_failure->code == 0)
                *m_failure = { m_sqlite.extended_errcode(db), m_sqlite.system_errno(db) };
            m_ok = false;
        }
        return false;
    }
    // Runs the statement to its end; true when it succeeded.
    bool run()
    {
        while (next()) { }
        return m_ok;
    }

    int integer(int column) const { return m_sqlite.column_int(m_statement, column); }
    std::optional<std::string> text(int column) const
    {
        if (m_sqlite.column_type(m_statement, column) == SQLITE_NULL)
            return std::nullopt;
        auto* bytes = reinterpret_cast<const char*>(m_sqlite.column_text(m_statement, column));
        return std::string(bytes ? bytes : "", static_cast<size_t>(m_sqlite.column_bytes(m_statement, column)));
    }
    DBRow row() const
    {
        DBRow row;
        for (int i = 0, n = m_sqlite.column_count(m_statement); i < n; ++i)
            row.columns.emplace(m_sqlite.column_name(m_statement, i), text(i));
        return row;
    }

private:
    const SqliteLibrary& m_sqlite;
    sqlite3_stmt* m_statement { nullptr };
    DBFailure* m_failure { nullptr };
    int m_index { 0 };
    bool m_ok { false };
};
