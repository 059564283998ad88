/*
 * Runs BEGIN IMMEDIATE through the given statement runner on construction; commit sends COMMIT,
 * and destruction sends ROLLBACK if the transaction was begun and not yet committed.
 */
#pragma once

#include <functional>
#include <utility>

// Statements of the local database that belong together: rolled back unless committed.
class DBTransaction {
public:
    explicit DBTransaction(std::function<bool(const char*)> execute)
        : m_execute(std::move(execute))
        , m_begun(m_execute("BEGIN IMMEDIATE"))
    {
    }
    ~DBTransaction()
    {
        if (m_begun)
            m_execute("ROLLBACK");
    }
    DBTransaction(const DBTransaction&) = delete;
    DBTransaction& operator=(const DBTransaction&) = delete;

    bool begun() const { return m_begun; }
    bool commit()
    {
        // A failed COMMIT returns before clearing m_begun, so the destructor still sends ROLLBACK.
        if (!m_begun || !m_execute("COMMIT"))
            return false;
        m_begun = false;
        return true;
    }

private:
    std::function<bool(const char*)> m_execute;
    bool m_begun { false };
};
