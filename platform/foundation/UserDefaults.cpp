#include "platform/foundation/UserDefaults.h"

#include "aside/SetAside.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/KeptFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextBounds.h"
#include "platform/foundation/UserDefaultsFile.h"
#include "platform/foundation/WriteTemporary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace foundation {

namespace {

    std::atomic<UserDefaults::WriteCall> s_writeCall { &::write };

    // A save that failed is tried again after this long, twice as long after each further failure, up to the most.
    constexpr Clock::Duration kFirstRetry = std::chrono::seconds(15);
    constexpr Clock::Duration kLongestRetry = std::chrono::minutes(10);
    // How long after a change the standard store writes it.
    constexpr Clock::Duration kSaveDelay = std::chrono::milliseconds(500);

    bool writeAll(int fd, const std::string& bytes) { return WriteTemporary::writeAll(fd, bytes, s_writeCall.load()); }

}

UserDefaults& UserDefaults::standard()
{
    static std::mutex mutex;
    static UserDefaults* store = nullptr;
    static unsigned generation = 0;
    std::lock_guard lock(mutex);
    unsigned current = AppHome::generation();
    if (!store) {
        // Never destroyed, so no exit-time ordering issue with AppHome or Log; callers synchronize.
        store = new UserDefaults(AppHome::preferences() / "defaults.json");
        store->m_savesOnMainLoop = true;
        generation = current;
        // A save the loop dropped before it was scheduled is asked for again by the next change.
        RunLoop::main().addResetHandler([] {
            std::lock_guard lock(store->m_mutex);
            store->m_savePosted = false;
        });
    } else if (generation != current) {
        store->rebind(AppHome::preferences() / "defaults.json");
        generation = current;
    }
    return *store;
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : m_file(std::move(file))
{
    load();
}

UserDefaults::~UserDefaults()
{
    try {
        std::lock_guard lock(m_mutex);
        // A home that is gone (a removed test folder) has nothing left to keep, so no error is logged for it.
        std::error_code error;
        auto folder = m_file.parent_path();
        bool reachable = std::filesystem::is_directory(folder, error)
            || std::filesystem::is_directory(folder.parent_path(), error);
        if (m_dirty && reachable)
            write();
    } catch (...) {
    }
}

void UserDefaults::rebind(std::filesystem::path file)
{
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
    m_registered.clear();
    load();
}

void UserDefaults::load()
{
    m_values.clear();
    m_others.clear();
    m_lost.clear();
    m_lostCount = 0;
    m_loss = UserDefaultsFile::Loss::Counted;
    m_dirty = false;
    m_inMemoryOnly = false;
    m_salvaged = false;
    m_failureTold = false;
    m_problem = Problem::None;
    auto folder = m_file.parent_path();
    std::error_code error;
    // Anything in the folder's place that is no folder (a file, a pipe, a link, wherever it leads) is damage.
    struct stat folderStatus { };
    if (!folder.empty() && ::lstat(folder.c_str(), &folderStatus) == 0 && !S_ISDIR(folderStatus.st_mode)) {
        Log::warning("the user defaults folder " + folder.string() + " is not a folder");
        // Nothing in it is read, wherever it leads: every setting is lost.
        m_loss = UserDefaultsFile::Loss::All;
        m_problem = Problem::Damaged;
        if (!moveFolderFileAside()) {
            m_inMemoryOnly = true;
            m_problem = Problem::Unwritable;
        }
        return;
    }
    // A link in the file's place is something there, wherever it leads.
    struct stat fileStatus { };
    bool exists = ::lstat(m_file.c_str(), &fileStatus) == 0;
    if (!exists && errno != ENOENT && errno != ENOTDIR)
        error = std::error_code(errno, std::generic_category());
    if (error) {
        Log::warning("cannot look for user defaults " + m_file.string() + ": " + error.message() + "; in memory only");
        m_inMemoryOnly = true;
        m_problem = Problem::Unwritable;
        return;
    }
    if (!exists)
        return;
    // A device or a pipe in the file's place is opened without waiting and never read. A folder cannot be read.
    auto read = KeptFile::read(m_file, TextBounds::maxSettingsFileBytes);
    // A folder in the file's place is damage like a pipe there: kept aside whole, and a new file takes its place.
    if (read.kind == KeptFile::Bytes::Kind::Failed && read.error == EISDIR)
        read.kind = KeptFile::Bytes::Kind::NotAFile;
    if (read.kind == KeptFile::Bytes::Kind::Failed || read.kind == KeptFile::Bytes::Kind::Absent) {
        Log::warning(
            "cannot read user defaults " + m_file.string() + ": " + std::strerror(read.error) + "; in memory only");
        m_inMemoryOnly = true;
        m_problem = Problem::Unwritable;
        return;
    }
    if (read.kind != KeptFile::Bytes::Kind::Read) {
        // Nothing of it is read: it is damage that lost every key, and it is moved aside whole.
        Log::warning("damaged user defaults " + m_file.string() + ": "
            + (read.kind == KeptFile::Bytes::Kind::TooLarge
                    ? "larger than " + std::to_string(TextBounds::maxSettingsFileBytes) + " bytes"
                    : std::string("not a file")));
        m_loss = UserDefaultsFile::Loss::All;
        m_salvaged = true;
        m_problem = Problem::Damaged;
        if (!moveDamagedFileAside()) {
            m_inMemoryOnly = true;
            m_problem = Problem::Unwritable;
        }
        return;
    }
    const auto& bytes = read.bytes;
    auto file = UserDefaultsFile::read(bytes);
    m_values = std::move(file.values);
    m_others = std::move(file.others);
    m_lostCount = file.lostCount();
    m_loss = file.loss;
    m_lost = std::move(file.lost);
    for (auto& [key, json] : m_others)
        Log::warning("user default \"" + key + "\" is of a kind the store does not hold; it is kept as it is");
    if (file.whole)
        return;
    m_salvaged = true;
    // Damage that left no setting to keep lost them all, whatever the text shows of where it began.
    if (m_values.empty() && m_others.empty())
        m_loss = UserDefaultsFile::Loss::All;
    std::string lost = std::to_string(m_lostCount) + " lost";
    if (m_loss == UserDefaultsFile::Loss::Uncounted)
        lost = "at least " + lost;
    else if (m_loss == UserDefaultsFile::Loss::Rest)
        lost += ", and the keys after the damage";
    Log::warning("damaged user defaults " + m_file.string() + "; " + std::to_string(m_values.size() + m_others.size())
        + " keys kept, " + lost);
    for (auto& key : m_lost)
        Log::warning("user default \"" + key + "\" did not read and is lost");
    m_problem = Problem::Damaged;
    if (keepDamagedCopy(bytes)) {
        // The damaged text is kept, so the salvaged keys are written over it at once: the next launch reads a
        // whole file and the damage is told of once, even when nothing else is saved before the app ends.
        m_dirty = true;
        write();
    } else {
        m_inMemoryOnly = true;
        m_problem = Problem::Unwritable;
    }
}

bool UserDefaults::moveFolderFileAside()
{
    auto folder = m_file.parent_path();
    auto moved = aside::moveAside(folder, folder.string() + ".damaged");
    if (!moved) {
        Log::error("cannot move " + folder.string() + " aside: " + std::strerror(moved.error)
            + "; user defaults in memory only");
        return false;
    }
    Log::warning("the file " + folder.string() + " is kept as " + moved.name.string());
    return true;
}

// A file too large to read, or a device or pipe in the file's place, is renamed rather than copied: a copy would
// have to read it all.
bool UserDefaults::moveDamagedFileAside() { return KeptFile::moveAside(m_file).has_value(); }

// Each damage gets its own copy, named by the time it was found, so a later damage never replaces an earlier one.
bool UserDefaults::keepDamagedCopy(const std::string& bytes)
{
    auto copy = aside::copyAside(aside::damagedName(m_file, Clock::now()), [&bytes](int fd) {
        errno = 0;
        if (writeAll(fd, bytes))
            return 0;
        return errno != 0 ? errno : EIO;
    });
    if (!copy) {
        Log::error("cannot keep the damaged user defaults as " + copy.name.string() + ": " + std::strerror(copy.error)
            + "; in memory only");
        return false;
    }
    Log::warning("the damaged user defaults are kept as " + copy.name.string());
    return true;
}

bool UserDefaults::keepAsDamaged()
{
    std::lock_guard lock(m_mutex);
    if (m_inMemoryOnly)
        return false;
    auto read = KeptFile::read(m_file, TextBounds::maxSettingsFileBytes);
    if (read.kind == KeptFile::Bytes::Kind::Absent)
        return true;
    if (read.kind == KeptFile::Bytes::Kind::Read && keepDamagedCopy(read.bytes)) {
        m_problem = Problem::Damaged;
        return true;
    }
    Log::error("cannot keep the damaged user defaults " + m_file.string() + " aside; in memory only");
    m_inMemoryOnly = true;
    m_problem = Problem::Unwritable;
    return false;
}

UserDefaults::Problem UserDefaults::takeProblem()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_problem, Problem::None);
}

