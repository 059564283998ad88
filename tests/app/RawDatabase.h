/*
 * Gives a test its own sqlite connection to the app's database file, opened on construction and
 * closed on destruction, and not copyable. Helpers run a statement or collect the first column of
 * a query's rows, and on top of that list tables or a table's column names.
 */
#pragma once

#include "app/DBOperation.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <string>
#include <vector>

// A second connection to the local database file, to look at it and shape it as another version of the app
// would have left it.
class RawDatabase {
public:
    RawDatabase() { sqlite3_open(DBOperation::databasePath().c_str(), &m_db); }
    ~RawDatabase() { sqlite3_close(m_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void run(const std::string& sql)
    {
        char* error = nullptr;
        // ASSERT_EQ in a void function returns from it on failure, printing sqlite's message when
        // one was set.
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        // A failed prepare leaves statement null, so the loop is skipped and an empty list comes
        // back.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // A NULL value is kept as "<null>" so rows keep their positions in the list.
            values.push_back(text ? text : "<null>");
        }
        sqlite3_finalize(statement);
        return values;
    }

    std::vector<std::string> tables()
    {
        return column("select name from sqlite_master where type='table' order by name");
    }
    std::vector<std::string> columns(const std::string& table)
    {
        // The table name is pasted inside quotes in the query, so it must not itself contain a
        // quote.
        return column("select name from pragma_table_info('" + table + "')");
    }

private:
    sqlite3* m_db { nullptr };
};
