#include "app/DBOperation.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/DBStatement.h"
#include "app/DBTransaction.h"
#include "app/FullStorageNotice.h"
#include "app/LoginConfig.h"
#include "app/SqliteLibrary.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/KeptFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <utility>

namespace {

// Every column of the table as it was first made; later columns are added by addMissingColumns().
const char* const kCreateColumns = "(\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"type\" INTEGER, "
                                   "\"wsid\" Text, \"wsname\" Text, \"count\" INTEGER, \"originalprice\" Text, "
                                   "\"currentprice\" Text, \"picurl\" Text, \"supportservice\" Text, "
                                   "\"appointmentType\" INTEGER, \"servicetime\" Text, \"intocarttime\" Text, "
                                   "\"sellerId\" Text, \"sellername\" Text, \"deliverytype\" Text, "
                                   "\"waresstyle\" Text, \"projectid\" Text, \"specialofferstatus\" Text, "
                                   "\"specialofferbuy\" Text, \"specialofferprice\" Text)";

// The columns each of the app's tables was first made with, which the app reads. A table of an app's name that lacks
// one is not the app's table. Only these are asked for: columns added later are added when missing, and columns the
// app does not know are left alone.
struct NeededColumns {
    const char* name;
    bool isPrefix;
    std::vector<const char*> columns;
};
const NeededColumns kNeededColumns[] = {
    { "shop_cart_list_", true,
        { "id", "type", "wsid", "wsname", "count", "originalprice", "currentprice", "picurl", "supportservice",
            "appointmentType", "servicetime", "intocarttime", "sellerId", "sellername", "deliverytype", "waresstyle",
            "projectid", "specialofferstatus", "specialofferbuy", "specialofferprice" } },
    { "CommunityMessageTable", false, { "id", "messageId", "messageFrom", "messageTo", "content", "readFlag" } },
    { "PendingSubOrderTable", false, { "subOrderNo", "account", "mainOrderNo", "params", "lines" } },
    { "KeptPaymentTable", false, { "tradeNo", "account", "orderNos", "amountCents" } },
};

// A database file holds at least one page, and no page is smaller than this.
constexpr uintmax_t kSmallestDatabaseFile = 512;

const std::vector<const char*> kServerLineColumns { "paymentType", "isPutGoods", "storeRemainCount", "moduleType" };
// A line added on a goods page keeps what settling it checks, as a line of the server's cart does.
const std::vector<const char*> kLocalLineColumns { "moduleType", "paymentType", "isPutGoods", "storeRemainCount" };

// Goods id, style and project are matched with IS, so a line whose value is absent (NULL) is found again
// by the same absent value instead of being added a second time.
const char* const kLineMatch = " where wsid IS ? and waresstyle IS ? and projectid IS ?";

std::string quotedName(const std::string& identifier)
{
    std::string result = "\"";
    for (char c : identifier) {
        if (c == '"')
            result += '"';
        result += c;
    }
    return result + "\"";
}

// The journals SQLite keeps beside the file in WAL mode.
const char* const kWalJournals[] = { "-wal", "-shm" };

std::optional<std::string> currentProject() { return foundation::UserDefaults::standard().string("projectId"); }

// Every change of the cart's lines goes through here once its lock is released, so pages showing the lines hear of
// it whichever page made it (and may read the cart again at once).
bool cartChanged(bool changed)
{
    if (changed)
        Changes::post(Changes::Kind::CartLines);
    return changed;
}

bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}

DBOperation& DBOperation::Instance()
{
    static DBOperation instance;
    return instance;
}

DBOperation::~DBOperation()
{
    waitForBackgroundOpen();
    closeLocked();
}

std::filesystem::path DBOperation::databasePath() { return foundation::AppHome::documents() / "Brellisk.db"; }

std::string DBOperation::tableName(const std::string& account) { return "shop_cart_list_" + account; }

bool DBOperation::open()
{
    std::lock_guard lock(m_mutex);
    return openLocked();
}

