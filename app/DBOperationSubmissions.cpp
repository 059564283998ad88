#include "app/DBOperation.h"

#include "app/DBStatement.h"
#include "app/DBTransaction.h"
#include "platform/net/Http.h"

#include <charconv>

namespace {

// Both names are also written out literally inside the SQL below, so renaming a table means
// changing every statement that names it.
constexpr const char* kPendingTable = "PendingSubOrderTable";
constexpr const char* kPaymentTable = "KeptPaymentTable";

// A line's goods id and style as form keys and values: "=" and the text when present, nothing when absent, so
// that an absent style finds its own cart line again.
std::string encodeLines(const std::vector<PendingSubOrder::Line>& lines)
{
    net::Fields fields;
    // Example: the line {"G1", absent} becomes the key "=G1" with an empty value, and {"G1", ""}
    // becomes "=G1" and "=". decodeLines reads the bare empty value back as absent and "=" as an
    // empty style.
    auto part = [](const std::optional<std::string>& text) { return text ? "=" + *text : std::string(); };
    for (auto& [goodsId, style] : lines)
        fields.emplace_back(part(goodsId), part(style));
    return net::formEncode(fields);
}

std::vector<PendingSubOrder::Line> decodeLines(const std::string& text)
{
    std::vector<PendingSubOrder::Line> lines;
    // Text without the leading "=" marker is absent. Otherwise the marker is stripped, so "="
    // alone decodes to an empty string.
    auto part = [](const std::string& field) -> std::optional<std::string> {
        if (field.empty() || field.front() != '=')
            return std::nullopt;
        return field.substr(1);
    };
    // An empty column means the sub-order has no lines, so it is not decoded.
    if (text.empty())
        return lines;
    for (auto& [goodsId, style] : net::formDecode(text))
        lines.emplace_back(part(goodsId), part(style));
    return lines;
}

}

