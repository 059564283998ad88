#pragma once

#include "server/StandInServer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace operatorstub {

class StoreLock;

// The demo operator's store in one SQLite file: every request a service module answered, in the order it
// was answered, with the instant and the random seed it was answered with. Started again on the same file,
// the operator replays them on fresh seed data and so comes back to the state it left; the file is written
// through as each request is answered. Tests never open one and always start from the seed data.
//
// The file is kept in write-ahead mode, synced at its checkpoints rather than at every request: a request is in the
// file once append() returns, so that an operator killed at any moment keeps every request it answered (only the
// machine losing its power may lose the last ones).
class OperatorStore {
public:
    struct Entry {
        RecordedRequest request;
        int64_t atMilliseconds { 0 }; // since the epoch
        uint64_t seed { 0 };
        int64_t seq { 0 }; // its place in the store, given by entries()
    };

    // Opens the file (a symbolic link followed to the file it leads to, which is then the store, and the link left as
    // it is), making it (and its table) when missing or empty, and makes sure a change can be kept in it. A
    // file whose own content is damaged (not a database, a format SQLite does not know, its check fails, its table of
    // answered requests missing or unreadable) is set aside under a name of its own (KeptAside) and a new one made,
    // so the demo starts from the seed data. A file that cannot be opened or changed for any other reason (no room
    // left on its disk, no rights to it, its folder or its log, a header that lets it only be read) is left exactly
    // as it was: nothing, with why and what became of the file in `problem`.
    //
    // `lock`, when given, holds the file (made by it when it was missing, and then taken away again when it cannot be
    // used) and names it: the new file made in place of a damaged one is held by it before anything is written to it.
    //
    // A file named as one SQLite keeps beside a store (see companionName()) is no store of its own: it is left as it
    // is, and nothing is made. The caller that takes a lock on the store refuses such a file before it takes the lock,
    // which makes a missing file.
    static std::unique_ptr<OperatorStore> open(
        const std::filesystem::path& file, std::string* problem = nullptr, StoreLock* lock = nullptr);
    // Why the file may not be a store, when its name (as given, or the name its links lead to) is a store's with
    // "-wal", "-shm" or "-journal" after it: the name of the write-ahead log, the log's index or the rollback journal
    // SQLite keeps beside that store. With a file at that store's name, it belongs to that store: opened as a store,
    // it would read as damage and be set aside from under the store that writes to it, whether it is there or not.
    // With none, a store kept under it would be taken for the log of a store started later at that name, and removed.
    static std::optional<std::string> companionName(const std::filesystem::path& file);
    ~OperatorStore();
    OperatorStore(const OperatorStore&) = delete;
    OperatorStore& operator=(const OperatorStore&) = delete;

    std::vector<Entry> entries() const;
    // The entries one at a time, in order, with the body read only where `wantsBody` says so of the entry's path
    // (elsewhere it is left empty, however large the kept one is), so that reading a store takes the memory of one
    // entry. `each` returns false to stop.
    bool forEach(const std::function<bool(const std::string& path)>& wantsBody,
        const std::function<bool(Entry& entry, size_t keptBodyBytes)>& each) const;
    bool append(const Entry& entry);
    // Drops the entries of these places, and gives the room they took back to the file.
    bool remove(const std::vector<int64_t>& seqs);
    // What is kept of one entry once its headers are cut to these, its body dropped when told.
    struct Trim {
        int64_t seq { 0 };
        Fields headers;
        bool dropBody { false };
    };
    // Drops the entries of these places and keeps less of those, in one transaction, then gives the room back to
    // the file.
    bool cut(const std::vector<int64_t>& dropped, const std::vector<Trim>& trims);

    // Whether the disk holding the store has room for a request of about this many bytes, with the margin kept
    // free beside it.
    bool hasRoomFor(uint64_t bytes) const;
    // The room kept free on the store's disk (a few megabytes by default): a change that would leave less is
    // refused before it is made.
    void setMargin(uint64_t bytes) { m_margin = bytes; }
    // Lets the file grow by at most this many pages from its size now, or (nothing) as far as the disk allows: past
    // it, a write fails as on a full disk.
    void limitGrowth(std::optional<int64_t> pages);

    // A request's fields as the store keeps them, and read back from what a store kept (the packed form, or the JSON
    // list of pairs older stores hold) into the fields given, reusing their strings; bytes damaged part way give the
    // fields before the damage.
    static std::string packFields(const Fields& fields);
    static void readFields(std::string_view kept, Fields& fields);

    // Where open() set a damaged file aside, and what was damaged in it.
    const std::optional<std::filesystem::path>& keptAside() const { return m_keptAside; }
    const std::string& damage() const { return m_damage; }

private:
    OperatorStore(sqlite3* db, std::filesystem::path folder);
    enum class Verdict { Sound, Damaged, Unusable };
    struct Attempt {
        Verdict verdict { Verdict::Sound };
        sqlite3* db { nullptr }; // when sound
        std::string why;
        int error { 0 }; // when unusable: the system's reason, where one is known
    };
    // `made`: the file was made empty for this attempt.
    static Attempt openChecked(const std::filesystem::path& file, bool made = false);
    static bool hasNoRoom(const std::filesystem::path& file);
    void compact();

    sqlite3* m_db { nullptr };
    std::filesystem::path m_folder;
    std::atomic<uint64_t> m_margin;
    std::optional<std::filesystem::path> m_keptAside;
    std::string m_damage;
};

}
