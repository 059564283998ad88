#pragma once

#include "app/CartWares.h"
#include "app/ShopCartModel.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The local shopping cart: one table per account ("shop_cart_list_" + account) in "Brellisk.db" in the
// app's documents folder. Rows are cart lines read back as ShopCartModel; the current project is the
// user default "projectId". Every operation answers its empty result (false, 0, an empty list or an
// empty record) without touching the file while nobody is signed in.
//
// The connection stays open while the app's home stays the same, so an operation costs no open and close;
// a new home (AppHome::setRoot) reopens on the next call. The file runs in WAL mode with synchronous=NORMAL:
// a crash or power cut never damages it, and the statements that belong together run in one transaction.
// Every value is bound, and the table name is quoted as an identifier, so any account and any text is safe.
class DBOperation {
public:
    static DBOperation& Instance();

    DBOperation(const DBOperation&) = delete;
    DBOperation& operator=(const DBOperation&) = delete;
    DBOperation(DBOperation&&) = delete;
    DBOperation& operator=(DBOperation&&) = delete;

    // Opens (or creates) the file in the current home; start-up calls it once to check the file.
    bool open();
    void close();
    static std::filesystem::path databasePath();
    static std::string tableName(const std::string& account);

    // One more unit of a goods item in the current project: a new line, or the line's count plus one.
    bool insertWaresData(const CartWares&);
    // Sets the count of the current project's line of that goods and style, and stamps it as the latest.
    bool updateWaresData(
        const std::optional<std::string>& goodsId, const std::optional<std::string>& waresStyle, int64_t count);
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

private:
    DBOperation() = default;
    ~DBOperation();

    // The table of the signed-in account, the file open; nothing when nobody is signed in or it cannot open.
    std::optional<std::string> cartTable();
    bool openLocked();
    void closeLocked();
    sqlite3_stmt* prepare(const std::string& sql);
    bool execute(const char* sql);

    bool isTableExist(const std::string& table);
    bool createCartDataTable(const std::string& table);
    void addMissingColumns(const std::string& table, const std::vector<const char*>& columns);
    // The count of the line, or nothing when there is no such line.
    std::optional<int64_t> getWaresCountInCart(const std::string& table, const std::optional<std::string>& goodsId,
        const std::optional<std::string>& waresStyle, const std::optional<std::string>& project);
    bool updateCount(const std::string& table, const std::optional<std::string>& goodsId,
        const std::optional<std::string>& waresStyle, const std::optional<std::string>& project, int64_t count);
    bool insertLocalLine(const std::string& table, const CartWares&, const std::optional<std::string>& project);
    bool insertServerLine(const std::string& table, const ShopCartModel&);
    bool deleteProjectLines(const std::string& table, const std::optional<std::string>& project);
    std::string intoCartTime();

    std::mutex m_mutex;
    sqlite3* m_db { nullptr };
    unsigned m_generation { 0 };
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    std::chrono::system_clock::time_point m_lastStamp {};
};