std::vector<std::string> UserDefaults::lostKeys() const
{
    std::lock_guard lock(m_mutex);
    return m_lost;
}

UserDefaultsFile::Loss UserDefaults::loss() const
{
    std::lock_guard lock(m_mutex);
    return m_loss;
}

size_t UserDefaults::lostCount() const
{
    std::lock_guard lock(m_mutex);
    return m_lostCount;
}

bool UserDefaults::holdsOtherKind(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    return m_others.contains(key);
}

bool UserDefaults::salvaged() const
{
    std::lock_guard lock(m_mutex);
    return m_salvaged;
}

bool UserDefaults::isInMemoryOnly() const
{
    std::lock_guard lock(m_mutex);
    return m_inMemoryOnly;
}

int UserDefaults::saveError() const
{
    std::lock_guard lock(m_mutex);
    return m_saveError;
}

bool UserDefaults::lacksSpace(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

UserDefaults::WriteCall UserDefaults::replaceWriteCall(WriteCall call)
{
    return s_writeCall.exchange(call ? call : &::write);
}

int UserDefaults::writeFileAtomically(const std::filesystem::path& file, const std::string& bytes)
{
    auto folder = file.parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error) && ::mkdir(folder.c_str(), 0700) != 0)
        return errno;
    std::filesystem::path temporary;
    int fd = WriteTemporary::make(file, temporary);
    if (fd < 0)
        return errno;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // A write that wrote nothing and said no error: the storage took no more.
        return failure ? failure : ENOSPC;
    }
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

