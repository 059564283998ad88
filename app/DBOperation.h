#pragma once

#include "app/CartService.h"
#include "app/CartWares.h"
#include "app/CommunityMessage.h"
#include "app/ConstantSql.h"
#include "app/DBFailure.h"
#include "app/KeptPayment.h"
#include "app/PendingSubOrder.h"
#include "app/ShopCartModel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class DBStatement;
class SqliteLibrary;

// The local shopping cart: one table per account ("shop_cart_list_" + account) in "Brellisk.db" in the
// app's documents folder. Rows are cart lines read back as ShopCartModel; the current project is the
// user default "projectId". Every operation answers its empty result (false, 0, an empty list or an
// empty record) without touching the file while nobody is signed in.
//
// The connection stays open while the app's home stays the same, so an operation costs no open and close;
// a new home (AppHome::setRoot) reopens on the next call. The file runs in WAL mode with synchronous=NORMAL:
// a crash or power cut never damages it, and the statements that belong together run in one transaction.
// Every value is bound, and the table name is quoted as an identifier, so any account and any text is safe.
//
// The same file holds the community messages in one table "CommunityMessageTable" for every account (each
// record names its user); its operations (DBOperationMessages.cpp) need nobody signed in.
class DBOperation {
public:
    static DBOperation& Instance();

    DBOperation(const DBOperation&) = delete;
    DBOperation& operator=(const DBOperation&) = delete;
    DBOperation(DBOperation&&) = delete;
    DBOperation& operator=(DBOperation&&) = delete;

    // Opens (or creates) the file in the current home and checks it; the connection then stays open until close()
    // or a new home, so later calls do not check again. A file that fails the check (torn, overwritten, not a
    // database, cut shorter than a page, holding fewer tables than it was given, or a table of the app's name without
    // the columns the app reads) is kept aside as
    // "Brellisk.db.damaged-<time>" and a new one made; takeRecovered() then answers true once, so the app can tell
    // the resident and refill the cart from the server. A file that cannot be written, or whose storage takes
    // nothing more (a full disk), is opened for reading: reads answer, changes fail. On a full disk a change of the
    // cart first opens the file again, so the cart takes changes once space is freed.
    bool open();
    // open() on a thread of its own, as start-up runs it: loading SQLite and the check, which reads the whole file,
    // take a while. done(opened) then runs on the main loop. Calls from other threads meanwhile wait for it, even
    // those made before it began, so SQLite is always loaded and the file checked on that thread.
    void openInBackground(std::function<void(bool)> done);
    // Waits until a check started by openInBackground() has ended; at once when none runs.
    void waitForBackgroundOpen();
    void close();
    // Whether the last open replaced a damaged file; true only for the first call after it.
    bool takeRecovered();
    // Whether the file is open for reading only.
    bool isReadOnly();
    // Why the cart cannot keep changes, in the resident's words: its file can only be read, or the phone's storage
    // is full. Nothing while the file takes changes and the last change of the cart did not fail for such a reason.
    // A full storage is also told once a run through FullStorageNotice.
    std::optional<std::string> storageProblem();
    // What to tell the resident when adding to the cart failed.
    std::string addFailureMessage();
    static std::filesystem::path databasePath();
    // Where the next connection gets SQLite from (SqliteLibrary::load unless set; an empty loader restores that).
    // Without the library nothing opens: every operation answers as for a file that cannot be opened.
    using LibraryLoader = std::function<const SqliteLibrary*(std::string& error)>;
    void setLibraryLoader(LibraryLoader);
    static std::string tableName(const std::string& account);

    // One more unit of a goods item in the current project: a new line, or the line's count plus one.
    bool insertWaresData(const CartWares&);
    // insertWaresData() for a goods page: when the cart cannot take the goods, the resident is told why (a
    // toast) and the answer is false; the page must then send nothing to the server's cart, whose copy would
    // get the line changed last instead.
    bool addWaresToCart(const CartWares&);
    // Sets the count of the current project's line of that goods and style, and stamps it as the latest.
    bool updateWaresData(
        const std::optional<std::string>& goodsId, const std::optional<std::string>& waresStyle, int64_t count);
    // One home service in the current project: a new service line of one unit, newest of the cart. A service
    // already there (same id, a service line of the current project) is refused with the alert "提示" /
    // "该服务已经在购物车中" and the answer false.
    bool insertServiceData(const CartService&);
    // Inserts one line of the server's cart under its own project, without looking for an existing line.
    bool syncWaresDataFromServer(const ShopCartModel&);
    // Rebuilds the local cart from the server's cart in one transaction: removes the lines of the current
    // project and of every project the server's lines carry, then inserts those lines. On any failure
    // nothing changes.
    bool replaceCartDataFromServer(const ShopCartModel::List&);

