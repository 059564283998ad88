#include "server/OperatorStore.h"

#include "server/KeptAside.h"
#include "server/StoreLock.h"

#include "filelock/NameLock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string_view>
#include <sys/statvfs.h>
#include <unistd.h>

namespace operatorstub {

namespace {

    constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS answered ("
                                    "seq INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL, "
                                    "seed INTEGER NOT NULL, method TEXT NOT NULL, path TEXT NOT NULL, "
                                    "params TEXT NOT NULL, headers TEXT NOT NULL, content_type TEXT NOT NULL, "
                                    "body BLOB NOT NULL)";

    // Fields are kept packed: a first byte no JSON text starts with, then each name and value as its length (four
    // bytes, least significant first) and its bytes, which reads back at the speed of a copy however large the form.
    // Stores kept before hold them as a JSON list of pairs, which is read too.
    constexpr char kPacked = '\x01';

    std::string encodeFields(const Fields& fields)
    {
        size_t size = 1;
        for (auto& [name, value] : fields)
            size += 8 + name.size() + value.size();
        std::string packed;
        packed.reserve(size);
        packed.push_back(kPacked);
        auto put = [&packed](const std::string& text) {
            auto length = static_cast<uint32_t>(text.size());
            for (int shift = 0; shift < 32; shift += 8)
                packed.push_back(static_cast<char>((length >> shift) & 0xFF));
            packed.append(text);
        };
        for (auto& [name, value] : fields) {
            put(name);
            put(value);
        }
        return packed;
    }

    // Decodes into the fields given, reusing their strings: reading a store entry after entry then takes the memory
    // of the largest one once, rather than asking the system for it again at every entry.
    void decodeFields(std::string_view text, Fields& fields)
    {
        size_t count = 0;
        auto add = [&fields, &count](std::string_view name, std::string_view value) {
            if (count < fields.size()) {
                fields[count].first.assign(name);
                fields[count].second.assign(value);
            } else {
                fields.emplace_back(name, value);
            }
            ++count;
        };
        if (text.starts_with(kPacked)) {
            text.remove_prefix(1);
            auto take = [&text](std::string_view& into) {
                if (text.size() < 4)
                    return false;
                uint32_t length = 0;
                for (int i = 3; i >= 0; --i)
                    length = (length << 8) | static_cast<unsigned char>(text[static_cast<size_t>(i)]);
                text.remove_prefix(4);
                if (text.size() < length)
                    return false;
                into = text.substr(0, length);
                text.remove_prefix(length);
                return true;
            };
            std::string_view name, value;
            // A damaged list keeps the pairs before the damage.
            while (!text.empty() && take(name) && take(value))
                add(name, value);
        } else {
            auto list = nlohmann::json::parse(text, nullptr, false);
            for (auto& pair : list.is_array() ? list : nlohmann::json::array()) {
                if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                    add(pair[0].get_ref<const std::string&>(), pair[1].get_ref<const std::string&>());
            }
        }
        fields.resize(count);
    }

    std::string_view columnBytes(sqlite3_stmt* statement, int column)
    {
        auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                     : std::string_view();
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

    // The files SQLite keeps beside the store, under its name with these endings: its write-ahead log, the log's
    // index and a rollback journal. They belong to the file they stand beside.
    struct Companion {
        std::string ending;
        std::string role;
    };
    const std::vector<Companion> kBeside {
        { "-wal", "write-ahead log" },
        { "-shm", "write-ahead log's index" },
        { "-journal", "rollback journal" },
    };
    const std::vector<std::string> kCompanions = [] {
        std::vector<std::string> endings;
        for (auto& each : kBeside)
            endings.push_back(each.ending);
        return endings;
    }();

    std::filesystem::path folderOf(const std::filesystem::path& file)
    {
        return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    }

    // What the file's header names of its format: the version of SQLite's file format that may write it (byte 18),
    // and the format of its schema (bytes 44 to 47). Zero where the file holds no such header.
    struct FileFormat {
        int writeVersion { 0 };
        uint32_t schemaFormat { 0 };
    };

    FileFormat fileFormatOf(const std::filesystem::path& file)
    {
        static constexpr char kMagic[] = "SQLite format 3";
        std::array<unsigned char, 100> header {};
        std::ifstream in(file, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(header.data()), header.size())
            || !std::equal(kMagic, kMagic + sizeof kMagic, header.begin()))
            return {};
        FileFormat format;
        format.writeVersion = header[18];
        for (size_t i = 44; i < 48; ++i)
            format.schemaFormat = (format.schemaFormat << 8) | header[i];
        return format;
    }

    // The highest schema format SQLite reads, and the highest write version it writes.
    constexpr uint32_t kKnownSchemaFormat { 4 };
    constexpr int kKnownWriteVersion { 2 };

    bool diskOnlyReads(const std::filesystem::path& folder)
    {
        struct statvfs disk { };
        return ::statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
    }

    // The system's reason for a file SQLite could not open or change, where SQLite says none of its own (it
    // falls back to reading alone, and a file that then is not there says "no such file"): a disk that only reads,
    // else missing rights to the file, one beside it or its folder. A folder that is not there keeps its own reason.
    int reasonOutside(const std::filesystem::path& file, int system)
    {
        if (system != 0 && system != ENOENT)
            return system;
        auto folder = folderOf(file);
        if (::access(folder.c_str(), F_OK) != 0)
            return system == 0 ? errno : system;
        if (diskOnlyReads(folder))
            return EROFS;
        return EACCES;
    }

    // Room left free on the store's disk beside a change; the largest request is about ten megabytes.
    constexpr uint64_t kDefaultMargin { 4 * 1024 * 1024 };
    // SQLite's own bound on the pages of a file.
    constexpr int64_t kMostPages { 1073741823 };

}

std::string OperatorStore::packFields(const Fields& fields) { return encodeFields(fields); }

void OperatorStore::readFields(std::string_view kept, Fields& fields) { decodeFields(kept, fields); }

OperatorStore::OperatorStore(sqlite3* db, std::filesystem::path folder)
    : m_db(db)
    , m_folder(std::move(folder))
    , m_margin(kDefaultMargin)
{
}

OperatorStore::~OperatorStore() { sqlite3_close(m_db); }

OperatorStore::Attempt OperatorStore::openChecked(const std::filesystem::path& file, bool made)
{
    Attempt attempt;
    // What stood beside the file before: what this attempt makes and cannot use is taken away again, so that a
    // store that cannot be opened is left exactly as it was.
    std::vector<std::filesystem::path> madeNow;
    std::error_code error;
    std::vector<std::filesystem::path> beside { file };
    for (auto& suffix : kCompanions)
        beside.emplace_back(file.string() + suffix);
    for (auto& each : beside) {
        if ((made && each == file)
            || std::filesystem::symlink_status(each, error).type() == std::filesystem::file_type::not_found)
            madeNow.push_back(each);
    }
    sqlite3* db = nullptr;
    // Why the step failed: damage when SQLite found the content at fault, else the system's reason.
    auto fail = [&](int status, const std::string& what) {
        int primary = status & 0xFF;
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(status);
        // A format SQLite does not know is the file's own content, as junk is.
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB
            || (primary == SQLITE_ERROR && fileFormatOf(file).schemaFormat > kKnownSchemaFormat)) {
            attempt.verdict = Verdict::Damaged;
            attempt.why = what + ": " + message;
        } else {
            int system = db ? sqlite3_system_errno(db) : 0;
            if (primary == SQLITE_FULL || (system == 0 && hasNoRoom(file)))
                system = ENOSPC;
            else if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)
                system = reasonOutside(file, system);
            attempt.verdict = Verdict::Unusable;
            attempt.error = system;
            attempt.why = KeptAside::whyUnusable(file, kCompanions, system) + " (" + message + ")";
        }
    };
    auto damaged = [&](const std::string& why) {
        attempt.verdict = Verdict::Damaged;
        attempt.why = why;
    };
    auto done = [&]() {
        if (attempt.verdict == Verdict::Sound)
            return;
        sqlite3_close_v2(db);
        attempt.db = nullptr;
        // What is set aside or left is what was found, never what the check made. A store the attempt made is taken
        // away whole, with all it made beside it, whatever was written to them; beside a store that was there, only
        // what is still as the attempt made it (empty, or the log's index) is, since a journal written to it may be
        // what the store needs to read whole again.
        bool storeMadeNow = std::find(madeNow.begin(), madeNow.end(), file) != madeNow.end();
        for (auto& each : madeNow) {
            auto size = std::filesystem::file_size(each, error);
            if (!error && (storeMadeNow || size == 0 || each.string().ends_with("-shm")))
                std::filesystem::remove(each, error);
        }
    };

