#include "server/OperatorStore.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace operatorstub {

namespace {

    constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS answered ("
                                    "seq INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, "
                                    "seed INTEGER NOT NULL, method TEXT NOT NULL, path TEXT NOT NULL, "
                                    "params TEXT NOT NULL, headers TEXT NOT NULL, content_type TEXT NOT NULL, "
                                    "body BLOB NOT NULL)";

    std::string encodeFields(const Fields& fields)
    {
        auto list = nlohmann::json::array();
        for (auto& [name, value] : fields)
            list.push_back({ name, value });
        return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    Fields decodeFields(const std::string& text)
    {
        Fields fields;
        auto list = nlohmann::json::parse(text, nullptr, false);
        if (!list.is_array())
            return fields;
        for (auto& pair : list) {
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                fields.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
        return fields;
    }

    std::string columnText(sqlite3_stmt* statement, int column)
    {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
    }

    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    Statement prepare(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return nullptr;
        return Statement(statement);
    }

}

OperatorStore::OperatorStore(sqlite3* db)
    : m_db(db)
{
}

OperatorStore::~OperatorStore() { sqlite3_close(m_db); }

sqlite3* OperatorStore::openChecked(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    bool sound = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (sound) {
        auto check = prepare(db, "PRAGMA quick_check");
        sound = check && sqlite3_step(check.get()) == SQLITE_ROW && columnText(check.get(), 0) == "ok";
    }
    if (sound)
        sound = prepare(db, "SELECT seq, at, seed, method, path, params, headers, content_type, body FROM answered")
            != nullptr;
    if (!sound) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::unique_ptr<OperatorStore> OperatorStore::open(const std::filesystem::path& file)
{
    bool replaced = false;
    sqlite3* db = openChecked(file);
    if (!db) {
        std::error_code error;
        auto aside = file;
        aside += ".damaged";
        std::filesystem::rename(file, aside, error);
        if (error)
            return nullptr;
        replaced = true;
        db = openChecked(file);
        if (!db)
            return nullptr;
    }
    auto store = std::unique_ptr<OperatorStore>(new OperatorStore(db));
    store->m_replacedDamagedFile = replaced;
    return store;
}

std::vector<OperatorStore::Entry> OperatorStore::entries() const
{
    std::vector<Entry> entries;
    auto statement = prepare(
        m_db, "SELECT at, seed, method, path, params, headers, content_type, body, seq FROM answered ORDER BY seq");
    if (!statement)
        return entries;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        Entry entry;
        entry.atMilliseconds = sqlite3_column_int64(statement.get(), 0);
        entry.seed = static_cast<uint64_t>(sqlite3_column_int64(statement.get(), 1));
        entry.request.method = columnText(statement.get(), 2);
        entry.request.path = columnText(statement.get(), 3);
        entry.request.params = decodeFields(columnText(statement.get(), 4));
        entry.request.headers = decodeFields(columnText(statement.get(), 5));
        entry.request.contentType = columnText(statement.get(), 6);
        auto* body = static_cast<const char*>(sqlite3_column_blob(statement.get(), 7));
        if (body)
            entry.request.body.assign(body, static_cast<size_t>(sqlite3_column_bytes(statement.get(), 7)));
        entry.seq = sqlite3_column_int64(statement.get(), 8);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool OperatorStore::append(const Entry& entry)
{
    auto statement = prepare(m_db,
        "INSERT INTO answered (at, seed, method, path, params, headers, content_type, body) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!statement)
        return false;
    auto params = encodeFields(entry.request.params);
    auto headers = encodeFields(entry.request.headers);
    auto* s = statement.get();
    sqlite3_bind_int64(s, 1, entry.atMilliseconds);
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(entry.seed));
    sqlite3_bind_text(s, 3, entry.request.method.data(), static_cast<int>(entry.request.method.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 4, entry.request.path.data(), static_cast<int>(entry.request.path.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 5, params.data(), static_cast<int>(params.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 6, headers.data(), static_cast<int>(headers.size()), SQLITE_STATIC);
    sqlite3_bind_text(
        s, 7, entry.request.contentType.data(), static_cast<int>(entry.request.contentType.size()), SQLITE_STATIC);
    sqlite3_bind_blob64(s, 8, entry.request.body.data(), entry.request.body.size(), SQLITE_STATIC);
    return sqlite3_step(s) == SQLITE_DONE;
}

bool OperatorStore::remove(const std::vector<int64_t>& seqs)
{
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    auto statement = prepare(m_db, "DELETE FROM answered WHERE seq = ?");
    bool removed = statement != nullptr;
    for (size_t i = 0; removed && i < seqs.size(); ++i) {
        sqlite3_reset(statement.get());
        sqlite3_bind_int64(statement.get(), 1, seqs[i]);
        removed = sqlite3_step(statement.get()) == SQLITE_DONE;
    }
    statement.reset();
    if (sqlite3_exec(m_db, removed ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK || !removed)
        return false;
    // The file shrinks to what is kept; a failure here leaves it larger, never wrong.
    sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
    return true;
}

}