// Written to a private temporary file beside the store, flushed and renamed over it, so a crash leaves
// either the old or the new file, never a torn one.
bool UserDefaults::write()
{
    if (m_inMemoryOnly) {
        Log::warning("user defaults " + m_file.string() + " were not read; changes stay in memory");
        return false;
    }
    UserDefaultsFile file { m_values, m_others };
    if (int failure = writeFileAtomically(m_file, file.text())) {
        m_saveError = failure;
        Log::error("cannot write user defaults " + m_file.string() + ": " + std::strerror(failure));
        retryLater();
        return false;
    }
    m_dirty = false;
    m_saveError = 0;
    m_failureTold = false;
    m_retryDelay = kFirstRetry;
    return true;
}

// The app's store keeps what it holds until a save works: a failed one is tried again on the main loop, also when
// nothing else changes (space is freed while the resident reads a page). One retry waits at a time.
void UserDefaults::retryLater()
{
    if (!m_savesOnMainLoop || (m_retry && m_retry->isValid()))
        return;
    auto delay = m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, kLongestRetry);
    m_retry = RunLoop::main().scheduleTimer(delay, false, [](Timer&) { UserDefaults::standard().synchronize(); });
}

// A change may come from any thread, and a timer belongs to the loop's thread: the save is scheduled from there.
void UserDefaults::saveSoon()
{
    if (!m_savesOnMainLoop || m_inMemoryOnly || m_savePosted)
        return;
    m_savePosted = true;
    RunLoop::main().post([] { UserDefaults::standard().scheduleSave(); });
}

void UserDefaults::scheduleSave()
{
    std::lock_guard lock(m_mutex);
    m_savePosted = false;
    if (!m_dirty || (m_save && m_save->isValid()))
        return;
    m_save = RunLoop::main().scheduleTimer(kSaveDelay, false, [](Timer&) { UserDefaults::standard().synchronize(); });
}

std::optional<Value> UserDefaults::object(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    if (auto it = m_registered.find(key); it != m_registered.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    auto value = object(key);
    if (!value)
        return std::nullopt;
    return valueAsString(*value);
}

int64_t UserDefaults::integer(const std::string& key) const
{
    auto value = object(key);
    return value ? valueAsInteger(*value) : 0;
}

double UserDefaults::doubleValue(const std::string& key) const
{
    auto value = object(key);
    return value ? valueAsDouble(*value) : 0;
}

bool UserDefaults::boolean(const std::string& key) const
{
    auto value = object(key);
    return value ? valueAsBool(*value) : false;
}

void UserDefaults::set(const std::string& key, Value value)
{
    std::lock_guard lock(m_mutex);
    m_others.erase(key);
    m_values[key] = std::move(value);
    m_dirty = true;
    saveSoon();
}

void UserDefaults::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    if (m_values.erase(key) + m_others.erase(key) > 0) {
        m_dirty = true;
        saveSoon();
    }
}

void UserDefaults::registerDefaults(const ValueMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto& [key, value] : defaults)
        m_registered[key] = value;
}

bool UserDefaults::synchronize(FailureNotice notice)
{
    int error = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_dirty)
            return true;
        if (write())
            return true;
        if (m_inMemoryOnly)
            return false;
        bool post = !m_failureTold && notice == FailureNotice::Post;
        m_failureTold = true;
        if (!post)
            return false;
        error = m_saveError;
    }
    // Posted outside the lock: an observer may read the store or save again.
    NotificationCenter::defaultCenter().post(
        Notification { SaveDidFailNotification, this, ValueMap { { "error", Value { int64_t { error } } } } });
    return false;
}

void UserDefaults::reload()
{
    std::lock_guard lock(m_mutex);
    load();
}

}