void DBOperation::openInBackground(std::function<void(bool)> done)
{
    waitForBackgroundOpen();
    {
        std::lock_guard lock(m_mutex);
        m_opening = true;
    }
    try {
        m_opener = std::thread([this, done = std::move(done)]() mutable {
            bool opened = false;
            {
                std::lock_guard lock(m_mutex);
                opened = openNowLocked();
                m_opening = false;
            }
            m_openerDone.notify_all();
            foundation::RunLoop::main().post([done = std::move(done), opened] {
                if (done)
                    done(opened);
            });
        });
    } catch (...) {
        // No thread: nothing is opening, and the first use opens the file itself.
        {
            std::lock_guard lock(m_mutex);
            m_opening = false;
        }
        m_openerDone.notify_all();
        throw;
    }
}

void DBOperation::waitForBackgroundOpen()
{
    if (m_opener.joinable())
        m_opener.join();
}

void DBOperation::close()
{
    std::lock_guard lock(m_mutex);
    closeLocked();
}

void DBOperation::setLibraryLoader(LibraryLoader loader)
{
    std::lock_guard lock(m_mutex);
    m_loadLibrary = std::move(loader);
}

bool DBOperation::openLocked()
{
    m_openerDone.wait(m_mutex, [this] { return !m_opening; });
    return openNowLocked();
}

bool DBOperation::openNowLocked()
{
    auto generation = foundation::AppHome::generation();
    if (m_db && generation == m_generation)
        return true;
    closeLocked();
    std::string error;
    m_sqlite = m_loadLibrary ? m_loadLibrary(error) : SqliteLibrary::load(error);
    if (!m_sqlite) {
        foundation::Log::error("Could not open db: " + error);
        return false;
    }
    auto path = databasePath();
    m_failure = {};
    m_openTrouble = Trouble::None;
    // Something else in the documents folder's place was kept aside and the folder made anew: the cart it held is
    // gone with it, and is fetched again from the server as for a damaged file.
    if (foundation::AppHome::takeDamagedFolder("Documents"))
        m_recovered = true;
    // SQLite opens whatever stands at its paths, and waits on a pipe there: only regular files are opened. A file of
    // the database that is none is damage and goes aside; a journal that is none held nothing and goes aside alone.
    bool notAFile = foundation::KeptFile::stateOf(path) == foundation::KeptFile::State::NotAFile;
    if (notAFile) {
        foundation::Log::error("cart database damaged: " + path.string() + " is not a file");
        if (!keepDamagedFileAside(path))
            return false;
    }
    for (const char* journal : { "-wal", "-shm", "-journal" }) {
        std::filesystem::path file = path.string() + journal;
        if (foundation::KeptFile::stateOf(file) == foundation::KeptFile::State::NotAFile) {
            foundation::Log::error("cart database: its journal " + file.string() + " is not a file");
            if (!foundation::KeptFile::moveAside(file))
                return false;
        }
    }
    std::error_code fileError;
    // SQLite takes an empty file for a new database, and so does the app: a start on a full storage leaves one, the
    // first page never written. A file shorter than a page reads as one without tables; the app gives a file its
    // first page at once, so one that holds less, but something, was cut.
    std::optional<uintmax_t> cutTo;
    if (std::filesystem::is_regular_file(path, fileError)) {
        auto size = std::filesystem::file_size(path, fileError);
        if (!fileError && size > 0 && size < kSmallestDatabaseFile)
            cutTo = size;
    }
    std::vector<std::filesystem::path> journalsMadeNow;
    for (const char* journal : kWalJournals) {
        std::filesystem::path file = path.string() + journal;
        if (!std::filesystem::exists(file, fileError))
            journalsMadeNow.push_back(file);
    }
    m_db = connect(path);
    if (!m_db)
        return false;
    if (m_readOnly)
        m_openTrouble = Trouble::CannotWrite;
    auto check = quickCheck();
    if (check == Check::Unwritable) {
        // The file reads, but nothing can be written beside it: read it as a file that does not change, and take
        // away the empty journals the attempt left.
        auto trouble = troubleOf(m_failure) == Trouble::Full ? Trouble::Full : Trouble::CannotWrite;
        closeLocked();
        for (auto& journal : journalsMadeNow)
            std::filesystem::remove(journal, fileError);
        m_db = connectUnchanging(path);
        if (!m_db)
            return false;
        m_readOnly = true;
        m_openTrouble = trouble;
        foundation::Log::warning("cart database: nothing can be written beside " + path.string()
            + (trouble == Trouble::Full ? " (the storage is full)" : "") + "; the cart only reads");
        check = quickCheck();
    }
    if (check == Check::Whole && cutTo) {
        foundation::Log::error("cart database damaged: the file was cut short, to " + std::to_string(*cutTo) + " of the "
            + std::to_string(kSmallestDatabaseFile) + " bytes a database holds at least");
        check = Check::Damaged;
    } else if (check == Check::Whole && (lostTables() || foreignTables())) {
        check = Check::Damaged;
    }
    if (check == Check::Unreadable || check == Check::Unwritable) {
        closeLocked();
        return false;
    }
    if (notAFile && check != Check::Damaged)
        m_recovered = true;
    if (check == Check::Damaged) {
        closeLocked();
        if (!keepDamagedFileAside(path))
            return false;
        m_db = connect(path);
        if (!m_db)
            return false;
        m_openTrouble = m_readOnly ? Trouble::CannotWrite : Trouble::None;
        m_recovered = true;
    }
    m_generation = generation;
    m_lastStamp = {};
    if (!m_readOnly) {
        useJournal();
        // A file of an earlier version learns how many tables it holds.
        if (tableCount() > recordedTables())
            recordTables();
    }
    m_failure = {};
    return true;
}

