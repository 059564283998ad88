#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaultsFile.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WriteTemporary.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace foundation {

class Timer;

// The app's key-value store. The standard domain lives in one file in the app's home,
// written atomically and readable only by the user; the registration domain lives in memory
// and answers keys the standard domain lacks.
//
// A file is never overwritten unread. A damaged file is copied beside it, each damage to its own copy named by
// the time it was found ("defaults.json.damaged-20240501-093000"), and every key whose value still reads is kept;
// the keys whose values did not read are named by lostKeys(). A folder that is a file is moved aside
// ("Preferences.damaged"). A file larger than TextBounds::maxSettingsFileBytes, or a device or pipe in its place,
// is not read at all: it is renamed aside under the time and every key is lost. A file that cannot be read
// at the moment, or damage that cannot be kept aside, leaves the store in memory only: nothing is written until a
// reload reads the file again. Keys of kinds the store does not hold (lists, dictionaries, null) read as absent but
// are written back as they were.
// takeProblem() tells what happened, once.
//
// A save that fails is posted as SaveDidFailNotification (object: the store; userInfo "error": the system's error)
// on the default notification centre, once for a run of failures: the failures that follow are not posted until a
// save succeeds again. A caller that tells its own failure in its own words saves with FailureNotice::ByCaller;
// its failure is not posted and counts as told for the run.
//
// The standard store saves by itself on the main loop: a change is written half a second after the first change not
// yet written, whoever made it, so that a crash loses at most that half second; changes close together share one
// write. What a failed save held is not lost: it is written by the next save that works, whoever asks for it. The
// standard store also tries again by itself on the main loop, 15 seconds after the failure and twice as long after
// each further one (at most ten minutes), until a save works; the app saves once more as it ends.
class UserDefaults {
public:
    enum class Problem { None, Damaged, Unwritable };
    enum class FailureNotice { Post, ByCaller };

    static constexpr const char* SaveDidFailNotification = "UserDefaultsSaveDidFail";

    // The store over AppHome's "Preferences/defaults.json"; reopened when AppHome changes. The same object
    // is rebound to the new home, so references stay valid; unsaved changes and registered defaults of the
    // old home are dropped, never written into the new one.
    static UserDefaults& standard();

    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults(); // writes unsaved changes, best effort
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<Value> object(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    int64_t integer(const std::string& key) const; // absent reads 0
    double doubleValue(const std::string& key) const; // absent reads 0
    bool boolean(const std::string& key) const; // absent reads false

    void set(const std::string& key, Value value);
    void setString(const std::string& key, const std::string& value) { set(key, Value { value }); }
    void setInteger(const std::string& key, int64_t value) { set(key, Value { value }); }
    void setDouble(const std::string& key, double value) { set(key, Value { value }); }
    void setBool(const std::string& key, bool value) { set(key, Value { value }); }
    void remove(const std::string& key);

    void registerDefaults(const ValueMap& defaults);

    // Writes the standard domain to disk now. Returns false (and logs) when the write failed; a failure that starts
    // a run of them is posted unless the caller tells it (see above). A store in memory only posts nothing: its
    // problem was told at the load.
    bool synchronize(FailureNotice notice = FailureNotice::Post);

    // Rereads the file, dropping unsaved changes; for tests that simulate a restart.
    void reload();

    const std::filesystem::path& file() const { return m_file; }

    // What the last load met: Damaged (kept aside, salvaged) or Unwritable (in memory only); None afterwards.
    Problem takeProblem();
    // The keys the last load found in a damaged file but could not read; they read as absent.
    std::vector<std::string> lostKeys() const;
    // How much the last load's damaged file is known to have lost (UserDefaultsFile::Loss), and how many of its
    // members did not read, named or not; the count is the whole loss only when the loss is Counted.
    UserDefaultsFile::Loss loss() const;
    size_t lostCount() const;
    // Whether the last load met a damaged file (one that was not whole, or not read at all): what it kept was
    // salvaged, even when every member it names still read.
    bool salvaged() const;
    // For damage that a reader of the store finds in a file that read whole (members that cannot stand together):
    // the file as it stands is kept beside it as a damaged copy, as a load keeps one, and takeProblem() then tells
    // Damaged. When no copy can be kept, the store stays in memory only (Unwritable) and false is answered: the file
    // is never written over unkept.
    bool keepAsDamaged();
    // Whether the file holds the key in a kind the store does not read (a list, a dictionary, null).
    bool holdsOtherKind(const std::string& key) const;
    // Whether changes stay in memory because the file could not be read or kept aside.
    bool isInMemoryOnly() const;
    // The system's error of the last save that failed (ENOSPC on a full disk); 0 once a save succeeded.
    int saveError() const;
    // Whether a save error means the storage is full (ENOSPC, or the user's quota or file size limit reached).
    static bool lacksSpace(int error);

    // The call through which every store writes a file's bytes, ::write unless replaced; a test puts in one that
    // fails as a full disk does. Null puts ::write back. Gives the call it replaced.
    using WriteCall = WriteTemporary::WriteCall;
    static WriteCall replaceWriteCall(WriteCall call);

    // Writes bytes to a private temporary file beside `file` (its folder made when missing), flushed and renamed
    // over it: a crash leaves the old file or the new one, never a torn one. 0, or the system's error.
    // The temporary file is named as WriteTemporary names it; a process that ends during the write (killed, a power
    // cut) leaves it, and WriteTemporary::removeLeftovers() removes it.
    static int writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

private:
    void load();
    bool write();
    void retryLater();
    // Asks the main loop for a save soon, unless one is asked for or due already.
    void saveSoon();
    void scheduleSave();
    void rebind(std::filesystem::path file);
    // Moves a file that stands where the store's folder belongs aside; false when it stays.
    bool moveFolderFileAside();
    bool keepDamagedCopy(const std::string& bytes);
    // Renames the file aside whole; false when it stays.
    bool moveDamagedFileAside();

    std::filesystem::path m_file;
    mutable std::recursive_mutex m_mutex;
    ValueMap m_values;
    ValueMap m_registered;
    std::map<std::string, std::string> m_others; // JSON text of the keys of other kinds
    std::vector<std::string> m_lost;
    size_t m_lostCount { 0 };
    UserDefaultsFile::Loss m_loss { UserDefaultsFile::Loss::Counted };
    bool m_dirty { false };
    bool m_inMemoryOnly { false };
    bool m_salvaged { false };
    int m_saveError { 0 };
    bool m_failureTold { false }; // the current run of failed saves was told; cleared by a save that succeeds
    // The standard store saves its changes on the main loop, and tries a failed save again there after a delay that
    // grows while saves fail.
    bool m_savesOnMainLoop { false };
    // A save was posted to the main loop, which schedules it; cleared there, and when the loop drops its work.
    bool m_savePosted { false };
    std::shared_ptr<Timer> m_save;
    std::shared_ptr<Timer> m_retry;
    Clock::Duration m_retryDelay { std::chrono::seconds(15) };
    Problem m_problem { Problem::None };
};

}
