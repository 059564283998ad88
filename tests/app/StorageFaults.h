/*
 * Puts a fault-injecting SQLite VFS in front of the default one for as long as a StorageFaults
 * object lives. The first constructor builds the wrapping VFS into a function-local static State.
 * Each constructor records the database path and fault and makes the wrapper the default. The
 * destructor clears the fault and makes the saved VFS the default again. Each file opened through
 * the wrapper is a File header followed by the inner VFS's own file, and every I/O call reaches
 * the inner file through File::usual. Besides open, only writes, truncates and shared-memory
 * mapping look at the shared fault.
 */
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

// Storage under one database file that fails as a phone's does, for SQLite connections opened within the scope: a
// full disk, where nothing grows (a write past a file's end fails with SQLITE_FULL, the WAL journal's shared memory
// cannot be sized, and the system's error is ENOSPC), or a file that cannot be written (it opens for reading only,
// as SQLite's own file system does when the file refuses writing). Files other than the database and its journals
// behave as ever. The faults live in a file system over SQLite's usual one, the default one within the scope;
// connections opened meanwhile keep it, and behave as ever once the scope has ended.
class StorageFaults {
public:
    // None passes every call to the inner VFS. DiskFull acts on each write, truncate and shm map
    // of a matching file. ReadOnlyFile acts only when a matching main database is opened.
    enum class Fault { None, DiskFull, ReadOnlyFile };

    StorageFaults(const std::filesystem::path& database, Fault fault)
    {
        auto& shim = state();
        // Only the first instance builds the wrapper; later instances reuse the same static vfs
        // and methods tables.
        if (!shim.usual) {
            shim.usual = sqlite3_vfs_find(nullptr);
            shim.vfs = *shim.usual;
            shim.vfs.iVersion = 2;
            // Every file SQLite allocates for this VFS gets room for the File header and, just
            // after it, the inner VFS's file; File::usual relies on that layout.
            shim.vfs.szOsFile = static_cast<int>(sizeof(File)) + shim.usual->szOsFile;
            shim.vfs.zName = "brellisk-storage-faults";
            shim.vfs.pNext = nullptr;
            shim.vfs.xOpen = open;
            // Capture-free lambdas convert to the plain function pointers the struct holds, so
            // each one reaches the saved VFS through state() rather than through its vfs argument,
            // which is the wrapper.
            shim.vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
                return state().usual->xDelete(state().usual, name, sync);
            };
            shim.vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
                return state().usual->xAccess(state().usual, name, flags, out);
            };
            shim.vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
                return state().usual->xFullPathname(state().usual, name, size, out);
            };
            shim.vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return state().usual->xDlOpen(state().usual, name); };
            shim.vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { state().usual->xDlError(state().usual, size, out); };
            shim.vfs.xDlSym = [](sqlite3_vfs*, void* library, const char* name) {
                return state().usual->xDlSym(state().usual, library, name);
            };
            shim.vfs.xDlClose = [](sqlite3_vfs*, void* library) { state().usual->xDlClose(state().usual, library); };
            shim.vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
                return state().usual->xRandomness(state().usual, size, out);
            };
            shim.vfs.xSleep = [](sqlite3_vfs*, int micros) { return state().usual->xSleep(state().usual, micros); };
            shim.vfs.xCurrentTime = [](sqlite3_vfs*, double* now) { return state().usual->xCurrentTime(state().usual, now); };
            shim.vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
                // An error the wrapper made is reported once: exchange clears it, so the next call
                // falls back to the inner VFS's own last error.
                if (int error = std::exchange(state().lastError, 0))
                    return error;
                return state().usual->xGetLastError(state().usual, size, out);
            };
            shim.vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) {
                return state().usual->xCurrentTimeInt64(state().usual, now);
            };
            shim.vfs.xSetSystemCall = nullptr;
            shim.vfs.xGetSystemCall = nullptr;
            shim.vfs.xNextSystemCall = nullptr;
            fillMethods(shim.methods);
        }
        // SQLite opens the file under its full path, links resolved.
        shim.database = (std::filesystem::weakly_canonical(database.parent_path()) / database.filename()).string();
        shim.fault = fault;
        // makeDefault 1 sends connections opened without a VFS name to the wrapper; a later
        // instance registers the same object again, which only makes it default once more.
        sqlite3_vfs_register(&shim.vfs, 1);
    }
    ~StorageFaults()
    {
        auto& shim = state();
        shim.fault = Fault::None;
        // Only the default changes; the wrapper stays registered in the static State for
        // connections that still use it.
        sqlite3_vfs_register(shim.usual, 1);
    }
    StorageFaults(const StorageFaults&) = delete;
    StorageFaults& operator=(const StorageFaults&) = delete;

    // DiskFull takes effect even on files already open, since full() reads the fault on every
    // call; ReadOnlyFile is looked at only in open.
    void setFault(Fault fault) { state().fault = fault; }