sqlite3* DBOperation::connect(const std::filesystem::path& path)
{
    const auto& sqlite = *m_sqlite;
    sqlite3* db = nullptr;
    int opened
        = sqlite.open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_readOnly = opened != SQLITE_OK || sqlite.db_readonly(db, "main") == 1;
    if (m_readOnly) {
        // A file that cannot be written still reads. Nothing writes it while it is so, and its folder may not
        // take the journal's shared-memory file either, so it is read as a file that does not change.
        sqlite.close(db);
        db = connectUnchanging(path);
        if (db)
            foundation::Log::warning("cart database: " + path.string() + " cannot be written; the cart only reads");
        return db;
    }
    if (opened != SQLITE_OK || !db) {
        foundation::Log::error("Could not open db: " + std::string(db ? sqlite.errmsg(db) : "no such file"));
        sqlite.close(db);
        return nullptr;
    }
    sqlite.busy_timeout(db, 2000);
    return db;
}

sqlite3* DBOperation::connectUnchanging(const std::filesystem::path& path)
{
    const auto& sqlite = *m_sqlite;
    sqlite3* db = nullptr;
    std::error_code error;
    int opened = SQLITE_CANTOPEN;
    if (std::filesystem::exists(path, error)) {
        opened = sqlite.open_v2(("file:" + net::percentEncode(path.string()) + "?immutable=1").c_str(), &db,
            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (opened != SQLITE_OK || !db) {
        foundation::Log::error("Could not open db: " + std::string(db ? sqlite.errmsg(db) : "no such file"));
        sqlite.close(db);
        return nullptr;
    }
    sqlite.busy_timeout(db, 2000);
    return db;
}

DBOperation::Check DBOperation::quickCheck()
{
    // A file that is not a database fails already when the check is prepared.
    const auto& sqlite = *m_sqlite;
    sqlite3_stmt* check = nullptr;
    int status = sqlite.prepare_v2(m_db, "PRAGMA quick_check", -1, &check, nullptr);
    bool whole = false;
    std::string reason;
    if (status == SQLITE_OK) {
        status = sqlite.step(check);
        if (status == SQLITE_ROW) {
            auto* result = reinterpret_cast<const char*>(sqlite.column_text(check, 0));
            reason = result ? result : "";
            whole = reason == "ok";
        }
    }
    if (status != SQLITE_ROW) {
        reason = sqlite.errmsg(m_db);
        m_failure = { sqlite.extended_errcode(m_db), sqlite.system_errno(m_db) };
    }
    sqlite.finalize(check);
    if (whole)
        return Check::Whole;
    // Only the file's own content makes it damaged; a lock or a lack of rights says nothing about it.
    int primary = status & 0xFF;
    if (status == SQLITE_ROW || status == SQLITE_DONE || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        foundation::Log::error("cart database damaged: " + reason);
        return Check::Damaged;
    }
    foundation::Log::error("cart database cannot be checked: " + reason);
    // Reading a WAL file makes its shared-memory file first; a storage that takes nothing more fails there.
    if (!m_readOnly && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN
            || primary == SQLITE_READONLY))
        return Check::Unwritable;
    return Check::Unreadable;
}

int64_t DBOperation::tableCount()
{
    DBStatement query(prepare("select count(*) from sqlite_master where type = 'table' and name not like 'sqlite\\_%' "
                              "escape '\\'"));
    return query.next() ? query.integer(0) : 0;
}

// The app never drops a table, so a file holding fewer than it was given has lost some: the cart and the messages
// would otherwise start over empty without a word.
bool DBOperation::lostTables()
{
    auto given = recordedTables();
    auto held = tableCount();
    if (held >= given)
        return false;
    foundation::Log::error("cart database damaged: it holds " + std::to_string(held) + " of its "
        + std::to_string(given) + " tables");
    return true;
}

bool DBOperation::foreignTables()
{
    std::vector<std::string> tables;
    {
        DBStatement query(prepare("select name from sqlite_master where type = 'table'"));
        while (query.next())
            tables.push_back(query.text(0).value_or(""));
    }
    for (auto& table : tables) {
        auto needed = std::find_if(std::begin(kNeededColumns), std::end(kNeededColumns), [&](const auto& each) {
            return each.isPrefix ? table.starts_with(each.name) : sameName(table, each.name);
        });
        if (needed == std::end(kNeededColumns))
            continue;
        std::vector<std::string> present;
        DBStatement query(prepare("select name from pragma_table_info(?)"));
        query.bind(table);
        while (query.next())
            present.push_back(query.text(0).value_or(""));
        for (auto* column : needed->columns) {
            if (std::none_of(
                    present.begin(), present.end(), [&](const auto& name) { return sameName(name, column); })) {
                foundation::Log::error("cart database damaged: its table " + table + " has no column " + column);
                return true;
            }
        }
    }
    return false;
}

int64_t DBOperation::recordedTables()
{
    DBStatement version(prepare("PRAGMA user_version"));
    return version.next() ? version.integer(0) : 0;
}

void DBOperation::recordTables()
{
    // A number the code counted, not outside text: a pragma takes no bound value.
    execute(("PRAGMA user_version = " + std::to_string(tableCount())).c_str());
}

bool DBOperation::keepDamagedFileAside(const std::filesystem::path& path)
{
    // The journals belong to the damaged file; a new file must not pick them up.
    auto kept = foundation::KeptFile::moveAside(path, { "-wal", "-shm", "-journal" });
    if (!kept)
        return false;
    foundation::Log::warning("cart database: the damaged file is kept as " + kept->string() + "; a new one is made");
    return true;
}

// WAL keeps the file whole through a crash or power cut and commits without waiting for the disk; with
// synchronous=NORMAL a power cut may lose the last commits but never damages the file. Where the file system
// cannot share memory for WAL, the rollback journal with synchronous=FULL is as safe.
void DBOperation::useJournal()
{
    std::optional<std::string> mode;
    {
        DBStatement journal(prepare("PRAGMA journal_mode=WAL"));
        if (journal.next())
            mode = journal.text(0);
    }
    if (mode && sameName(*mode, "wal")) {
        execute("PRAGMA synchronous=NORMAL");
    } else {
        foundation::Log::warning("cart database: no WAL journal, using the rollback journal");
        execute("PRAGMA synchronous=FULL");
    }
}

bool DBOperation::takeRecovered()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_recovered, false);
}