    auto kind = std::filesystem::symlink_status(file, error).type();
    if (kind == std::filesystem::file_type::directory) {
        attempt.verdict = Verdict::Unusable;
        attempt.why = KeptAside::whyUnusable(file, kCompanions, EISDIR);
        return attempt;
    }
    int status = sqlite3_open_v2(
        file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (status != SQLITE_OK) {
        fail(status, "it does not open");
        done();
        return attempt;
    }
    // Until the file is found sound, closing it changes nothing: no checkpoint copies a log into a file that may be
    // damaged, and neither the log nor its index is taken away, so that what is set aside is what was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // SQLite opens a file it may not write for reading alone; the store is written at every change.
    if (sqlite3_db_readonly(db, "main") == 1) {
        attempt.verdict = Verdict::Unusable;
        attempt.why = KeptAside::whyUnusable(file, kCompanions, diskOnlyReads(folderOf(file)) ? EROFS : EACCES)
            + " (it can only be read)";
        done();
        return attempt;
    }
    // Reading the first page reads the header, and a file in write-ahead mode makes its log and index here.
    std::vector<std::string> tables;
    {
        auto list = prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        status = list ? SQLITE_ROW : sqlite3_errcode(db);
        while (list && (status = sqlite3_step(list.get())) == SQLITE_ROW)
            tables.push_back(columnText(list.get(), 0));
        if (status != SQLITE_DONE) {
            fail(status, "it does not read as a database");
            list.reset();
            done();
            return attempt;
        }
    }
    {
        auto check = prepare(db, "PRAGMA quick_check");
        status = check ? sqlite3_step(check.get()) : sqlite3_errcode(db);
        if (status != SQLITE_ROW)
            fail(status, "its check does not run");
        else if (auto result = columnText(check.get(), 0); result != "ok")
            damaged("its check fails: " + result);
        if (attempt.verdict != Verdict::Sound) {
            check.reset();
            done();
            return attempt;
        }
    }
    bool answered = std::find(tables.begin(), tables.end(), "answered") != tables.end();
    if (!answered && !tables.empty()) {
        damaged("it holds no table of answered requests");
        done();
        return attempt;
    }
    // A file without any table is a new store.
    if (!answered && (status = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        fail(status, "its table cannot be made");
        done();
        return attempt;
    }
    {
        auto columns
            = prepare(db, "SELECT seq, at, seed, method, path, params, headers, content_type, body FROM answered");
        if (!columns) {
            status = sqlite3_extended_errcode(db);
            if ((status & 0xFF) == SQLITE_ERROR)
                damaged(std::string("its table of answered requests does not read: ") + sqlite3_errmsg(db));
            else
                fail(status, "its table of answered requests does not read");
            done();
            return attempt;
        }
    }
    // A request is in the write-ahead log once its commit returns, which a killed process cannot undo; the log is
    // synced to the disk at each checkpoint (every thousand pages or so), not at every commit: a power cut can take
    // the last commits with it, never the file. A disk that cannot take the log leaves the file in its rollback
    // journal: a killed process still loses nothing it answered, but with synchronous=NORMAL a power cut at the wrong
    // moment of a commit can leave the file itself damaged, which the next start reads as damage (quick_check above).
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The log is cut back to this once a checkpoint has copied it into the file, however large one request made it.
    sqlite3_exec(db, "PRAGMA journal_size_limit=4194304", nullptr, nullptr, nullptr);
    // What is dropped is overwritten where that costs no more writes: dropping a large body then takes a moment, not
    // the rewriting of every page it held.
    sqlite3_exec(db, "PRAGMA secure_delete=FAST", nullptr, nullptr, nullptr);
    // A store that reads but cannot be changed (its folder or its log another's, its header allowing only reading)
    // would answer every change with a refusal: it is tried with a change that changes nothing, its version set to
    // what it is, written through its log as any request is.
    {
        int version = 0;
        if (auto read = prepare(db, "PRAGMA user_version"); read && sqlite3_step(read.get()) == SQLITE_ROW)
            version = sqlite3_column_int(read.get(), 0);
        auto same = "PRAGMA user_version=" + std::to_string(version);
        status = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (status == SQLITE_OK && (status = sqlite3_exec(db, same.c_str(), nullptr, nullptr, nullptr)) == SQLITE_OK)
            status = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (status != SQLITE_OK) {
            if (auto format = fileFormatOf(file); format.writeVersion > kKnownWriteVersion) {
                attempt.verdict = Verdict::Unusable;
                attempt.why = "its header lets it only be read (file format write version "
                    + std::to_string(format.writeVersion) + ")";
            } else {
                fail(status, "it cannot be changed");
            }
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            done();
            return attempt;
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    persist = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    attempt.db = db;
    return attempt;
}

bool OperatorStore::hasNoRoom(const std::filesystem::path& file)
{
    struct statvfs disk { };
    if (::statvfs(folderOf(file).c_str(), &disk) != 0)
        return false;
    // Less than a few pages: the log's index alone takes eight.
    return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < 64 * 1024;
}

std::optional<std::string> OperatorStore::companionName(const std::filesystem::path& given)
{
    // The file the links lead to is what SQLite would open; the name given is one a later start may take for a log.
    for (const auto& file : { filelock::followLinks(given), given }) {
        const auto name = file.filename().string();
        for (auto& [ending, role] : kBeside) {
            if (!name.ends_with(ending))
                continue;
            const auto storeName = name.substr(0, name.size() - ending.size());
            auto store = file.parent_path() / storeName;
            std::error_code error;
            if (!storeName.empty() && std::filesystem::is_regular_file(store, error))
                return "it is the " + role + " of the store " + store.string()
                    + ", which SQLite keeps beside that store";
            return "its name is the one SQLite gives the " + role + " of a store"
                + (storeName.empty() ? std::string() : " " + store.string())
                + ", and a store started beside it would take this file for its own " + role
                + " and remove it, with every change kept in it";
        }
    }
    return std::nullopt;
}

std::unique_ptr<OperatorStore> OperatorStore::open(
    const std::filesystem::path& given, std::string* problem, StoreLock* lock)
{
    auto say = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return nullptr;
    };
    // Taken for a store, another's log would read as damage and be set aside from under the store it belongs to; a
    // store kept under a log's name would be taken for the log of a store started beside it, and removed.
    if (auto companion = companionName(given))
        return say(*companion + "; nothing is made or changed");
    // The store is its file's name: a link to it is followed, and left as it is.
    const auto file = lock ? lock->file() : filelock::followLinks(given);
    auto attempt = openChecked(file, lock && lock->made());
    std::optional<std::filesystem::path> aside;
    std::string damage;
    if (attempt.verdict == Verdict::Unusable)
        return say(attempt.why + "; it is left as it was");
    if (attempt.verdict == Verdict::Damaged) {
        damage = attempt.why;
        std::string why;
        // The log, its index and a rollback journal left beside the damaged file belong to it, not to the new one.
        aside = KeptAside::setAside(file, kCompanions, why);
        if (!aside)
            return say("it is damaged (" + damage + "), and " + why);
        // The new one is held before SQLite makes it, so that no other operator takes it for its own meanwhile.
        if (lock) {
            lock->takeAgain();
            auto setAsideAs = "it was damaged (" + damage + "); it is set aside as " + aside->string() + ", and ";
            if (lock->state() == StoreLock::State::InUse)
                return say(setAsideAs + "the new one in its place is in use by " + lock->heldBy());
            if (!lock->held()) {
                auto why = lock->error() == 0 ? lock->problem() : KeptAside::whyUnusable(file, {}, lock->error());
                if (lock->state() == StoreLock::State::OtherNames)
                    why = "another name was given to it meanwhile";
                return say(setAsideAs
                    + (lock->error() == ENOSPC ? "there is no room left on its disk for a new one"
                                               : "a new one cannot be made: " + why));
            }
        }
        attempt = openChecked(file, lock && lock->made());
        if (attempt.verdict != Verdict::Sound) {
            auto newOne = attempt.error == ENOSPC ? "there is no room left on its disk for a new one"
                                                  : "a new one cannot be made: " + attempt.why;
            return say("it was damaged (" + damage + "); it is set aside as " + aside->string() + ", and " + newOne);
        }
    }
    auto folder = file.parent_path();
    auto store = std::unique_ptr<OperatorStore>(new OperatorStore(attempt.db, folder.empty() ? "." : folder));
    store->m_keptAside = aside;
    store->m_damage = damage;
    return store;
}

std::vector<OperatorStore::Entry> OperatorStore::entries() const
{
    std::vector<Entry> entries;
    forEach([](const std::string&) { return true; },
        [&entries](Entry& entry, size_t) {
            entries.push_back(std::move(entry));
            return true;
        });
    return entries;
}

bool OperatorStore::forEach(const std::function<bool(const std::string& path)>& wantsBody,
    const std::function<bool(Entry& entry, size_t keptBodyBytes)>& each) const
{
    auto statement = prepare(m_db,
        "SELECT at, seed, method, path, params, headers, content_type, length(body), seq FROM answered ORDER BY seq");
    auto bodyOf = prepare(m_db, "SELECT body FROM answered WHERE seq = ?");
    if (!statement || !bodyOf)
        return false;
    int step;
    // One entry, read again and again, so that its strings keep their room.
    Entry entry;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        auto* s = statement.get();
        entry.atMilliseconds = sqlite3_column_int64(s, 0);
        entry.seed = static_cast<uint64_t>(sqlite3_column_int64(s, 1));
        entry.request.method = columnText(s, 2);
        entry.request.path = columnText(s, 3);
        decodeFields(columnBytes(s, 4), entry.request.params);
        decodeFields(columnBytes(s, 5), entry.request.headers);
        entry.request.contentType = columnText(s, 6);
        auto bodyBytes = static_cast<size_t>(sqlite3_column_int64(s, 7));
        entry.seq = sqlite3_column_int64(s, 8);
        entry.request.body.clear();
        if (bodyBytes > 0 && wantsBody(entry.request.path)) {
            sqlite3_reset(bodyOf.get());
            sqlite3_bind_int64(bodyOf.get(), 1, entry.seq);
            if (sqlite3_step(bodyOf.get()) == SQLITE_ROW) {
                auto* body = static_cast<const char*>(sqlite3_column_blob(bodyOf.get(), 0));
                if (body)
                    entry.request.body.assign(body, static_cast<size_t>(sqlite3_column_bytes(bodyOf.get(), 0)));
            }
            sqlite3_reset(bodyOf.get());
        }
        if (!each(entry, bodyBytes))
            return true;
    }
    return step == SQLITE_DONE;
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
    sqlite3_bind_text64(s, 3, entry.request.method.data(), entry.request.method.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(s, 4, entry.request.path.data(), entry.request.path.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_blob64(s, 5, params.data(), params.size(), SQLITE_STATIC);
    sqlite3_bind_blob64(s, 6, headers.data(), headers.size(), SQLITE_STATIC);
    sqlite3_bind_text64(
        s, 7, entry.request.contentType.data(), entry.request.contentType.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_blob64(s, 8, entry.request.body.data(), entry.request.body.size(), SQLITE_STATIC);
    if (sqlite3_step(s) == SQLITE_DONE)
        return true;
    // A full disk may leave a transaction open: nothing of the request stays.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool OperatorStore::remove(const std::vector<int64_t>& seqs) { return cut(seqs, {}); }

bool OperatorStore::cut(const std::vector<int64_t>& dropped, const std::vector<Trim>& trims)
{
    if (dropped.empty() && trims.empty())
        return true;
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    auto drop = prepare(m_db, "DELETE FROM answered WHERE seq = ?");
    auto trimHeaders = prepare(m_db, "UPDATE answered SET headers = ? WHERE seq = ?");
    auto trimBoth = prepare(m_db, "UPDATE answered SET headers = ?, body = x'' WHERE seq = ?");
    bool done = drop && trimHeaders && trimBoth;
    for (size_t i = 0; done && i < dropped.size(); ++i) {
        sqlite3_reset(drop.get());
        sqlite3_bind_int64(drop.get(), 1, dropped[i]);
        done = sqlite3_step(drop.get()) == SQLITE_DONE;
    }
    for (size_t i = 0; done && i < trims.size(); ++i) {
        auto* s = (trims[i].dropBody ? trimBoth : trimHeaders).get();
        auto headers = encodeFields(trims[i].headers);
        sqlite3_reset(s);
        sqlite3_bind_blob64(s, 1, headers.data(), headers.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, trims[i].seq);
        done = sqlite3_step(s) == SQLITE_DONE;
    }
    drop.reset();
    trimHeaders.reset();
    trimBoth.reset();
    if (sqlite3_exec(m_db, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK || !done) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    compact();
    return true;
}

void OperatorStore::compact()
{
    // The file shrinks to what is kept, and the log back to nothing; a failure here leaves them larger, never wrong.
    sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

bool OperatorStore::hasRoomFor(uint64_t bytes) const
{
    struct statvfs disk { };
    if (::statvfs(m_folder.c_str(), &disk) != 0)
        return true; // unknown: the write itself says whether it fits
    auto free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    // The request goes to the log first and into the file at the next checkpoint: twice its size for a while.
    uint64_t margin = m_margin;
    return free >= margin && (free - margin) / 2 >= bytes;
}

void OperatorStore::limitGrowth(std::optional<int64_t> pages)
{
    int64_t most = kMostPages;
    if (pages) {
        auto count = prepare(m_db, "PRAGMA page_count");
        if (count && sqlite3_step(count.get()) == SQLITE_ROW)
            most = sqlite3_column_int64(count.get(), 0) + *pages;
    }
    auto sql = "PRAGMA max_page_count=" + std::to_string(most);
    sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

}
