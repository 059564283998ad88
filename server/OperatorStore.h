#pragma once

#include "server/StandInServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace operatorstub {

// The demo operator's store in one SQLite file: every request a service module answered, in the order it
// was answered, with the instant and the random seed it was answered with. Started again on the same file,
// the operator replays them on fresh seed data and so comes back to the state it left; the file is written
// through as each request is answered. Tests never open one and always start from the seed data.
class OperatorStore {
public:
    struct Entry {
        RecordedRequest request;
        int64_t atMilliseconds { 0 }; // since the epoch
        uint64_t seed { 0 };
        int64_t seq { 0 }; // its place in the store, given by entries()
    };

    // Opens the file, making it (and its table) when missing. A file that does not read as a store is kept
    // aside under "<name>.damaged" and a fresh one made, so the demo starts from the seed data.
    static std::unique_ptr<OperatorStore> open(const std::filesystem::path& file);
    ~OperatorStore();
    OperatorStore(const OperatorStore&) = delete;
    OperatorStore& operator=(const OperatorStore&) = delete;

    std::vector<Entry> entries() const;
    bool append(const Entry& entry);
    // Drops the entries of these places, and gives the room they took back to the file.
    bool remove(const std::vector<int64_t>& seqs);

    // Whether open() had to put a damaged file aside.
    bool replacedDamagedFile() const { return m_replacedDamagedFile; }

private:
    explicit OperatorStore(sqlite3* db);
    static sqlite3* openChecked(const std::filesystem::path& file);

    sqlite3* m_db { nullptr };
    bool m_replacedDamagedFile { false };
};

}
