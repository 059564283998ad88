#pragma once

// Why a statement of the local database failed: SQLite's extended result code (0 while nothing failed) and the
// system's error number behind it (ENOSPC for a full disk), as the connection gave them when it failed.
struct DBFailure {
    int code { 0 };
    int systemError { 0 };
};