private:
    // base must stay the first member, because of() reinterprets the sqlite3_file pointer SQLite
    // passes in as the File it begins.
    struct File {
        sqlite3_file base;
        bool faulty;
        sqlite3_file* usual() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    struct State {
        sqlite3_vfs* usual { nullptr };
        sqlite3_vfs vfs {};
        sqlite3_io_methods methods {};
        std::string database;
        Fault fault { Fault::None };
        int lastError { 0 };
    };
    static State& state()
    {
        static State shim;
        return shim;
    }

    static File& of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
    static bool full(sqlite3_file* file) { return of(file).faulty && state().fault == Fault::DiskFull; }
    static int fail(int code)
    {
        state().lastError = ENOSPC;
        return code;
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto& shim = state();
        auto& wrapper = of(file);
        // Cleared before the inner open, so a failed open leaves no methods and SQLite does not
        // call xClose on this file.
        wrapper.base.pMethods = nullptr;
        // A prefix match, so journal, WAL and shm files whose names extend the database path are
        // faulty too: with /data/app.db, /data/app.db-wal matches. A file opened with no name does
        // not match.
        wrapper.faulty = name && std::string_view(name).starts_with(shim.database);
        // Only an existing main database is reopened read-only, since a read-only open cannot
        // create the file.
        bool refuseWriting = wrapper.faulty && shim.fault == Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB)
            && std::filesystem::exists(shim.database);
        if (refuseWriting)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        int rc = shim.usual->xOpen(shim.usual, name, wrapper.usual(), flags, outFlags);
        if (rc == SQLITE_OK && wrapper.usual()->pMethods)
            wrapper.base.pMethods = &shim.methods;
        return rc;
    }

    static void fillMethods(sqlite3_io_methods& m)
    {
        m.iVersion = 3;
        m.xClose = [](sqlite3_file* f) {
            int rc = of(f).usual()->pMethods->xClose(of(f).usual());
            f->pMethods = nullptr;
            return rc;
        };
        m.xRead = [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
            return of(f).usual()->pMethods->xRead(of(f).usual(), out, amount, offset);
        };
        m.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            auto* usual = of(f).usual();
            // Writes inside the current size still work; a write ending past it fails. With a
            // 4096-byte file, 4096 bytes at offset 0 pass, while at offset 4096 they end at 8192
            // and fail with SQLITE_FULL.
            if (full(f)) {
                sqlite3_int64 size = 0;
                usual->pMethods->xFileSize(usual, &size);
                if (offset + amount > size)
                    return fail(SQLITE_FULL);
            }
            return usual->pMethods->xWrite(usual, data, amount, offset);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            auto* usual = of(f).usual();
            // Shrinking passes; only growing the file fails.
            if (full(f)) {
                sqlite3_int64 now = 0;
                usual->pMethods->xFileSize(usual, &now);
                if (size > now)
                    return fail(SQLITE_IOERR_TRUNCATE);
            }
            return usual->pMethods->xTruncate(usual, size);
        };
        m.xSync = [](sqlite3_file* f, int flags) { return of(f).usual()->pMethods->xSync(of(f).usual(), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return of(f).usual()->pMethods->xFileSize(of(f).usual(), size);
        };
        m.xLock = [](sqlite3_file* f, int level) { return of(f).usual()->pMethods->xLock(of(f).usual(), level); };
        m.xUnlock = [](sqlite3_file* f, int level) { return of(f).usual()->pMethods->xUnlock(of(f).usual(), level); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return of(f).usual()->pMethods->xCheckReservedLock(of(f).usual(), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* argument) {
            return of(f).usual()->pMethods->xFileControl(of(f).usual(), op, argument);
        };
        m.xSectorSize = [](sqlite3_file* f) { return of(f).usual()->pMethods->xSectorSize(of(f).usual()); };
        m.xDeviceCharacteristics
            = [](sqlite3_file* f) { return of(f).usual()->pMethods->xDeviceCharacteristics(of(f).usual()); };
        m.xShmMap = [](sqlite3_file* f, int page, int pageSize, int extend, void volatile** region) {
            auto* usual = of(f).usual();
            if (!full(f))
                return usual->pMethods->xShmMap(usual, page, pageSize, extend, region);
            // The shared-memory file is made, but cannot be given its pages.
            int rc = usual->pMethods->xShmMap(usual, page, pageSize, 0, region);
            // With extend 0, the inner call yields a null region where none exists yet. Only then,
            // and only if the caller asked to extend, does the map fail with SQLITE_IOERR_SHMSIZE;
            // regions that already exist still map.
            if (rc != SQLITE_OK || *region || !extend)
                return rc;
            return fail(SQLITE_IOERR_SHMSIZE);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return of(f).usual()->pMethods->xShmLock(of(f).usual(), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { of(f).usual()->pMethods->xShmBarrier(of(f).usual()); };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            return of(f).usual()->pMethods->xShmUnmap(of(f).usual(), deleteFlag);
        };
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return of(f).usual()->pMethods->xFetch(of(f).usual(), offset, amount, out);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return of(f).usual()->pMethods->xUnfetch(of(f).usual(), offset, page);
        };
    }
};