    // The current project's lines of one type (0 goods, 1 service), newest first.
    ShopCartModel::List getAllWaresOrServiceDataInCartByType(int64_t type);
    // The line changed last in any project, or an empty record.
    std::shared_ptr<ShopCartModel> selectLatestDataFromCart();
    // The sum of the current project's quantities.
    int64_t getTotalWaresAndServicesCountInCart();

    bool deleteWaresDataFromCart(
        const std::optional<std::string>& goodsId, const std::optional<std::string>& waresStyle);
    // Removes the current project's lines; other projects and other accounts stay.
    bool deleteCartAllData();

    // Stores the message: a new row, or the rows of its message id rewritten; creates the table when missing
    // and gives an older table the columns "userId" and "messageType". A message without an id is always a
    // new row. Answers whether it was stored.
    bool updateCommunityMessage(const CommunityMessage&);
    // Removes the rows of the message's id; a message without an id removes nothing and answers false.
    bool deleteCommunityMessage(const CommunityMessage&);
    // Every stored message in the order it was first stored.
    CommunityMessage::List selectAllCommunityMessage();
    // The rows of one of the code's own statements over the message table, with its values bound in order.
    CommunityMessage::List selectCommunityMessagesWithSql(ConstantSql, const std::vector<std::string>& arguments = {});
    // The first stored row of the message's id, or null (always null for a message without an id).
    std::shared_ptr<CommunityMessage> selectCommunityMessage(const CommunityMessage&);

    // Goods order submissions whose outcome is not known yet (PendingSubOrder.h): one row per sub-order in
    // "PendingSubOrderTable" for every account (DBOperationSubmissions.cpp), needing nobody signed in. Keeping
    // stores every sub-order given, in one transaction, all or none; a sub-order number kept again is replaced.
    bool keepPendingSubOrders(const std::vector<PendingSubOrder>&);
    // The account's kept sub-orders sent to `operation` (PendingSubOrder::operation; the confirm-order page's
    // when empty), in the order they were kept.
    std::vector<PendingSubOrder> pendingSubOrders(const std::string& account, const std::string& operation = {});
    // Drops a sub-order once its outcome is known.
    bool forgetPendingSubOrder(const std::string& subOrderNo);

    // Payments the wallet made that the operator has not acknowledged yet (KeptPayment.h): one row per trade
    // number in "KeptPaymentTable", for every account, with its road and what its acknowledgement needs. A trade
    // number kept again is replaced. A table of an older app gains the newer columns; its rows read as goods
    // payments.
    bool keepPayment(const KeptPayment&);
    // The account's kept payments in the order they were first kept.
    std::vector<KeptPayment> keptPayments(const std::string& account);
    // Drops a payment once the operator has acknowledged it.
    bool forgetPayment(const std::string& tradeNo);

    // Whether the store can keep what must be kept before anything is sent (a submission, a payment): it writes a
    // row among the kept payments and takes it away again, committed. Nothing when it can; otherwise the
    // resident's words for why not (keepFailureMessage).
    std::optional<std::string> keepingProblem();
    // What to tell the resident when a submission or a payment could not be kept, so nothing was sent: the
    // phone's storage is full ("手机存储空间已满，请清理后重试"), the file can only be read, or the store failed.
    std::string keepFailureMessage();

private:
    DBOperation() = default;
    ~DBOperation();