bool DBOperation::keepPendingSubOrders(const std::vector<PendingSubOrder>& subOrders)
{
    std::lock_guard lock(m_mutex);
    if (!openForChangeLocked())
        return false;
    // Table creation, column additions and every insert share this transaction. Any early return
    // leaves before the commit, which is what makes the batch all or none.
    DBTransaction transaction([this](const char* sql) { return execute(sql); });
    if (!transaction.begun())
        return false;
    if (!isTableExist(kPendingTable)
        && !execute("CREATE TABLE PendingSubOrderTable (subOrderNo TEXT PRIMARY KEY NOT NULL, account TEXT NOT NULL, "
                    "mainOrderNo TEXT NOT NULL, params TEXT NOT NULL, lines TEXT NOT NULL, operation TEXT, "
                    "idempotencyKey TEXT)"))
        return false;
    // A table of an older app gains the operation and the key; its rows are the confirm-order page's.
    addMissingColumns(kPendingTable, { "operation", "idempotencyKey" });
    for (auto& each : subOrders) {
        // The statement is prepared once per connection, so each pass reuses it. The DBStatement
        // resets it and clears its bindings when the pass ends.
        DBStatement insert(prepare("INSERT OR REPLACE INTO PendingSubOrderTable (subOrderNo, account, mainOrderNo, "
                                   "params, lines, operation, idempotencyKey) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        // The seven binds must follow the column order of the INSERT.
        insert.bind(each.subOrderNo).bind(each.account).bind(each.mainOrderNo);
        insert.bind(net::formEncode(each.params)).bind(encodeLines(each.lines)).bind(each.operation);
        insert.bind(each.idempotencyKey);
        // The first failed insert returns before the commit, so none of the batch is kept.
        if (!insert.run())
            return false;
    }
    return transaction.commit();
}

std::vector<PendingSubOrder> DBOperation::pendingSubOrders(const std::string& account, const std::string& operation)
{
    std::lock_guard lock(m_mutex);
    std::vector<PendingSubOrder> found;
    // An empty account answers nothing, without opening the file.
    if (account.empty() || !openLocked() || !isTableExist(kPendingTable))
        return found;
    // A table of an older app, where the column cannot be added (a file open for reading only), holds the
    // confirm-order page's sub-orders only.
    auto hasColumn = [this](const char* name) {
        DBStatement columns(prepare("select count(*) from pragma_table_info(?) where name = ?"));
        columns.bind(std::string(kPendingTable)).bind(std::string(name));
        return columns.next() && columns.integer(0) == 1;
    };
    bool withOperation = hasColumn("operation");
    // The key column is looked for only where the operation column exists, because both were added
    // together.
    bool withKey = withOperation && hasColumn("idempotencyKey");
    // Without the operation column, every row belongs to the confirm-order page, so asking for any
    // other operation finds nothing.
    if (!withOperation && !operation.empty())
        return found;
    // IFNULL makes a row whose operation is NULL (an older row that gained the column later) match
    // the empty operation of the confirm-order page.
    DBStatement query(prepare(withKey ? "SELECT subOrderNo, mainOrderNo, params, lines, idempotencyKey "
                                        "FROM PendingSubOrderTable WHERE account = ? AND IFNULL(operation, '') = ? "
                                        "ORDER BY rowid"
            : withOperation           ? "SELECT subOrderNo, mainOrderNo, params, lines FROM PendingSubOrderTable "
                                        "WHERE account = ? AND IFNULL(operation, '') = ? ORDER BY rowid"
                                      : "SELECT subOrderNo, mainOrderNo, params, lines FROM PendingSubOrderTable "
                                        "WHERE account = ? ORDER BY rowid"));
    query.bind(account);
    // The operation is bound only for the two queries that have a second placeholder.
    if (withOperation)
        query.bind(operation);
    while (query.next()) {
        PendingSubOrder each;
        each.account = account;
        // The operation is not selected; every returned row matched the requested one, so the
        // request's value is copied in.
        each.operation = operation;
        each.subOrderNo = query.text(0).value_or("");
        each.mainOrderNo = query.text(1).value_or("");
        auto params = query.text(2).value_or("");
        if (!params.empty())
            each.params = net::formDecode(params);
        each.lines = decodeLines(query.text(3).value_or(""));
        if (withKey)
            each.idempotencyKey = query.text(4).value_or("");
        found.push_back(std::move(each));
    }
    return found;
}

bool DBOperation::forgetPendingSubOrder(const std::string& subOrderNo)
{
    std::lock_guard lock(m_mutex);
    if (!openLocked() || !isTableExist(kPendingTable))
        return false;
    DBStatement remove(prepare("DELETE FROM PendingSubOrderTable WHERE subOrderNo = ?"));
    remove.bind(subOrderNo);
    // Deleting a number that is not stored still succeeds and answers true.
    return remove.run();
}

const char* KeptPayment::roadName(Road road)
{
    switch (road) {
    case Road::Goods:
        return "goods";
    case Road::GroupBuy:
        return "groupbuy";
    case Road::ServiceOrder:
        return "serviceorder";
    case Road::Booking:
        return "booking";
    case Road::Bill:
        return "bill";
    case Road::Prepay:
        return "prepay";
    case Road::WebPage:
        return "webpage";
    }
    // Reached only for a value outside the enumerators, which is then stored as a goods payment.
    return "goods";
}

KeptPayment::Road KeptPayment::roadNamed(const std::optional<std::string>& name)
{
    // Goods is left out of the loop on purpose: any unknown name, or an absent one (a NULL road
    // from an older row), falls through to Goods.
    for (auto road : { Road::GroupBuy, Road::ServiceOrder, Road::Booking, Road::Bill, Road::Prepay, Road::WebPage }) {
        if (name && *name == roadName(road))
            return road;
    }
    return Road::Goods;
}

bool DBOperation::paymentTableReadyLocked(bool create)
{
    if (!isTableExist(kPaymentTable)) {
        // A missing table is made only when create is set, so the read path never creates it.
        return create
            && execute("CREATE TABLE KeptPaymentTable (tradeNo TEXT PRIMARY KEY NOT NULL, account TEXT NOT NULL, "
                       "orderNos TEXT NOT NULL, amountCents TEXT NOT NULL, road TEXT, module TEXT, operation TEXT, "
                       "parameters TEXT, element TEXT, refused TEXT)");
    }
    // A table of an older app holds goods payments only: its rows stay, and read as goods payments.
    addMissingColumns(kPaymentTable, { "road", "module", "operation", "parameters", "element", "refused" });
    return true;
}

bool DBOperation::keepPayment(const KeptPayment& payment)
{
    std::lock_guard lock(m_mutex);
    // An empty trade number is refused, which keeps real payments apart from the empty-numbered
    // probe row written by keepingProblem.
    if (payment.tradeNo.empty() || !openForChangeLocked() || !paymentTableReadyLocked(true))
        return false;
    // Order numbers are stored as form keys with empty values; keptPayments reads back only the
    // keys.
    net::Fields orderNos;
    for (auto& orderNo : payment.orderNos)
        orderNos.emplace_back(orderNo, "");
    net::Fields parameters(payment.parameters.begin(), payment.parameters.end());
    // Kept again, a payment keeps its place among the others.
    DBStatement upsert(prepare(
        "INSERT INTO KeptPaymentTable (tradeNo, account, orderNos, amountCents, road, module, operation, parameters, "
        "element, refused) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(tradeNo) DO UPDATE SET account = excluded.account, orderNos = excluded.orderNos, "
        "amountCents = excluded.amountCents, road = excluded.road, module = excluded.module, "
        "operation = excluded.operation, parameters = excluded.parameters, element = excluded.element, "
        "refused = excluded.refused"));
    // The ten binds follow the column list. The amount is stored as decimal text and the refusal
    // as "1" or "0". Updating on conflict keeps the existing row and its rowid, whereas a replace
    // would delete and reinsert it; ORDER BY rowid therefore keeps a payment's first-kept place.
    upsert.bind(payment.tradeNo).bind(payment.account).bind(net::formEncode(orderNos));
    upsert.bind(std::to_string(payment.amountCents)).bind(std::string(KeptPayment::roadName(payment.road)));
    upsert.bind(payment.module).bind(payment.operation).bind(net::formEncode(parameters)).bind(payment.element);
    upsert.bind(std::string(payment.refused ? "1" : "0"));
    return upsert.run();
}

std::vector<KeptPayment> DBOperation::keptPayments(const std::string& account)
{
    std::lock_guard lock(m_mutex);
    std::vector<KeptPayment> found;
    if (account.empty() || !openLocked() || !isTableExist(kPaymentTable))
        return found;
    // Columns an older table lacks, where they cannot be added (a file open for reading only), read as missing.
    paymentTableReadyLocked(false);
    bool current = true;
    {
        DBStatement columns(prepare("select count(*) from pragma_table_info(?) where name = 'refused'"));
        columns.bind(std::string(kPaymentTable));
        // Only "refused" is tested, as the sign that the newer columns are present; without it,
        // just the first three columns are read.
        current = columns.next() && columns.integer(0) == 1;
    }
    DBStatement query(prepare(current
            ? "SELECT tradeNo, orderNos, amountCents, road, module, operation, parameters, element, refused "
              "FROM KeptPaymentTable WHERE account = ? ORDER BY rowid"
            : "SELECT tradeNo, orderNos, amountCents FROM KeptPaymentTable WHERE account = ? ORDER BY rowid"));
    query.bind(account);
    while (query.next()) {
        KeptPayment each;
        each.account = account;
        each.tradeNo = query.text(0).value_or("");
        auto orderNos = query.text(1).value_or("");
        if (!orderNos.empty()) {
            for (auto& [orderNo, unused] : net::formDecode(orderNos))
                each.orderNos.push_back(orderNo);
        }
        auto amount = query.text(2).value_or("");
        // Example: "1250" gives 1250. Text that does not parse leaves amountCents at its
        // default-constructed value.
        std::from_chars(amount.data(), amount.data() + amount.size(), each.amountCents);
        if (current) {
            // A NULL road, as in rows kept before the column existed, reads as a goods payment.
            each.road = KeptPayment::roadNamed(query.text(3));
            each.module = query.text(4).value_or("");
            each.operation = query.text(5).value_or("");
            auto parameters = query.text(6).value_or("");
            if (!parameters.empty()) {
                for (auto& field : net::formDecode(parameters))
                    each.parameters.emplace_back(field.first, field.second);
            }
            each.element = query.text(7).value_or("");
            // Only the exact text "1" counts as refused; NULL or anything else reads as not
            // refused.
            each.refused = query.text(8).value_or("") == "1";
        }
        found.push_back(std::move(each));
    }
    return found;
}

bool DBOperation::forgetPayment(const std::string& tradeNo)
{
    std::lock_guard lock(m_mutex);
    if (!openLocked() || !isTableExist(kPaymentTable))
        return false;
    DBStatement remove(prepare("DELETE FROM KeptPaymentTable WHERE tradeNo = ?"));
    remove.bind(tradeNo);
    return remove.run();
}

std::optional<std::string> DBOperation::keepingProblem()
{
    bool kept = false;
    {
        std::lock_guard lock(m_mutex);
        if (openForChangeLocked()) {
            DBTransaction transaction([this](const char* sql) { return execute(sql); });
            // The probe writes and then deletes an empty-numbered row, and commits, so both the
            // write and the commit to the file are exercised. A real payment never carries an
            // empty number, so the probe cannot overwrite one.
            kept = transaction.begun() && paymentTableReadyLocked(true)
                && execute("INSERT OR REPLACE INTO KeptPaymentTable (tradeNo, account, orderNos, amountCents) "
                           "VALUES ('', '', '', '0')")
                && execute("DELETE FROM KeptPaymentTable WHERE tradeNo = ''") && transaction.commit();
        }
    }
    // Any failed step, including failing to open for a change, falls through to the resident's
    // message.
    if (kept)
        return std::nullopt;
    return keepFailureMessage();
}