bool DBOperation::isReadOnly()
{
    std::lock_guard lock(m_mutex);
    return openLocked() && m_readOnly;
}

DBOperation::Trouble DBOperation::troubleOf(const DBFailure& failure)
{
    int primary = failure.code & 0xFF;
    if (primary == SQLITE_FULL)
        return Trouble::Full;
    if (primary == SQLITE_IOERR
        && (failure.systemError == ENOSPC || failure.systemError == EDQUOT || failure.systemError == EFBIG))
        return Trouble::Full;
    if (primary == SQLITE_READONLY)
        return Trouble::CannotWrite;
    return Trouble::None;
}

std::optional<std::string> DBOperation::storageProblem()
{
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return std::nullopt;
    switch (m_readOnly ? m_openTrouble : troubleOf(m_failure)) {
    case Trouble::None:
        return std::nullopt;
    case Trouble::CannotWrite:
        return "购物车文件只读";
    case Trouble::Full:
        FullStorageNotice::tell();
        return "手机存储空间已满";
    }
    return std::nullopt;
}

std::string DBOperation::keepFailureMessage()
{
    auto problem = storageProblem();
    if (!problem)
        return "手机存储出错，暂时无法提交，请稍后重试";
    if (*problem == "手机存储空间已满")
        return *problem + "，请清理后重试";
    return *problem + "，暂时无法提交";
}