    // The table of the signed-in account, the file open; nothing when nobody is signed in or it cannot open. For a
    // change, a file opened for reading only because its storage was full is opened again first.
    enum class Use { Read, Change };
    std::optional<std::string> cartTable(Use = Use::Read);
    // Runs change(table, transaction) on the cart table, opened for a change, within one transaction under the
    // lock; without such a table, or when the transaction does not begin, the answer is false. The change
    // commits the transaction when all it did succeeded; otherwise it is rolled back.
    template <class Change>
    auto changeCartTable(Change&& change);
    // Waits for a running background open, then opens on this thread when not open yet.
    bool openLocked();
    bool openNowLocked();
    // Open, and for a change: a file opened for reading only because its storage was full is opened again first,
    // so that it takes changes once more when its storage does.
    bool openForChangeLocked();
    void closeLocked();
    // The connection to the file at the path, or null; read-only when the file cannot be written.
    sqlite3* connect(const std::filesystem::path& path);
    // A read-only connection that takes the file as unchanging, so it touches no journal; null when there is no file.
    sqlite3* connectUnchanging(const std::filesystem::path& path);
    // Unwritable: the check could not run because nothing could be written beside the file (a full disk).
    enum class Check { Whole, Damaged, Unwritable, Unreadable };
    // SQLite's quick check of the open file.
    Check quickCheck();
    // Whether the file holds fewer tables than the app gave it (its count is kept in the file's user version).
    bool lostTables();
    // Whether one of the app's tables lacks a column the app reads (one it was first made with): the table is
    // not the app's, and every use of it would fail. Columns added later are added when missing.
    bool foreignTables();
    // Keeps the count of the app's tables in the file's user version; run in the transaction that made a table.
    void recordTables();
    int64_t recordedTables();
    int64_t tableCount();
    // Moves the file and its journals aside under the time; false when they could not be moved.
    bool keepDamagedFileAside(const std::filesystem::path& path);
    void useJournal();
    // The statement, prepared once per connection; one that does not prepare does nothing.
    DBStatement prepare(const std::string& sql);
    sqlite3_stmt* cachedStatement(const std::string& sql);
    bool execute(const char* sql);

    bool isTableExist(const std::string& table);
    bool createCartDataTable(const std::string& table);
    void addMissingColumns(const std::string& table, const std::vector<const char*>& columns);
    // The kept payments' table with every column (made when `create`); false when there is none.
    bool paymentTableReadyLocked(bool create);
    // The count of the line, or nothing when there is no such line.
    std::optional<int64_t> getWaresCountInCart(const std::string& table, const std::optional<std::string>& goodsId,
        const std::optional<std::string>& waresStyle, const std::optional<std::string>& project);
    bool updateCount(const std::string& table, const std::optional<std::string>& goodsId,
        const std::optional<std::string>& waresStyle, const std::optional<std::string>& project, int64_t count);
    bool insertLocalLine(const std::string& table, const CartWares&, const std::optional<std::string>& project);
    bool insertServerLine(const std::string& table, const ShopCartModel&);
    // Whether the service line was added; nothing when the service is already in the current project's cart.
    std::optional<bool> addServiceLine(const CartService&);
    bool isServiceInCart(const std::string& table, const std::optional<std::string>& serviceId,
        const std::optional<std::string>& project);
    bool insertServiceLine(const std::string& table, const CartService&, const std::optional<std::string>& project);
    bool deleteProjectLines(const std::string& table, const std::optional<std::string>& project);
    std::string intoCartTime();

    bool runWithArguments(const char* sql, const std::vector<std::string>& arguments);
    CommunityMessage::List selectMessages(const char* sql, const std::vector<std::string>& arguments);

    std::mutex m_mutex;
    // Started and joined by the main thread only.
    std::thread m_opener;
    // While the opener runs; others wait on m_openerDone.
    bool m_opening { false };
    std::condition_variable_any m_openerDone;
    LibraryLoader m_loadLibrary;
    // The library of the open connection.
    const SqliteLibrary* m_sqlite { nullptr };
    sqlite3* m_db { nullptr };
    unsigned m_generation { 0 };
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    std::chrono::system_clock::time_point m_lastStamp {};
    bool m_readOnly { false };
    bool m_recovered { false };
    // Why the file was opened for reading only: it cannot be written, or its storage was full.
    enum class Trouble { None, CannotWrite, Full };
    static Trouble troubleOf(const DBFailure&);
    Trouble m_openTrouble { Trouble::None };
    // The first failure of a statement on this connection since the cart's latest operation began.
    DBFailure m_failure;
};