std::string DBOperation::addFailureMessage()
{
    if (auto problem = storageProblem())
        return *problem + "，暂时无法加入购物车";
    return "加入购物车失败，请稍后重试";
}

void DBOperation::closeLocked()
{
    if (!m_db)
        return;
    for (auto& [sql, statement] : m_statements)
        m_sqlite->finalize(statement);
    m_statements.clear();
    m_sqlite->close(m_db);
    m_db = nullptr;
}

DBStatement DBOperation::prepare(const std::string& sql)
{
    return DBStatement(*m_sqlite, cachedStatement(sql), &m_failure);
}

sqlite3_stmt* DBOperation::cachedStatement(const std::string& sql)
{
    if (auto it = m_statements.find(sql); it != m_statements.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    if (m_sqlite->prepare_v3(
            m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        foundation::Log::warning(std::string("cart database: ") + m_sqlite->errmsg(m_db));
        if (m_failure.code == 0)
            m_failure = { m_sqlite->extended_errcode(m_db), m_sqlite->system_errno(m_db) };
        m_sqlite->finalize(statement);
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

bool DBOperation::execute(const char* sql) { return DBStatement(prepare(sql)).run(); }

std::optional<std::string> DBOperation::cartTable(Use use)
{
    const auto& login = LoginConfig::Instance();
    if (!login.userLogged() || !openLocked())
        return std::nullopt;
    if (use == Use::Change && m_readOnly && m_openTrouble == Trouble::Full) {
        // Space may have been freed since the file was opened for reading: a change opens it again, and the file
        // takes changes once more when its storage does.
        closeLocked();
        if (!openNowLocked())
            return std::nullopt;
    }
    m_failure = {};
    return tableName(login.userAccount());
}

bool DBOperation::openForChangeLocked()
{
    if (!openLocked())
        return false;
    if (m_readOnly && m_openTrouble == Trouble::Full) {
        closeLocked();
        if (!openNowLocked())
            return false;
    }
    m_failure = {};
    return true;
}

bool DBOperation::isTableExist(const std::string& table)
{
    DBStatement query(prepare("select count(*) as 'count' from sqlite_master where type ='table' and name = ?"));
    query.bind(table);
    return query.next() && query.integer(0) != 0;
}

bool DBOperation::createCartDataTable(const std::string& table)
{
    if (!DBStatement(prepare("CREATE TABLE " + quotedName(table) + " " + kCreateColumns)).run())
        return false;
    recordTables();
    return true;
}

void DBOperation::addMissingColumns(const std::string& table, const std::vector<const char*>& columns)
{
    // The table's own column list, not its creation text: an account whose name holds "moduleType" must
    // not hide a missing column.
    std::vector<std::string> present;
    {
        DBStatement query(prepare("select name from pragma_table_info(?)"));
        query.bind(table);
        while (query.next())
            present.push_back(query.text(0).value_or(""));
    }
    for (auto* column : columns) {
        auto found
            = std::any_of(present.begin(), present.end(), [&](const auto& name) { return sameName(name, column); });
        if (!found)
            DBStatement(prepare("alter table " + quotedName(table) + " add " + column + " text")).run();
    }
}

std::optional<int64_t> DBOperation::getWaresCountInCart(const std::string& table,
    const std::optional<std::string>& goodsId, const std::optional<std::string>& waresStyle,
    const std::optional<std::string>& project)
{
    DBStatement query(prepare("select count from " + quotedName(table) + kLineMatch));
    query.bind(goodsId).bind(waresStyle).bind(project);
    std::optional<int64_t> count;
    while (query.next())
        count = query.integer(0);
    return count;
}

bool DBOperation::updateCount(const std::string& table, const std::optional<std::string>& goodsId,
    const std::optional<std::string>& waresStyle, const std::optional<std::string>& project, int64_t count)
{
    DBStatement update(prepare("update " + quotedName(table) + " set count = ?, intocarttime = ?" + kLineMatch));
    update.bind(count).bind(intoCartTime()).bind(goodsId).bind(waresStyle).bind(project);
    return update.run();
}

bool DBOperation::insertLocalLine(
    const std::string& table, const CartWares& wares, const std::optional<std::string>& project)
{
    DBStatement insert(prepare("insert into " + quotedName(table)
        + " (type,wsid,wsname,count,originalprice,currentprice,picurl,supportservice,appointmentType,servicetime,"
          "intocarttime,sellerId, sellername, deliverytype, waresstyle, projectid,moduleType,specialOfferStatus,"
          "specialOfferBuy,specialOfferPrice,paymentType,isPutGoods,storeRemainCount) "
          "values(0,?,?,1,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    insert.bind(wares.goodsId)
        .bind(wares.goodsName)
        .bind(wares.goodsActualPrice)
        .bind(wares.goodsPrice)
        .bind(wares.goodsUrl)
        .bind(wares.label)
        .bind("")
        .bind(intoCartTime())
        .bind(wares.sellerId)
        .bind(wares.sellerName)
        .bind(wares.deliveryType)
        .bind(wares.selectedStyle)
        .bind(project)
        .bind(wares.moduleType)
        .bind(wares.specialOfferStatus)
        .bind(wares.specialOfferBuy)
        .bind(wares.specialOfferPrice)
        .bind(wares.paymentType)
        .bind(wares.isPutGoods)
        .bind(wares.storeRemainCount);
    if (insert.run())
        return true;
    foundation::Log::warning("insert data failed!");
    return false;
}

bool DBOperation::insertServerLine(const std::string& table, const ShopCartModel& line)
{
    DBStatement insert(prepare("insert into " + quotedName(table)
        + " (type,wsid,wsname,count,originalprice,currentprice,picurl,supportservice,appointmentType,servicetime,"
          "intocarttime,sellerId, sellername, deliverytype, waresstyle, projectid, paymentType, isPutGoods, "
          "storeRemainCount,moduleType,specialOfferStatus,specialOfferBuy,specialOfferPrice) "
          "values(0,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    insert.bind(line.wsId())
        .bind(line.wsName())
        .bind(line.count())
        .bind(line.originalPrice())
        .bind(line.currentPrice())
        .bind(line.picUrl())
        .bind("")
        .bind("")
        .bind(intoCartTime())
        .bind(line.sellerId())
        .bind(line.sellerName())
        .bind(line.deliveryType())
        .bind(line.waresStyle())
        .bind(line.projectId())
        .bind(line.paymentType())
        .bind(line.isPutGoods())
        .bind(line.storeRemainCount())
        .bind(line.moduleType())
        .bind(line.specialOfferStatus())
        .bind(line.specialOfferBuy())
        .bind(line.specialOfferPrice());
    if (insert.run())
        return true;
    foundation::Log::warning("insert data failed!");
    return false;
}

// Service lines are told apart from goods lines of the same id by their type.
bool DBOperation::isServiceInCart(
    const std::string& table, const std::optional<std::string>& serviceId, const std::optional<std::string>& project)
{
    DBStatement query(
        prepare("select count(*) from " + quotedName(table) + " where type = 1 and wsid IS ? and projectid IS ?"));
    query.bind(serviceId).bind(project);
    return query.next() && query.integer(0) != 0;
}

bool DBOperation::insertServiceLine(
    const std::string& table, const CartService& service, const std::optional<std::string>& project)
{
    DBStatement insert(prepare("insert into " + quotedName(table)
        + " (type,wsid,wsname,count,originalprice,currentprice,picurl,appointmentType,servicetime,intocarttime,"
          "projectid) values(1,?,?,1,?,?,?,?,?,?,?)"));
    insert.bind(service.serviceId)
        .bind(service.serviceName)
        .bind(service.servicePrice)
        .bind(service.servicePrice)
        .bind(service.servicePicUrl)
        .bind(service.appointmentType)
        .bind(service.serviceTime)
        .bind(intoCartTime())
        .bind(project);
    if (insert.run())
        return true;
    foundation::Log::warning("insert data failed!");
    return false;
}

bool DBOperation::deleteProjectLines(const std::string& table, const std::optional<std::string>& project)
{
    DBStatement remove(prepare("delete from " + quotedName(table) + " where projectid IS ?"));
    remove.bind(project);
    return remove.run();
}

// "yyyyMMddHHmmss" and six digits of the second, so the text order is the time order. Stamps only grow
// within a run, so two changes in the same microsecond (or under a fixed test clock) keep their order.
std::string DBOperation::intoCartTime()
{
    using namespace std::chrono;
    auto now = time_point_cast<microseconds>(foundation::Clock::now());
    if (now <= m_lastStamp)
        now = time_point_cast<microseconds>(m_lastStamp) + microseconds(1);
    m_lastStamp = now;
    auto micros = std::to_string(now.time_since_epoch().count() % 1000000);
    return foundation::DateFormat::format(now, "yyyyMMddHHmmss") + std::string(6 - micros.size(), '0') + micros;
}

template <class Change>
auto DBOperation::changeCartTable(Change&& change)
{
    using Answer = decltype(change(std::declval<const std::string&>(), std::declval<DBTransaction&>()));
    std::lock_guard lock(m_mutex);
    auto table = cartTable(Use::Change);
    if (!table)
        return Answer(false);
    DBTransaction transaction([this](const char* sql) { return execute(sql); });
    if (!transaction.begun())
        return Answer(false);
    return change(*table, transaction);
}

bool DBOperation::insertWaresData(const CartWares& wares)
{
    return cartChanged(changeCartTable([&](const std::string& table, DBTransaction& transaction) {
        auto project = currentProject();
        bool done = false;
        if (isTableExist(table)) {
            auto count = getWaresCountInCart(table, wares.goodsId, wares.selectedStyle, project);
            if (count) {
                // A line left at no units is counted up from nothing rather than added a second time.
                done = updateCount(
                    table, wares.goodsId, wares.selectedStyle, project, std::max<int64_t>(*count, 0) + 1);
            } else {
                addMissingColumns(table, kLocalLineColumns);
                done = insertLocalLine(table, wares, project);
            }
        } else if (createCartDataTable(table)) {
            addMissingColumns(table, kLocalLineColumns);
            done = insertLocalLine(table, wares, project);
        }
        return done && transaction.commit();
    }));
}

bool DBOperation::addWaresToCart(const CartWares& wares)
{
    if (insertWaresData(wares))
        return true;
    Common::showBottomToast(addFailureMessage());
    return false;
}

bool DBOperation::insertServiceData(const CartService& service)
{
    if (auto added = addServiceLine(service))
        return cartChanged(*added);
    // Shown once the lock is released, so whatever the alert sets off may use the cart again.
    Common::showNoticeAlertView("提示", "该服务已经在购物车中");
    return false;
}

std::optional<bool> DBOperation::addServiceLine(const CartService& service)
{
    return changeCartTable([&](const std::string& table, DBTransaction& transaction) -> std::optional<bool> {
        auto project = currentProject();
        if (isTableExist(table)) {
            if (isServiceInCart(table, service.serviceId, project))
                return std::nullopt;
        } else if (!createCartDataTable(table)) {
            return false;
        }
        return insertServiceLine(table, service, project) && transaction.commit();
    });
}

bool DBOperation::updateWaresData(
    const std::optional<std::string>& goodsId, const std::optional<std::string>& waresStyle, int64_t count)
{
    return cartChanged([&] {
        std::lock_guard lock(m_mutex);
        auto table = cartTable(Use::Change);
        if (!table || !isTableExist(*table))
            return false;
        return updateCount(*table, goodsId, waresStyle, currentProject(), count);
    }());
}

bool DBOperation::syncWaresDataFromServer(const ShopCartModel& line)
{
    return cartChanged(changeCartTable([&](const std::string& table, DBTransaction& transaction) {
        if (!isTableExist(table) && !createCartDataTable(table))
            return false;
        addMissingColumns(table, kServerLineColumns);
        return insertServerLine(table, line) && transaction.commit();
    }));
}

bool DBOperation::replaceCartDataFromServer(const ShopCartModel::List& lines)
{
    return cartChanged(changeCartTable([&](const std::string& table, DBTransaction& transaction) {
        if (!isTableExist(table)) {
            if (lines.empty())
                return true;
            if (!createCartDataTable(table))
                return false;
        }
        addMissingColumns(table, kServerLineColumns);

        // The server's cart holds the lines of every project the user shops in; each project it answers for is
        // replaced whole, so lines that were already here are not added a second time.
        std::set<std::optional<std::string>> projects { currentProject() };
        for (const auto& line : lines) {
            if (line)
                projects.insert(line->projectId());
        }
        auto removed = std::all_of(
            projects.begin(), projects.end(), [&](const auto& project) { return deleteProjectLines(table, project); });
        auto inserted = removed && std::all_of(lines.begin(), lines.end(), [&](const auto& line) {
            return !line || insertServerLine(table, *line);
        });
        if (!inserted)
            return false;
        return transaction.commit();
    }));
}

ShopCartModel::List DBOperation::getAllWaresOrServiceDataInCartByType(int64_t type)
{
    std::lock_guard lock(m_mutex);
    ShopCartModel::List lines;
    auto table = cartTable();
    if (!table || !isTableExist(*table))
        return lines;
    DBStatement query(prepare("select * from " + quotedName(*table)
        + " where type=? and projectid IS ? order by intocarttime desc, id desc"));
    query.bind(type).bind(currentProject());
    while (query.next())
        lines.push_back(BaseModel::fromResultRow<ShopCartModel>(query.row()));
    return lines;
}

std::shared_ptr<ShopCartModel> DBOperation::selectLatestDataFromCart()
{
    std::lock_guard lock(m_mutex);
    auto latest = std::make_shared<ShopCartModel>();
    auto table = cartTable();
    if (!table || !isTableExist(*table))
        return latest;
    auto name = quotedName(*table);
    DBStatement query(prepare(
        "select * from " + name + " where (intocarttime=(select max(intocarttime) from " + name + ")) order by id"));
    while (query.next())
        latest = BaseModel::fromResultRow<ShopCartModel>(query.row());
    return latest;
}

int64_t DBOperation::getTotalWaresAndServicesCountInCart()
{
    std::lock_guard lock(m_mutex);
    auto table = cartTable();
    if (!table || !isTableExist(*table))
        return 0;
    DBStatement query(prepare("select count from " + quotedName(*table) + " where projectid IS ?"));
    query.bind(currentProject());
    int64_t total = 0;
    while (query.next())
        total += query.integer(0);
    return total;
}

bool DBOperation::deleteWaresDataFromCart(
    const std::optional<std::string>& goodsId, const std::optional<std::string>& waresStyle)
{
    return cartChanged([&] {
        std::lock_guard lock(m_mutex);
        auto table = cartTable(Use::Change);
        if (!table)
            return false;
        DBStatement remove(prepare("delete from " + quotedName(*table) + kLineMatch));
        remove.bind(goodsId).bind(waresStyle).bind(currentProject());
        return remove.run();
    }());
}

bool DBOperation::deleteCartAllData()
{
    return cartChanged([&] {
        std::lock_guard lock(m_mutex);
        auto table = cartTable(Use::Change);
        if (!table)
            return false;
        return deleteProjectLines(*table, currentProject());
    }());
}
