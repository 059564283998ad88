#pragma once

#include "money/SettleStep.h"
#include "server/OperatorServices.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class OrderService;

// After-sale applications over the orders module's store, under "kvtapp/rest/goodsModuleInfo/".
//
// "downloadAfterSalesReason" (GET) answers the reasons as "afterSalesReason" elements. "uploadAfterSaleFiles"
// and "uploadMessageFiles" link an uploaded photo ("fileId") to a record id ("orderId") and answer "1"; "0"
// for a file the file server never received, an empty record id, or a file linked to another record.
//
// "saveTbgAfterSale" (POST) opens an application on a paid order of the resident ("userid") and answers one
// "list" element with "result" and "msg". After-sales are per line: an application naming a line's goods
// ("goodsId") is that line's, one without is the whole order's. A line carries one open or approved
// application at a time, an open one of the whole order stands for every line, and the order's open and
// approved applications together ask at most what was paid; a paid service order closed before it was
// handled is refunded too. A goods line's application names its units ("returnGoodsNum", else the line's
// count when it names its line) and asks at most what the shared rule of money/LineRefund.h gives that many
// units of its line (of a line of the order, when it names none); type "3" needs the courier and waybill. A group-buy
// ticket refund ("allTicketsId", "returnGoodsNum") covers only unused tickets of that order, and at most the share of
// the amount paid that they stand for and what the order's open and approved ticket refunds leave of it; its tickets go
// to "退款中". The order's "asState" follows the application: "1" open, "2" refused, "3" approved, "4" withdrawn. The
// photos registered under "recordId" become the application's attachments; a record id already carried by another
// application is refused, and the same application sent again under its record id (its answer may have been lost) is
// answered "1" and kept once. "updateTbgAfterSale" changes an open or refused application of the resident and opens it
// again; a refused one opens again only while what it asks is still free, as a new application would find it (its
// tickets unused, its line not held by another application), and its tickets go back to "退款中".
// "getTbgAfterSaleDetail" (GET "orderId", "goodsId") answers the order's latest application for that line (any of
// the order's, without "goodsId", as its list asks) as a "tbgAfterSale" element. "cancelTbgAfterSaleState" (POST
// "afterSalesId", "userid") withdraws an open application of that resident ("1"; "0" otherwise); refunded tickets
// become unused again.
// "getTbgAfterSaleDealRecordDetail" ("afterSalesId") and "getTbgAfterSaleDealRecordDetailByTicketId"
// ("ticketId") answer the handling steps as "tbgAfterSaleDealRecord" elements, oldest first.
// "saveTbgMessageRecord" (POST "afterSalesId", "content", "userid", "recordId") adds the resident's message
// with the photos registered under its record id ("1"); a repeat under the same record id is kept once.
class AfterSaleService : public ServiceModule {
public:
    static constexpr const char* kReasonsPath = "kvtapp/rest/goodsModuleInfo/downloadAfterSalesReason";
    static constexpr const char* kFilesPath = "kvtapp/rest/goodsModuleInfo/uploadAfterSaleFiles";
    static constexpr const char* kMessageFilesPath = "kvtapp/rest/goodsModuleInfo/uploadMessageFiles";
    static constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveTbgAfterSale";
    static constexpr const char* kUpdatePath = "kvtapp/rest/goodsModuleInfo/updateTbgAfterSale";
    static constexpr const char* kDetailPath = "kvtapp/rest/goodsModuleInfo/getTbgAfterSaleDetail";
    static constexpr const char* kCancelPath = "kvtapp/rest/goodsModuleInfo/cancelTbgAfterSaleState";
    static constexpr const char* kHistoryPath = "kvtapp/rest/goodsModuleInfo/getTbgAfterSaleDealRecordDetail";
    static constexpr const char* kTicketHistoryPath
        = "kvtapp/rest/goodsModuleInfo/getTbgAfterSaleDealRecordDetailByTicketId";
    static constexpr const char* kMessagePath = "kvtapp/rest/goodsModuleInfo/saveTbgMessageRecord";

    // Refunded is the demo's seeded end of an approved application: the money went back.
    enum class State { Open, Refused, Approved, Withdrawn, Refunded };

    struct DealRecord {
        std::string operationId, operationName, operationTime, content, attachment;
    };
    struct Application {
        std::string afterSalesId, orderId, goodsId, userId, sellerId;
        std::string type, reason, expressCompany, waybill, refundAmount, details, returnGoodsNum, recordId;
        State state { State::Open };
        std::vector<std::string> ticketIds; // of a group-buy ticket refund
        std::vector<std::string> ticketNos;
        std::vector<std::string> attachments; // "<file id>.jpg"
        std::vector<DealRecord> records;
        std::vector<std::string> messageRecordIds;
    };

    // Seeded from seed/after-sales.xml under dataDir: the applications of the demo's orders under after-sale.
    AfterSaleService(const std::filesystem::path& dataDir, OrderService& orders);

    void install(StandInServer& server) override;

    std::vector<Application> applications() const;
    std::optional<Application> application(const std::string& afterSalesId) const;
    std::vector<std::string> filesOf(const std::string& recordId) const;
    // The seller's answer: approves or refuses an open application. False when there is none to answer.
    bool decide(const std::string& afterSalesId, bool approve);

    static std::string stateName(State state);

    // The point of the step in which an application is checked against its order and the order's other
    // applications and then kept (`kOrderLooked`, inside it, once the order's tickets and lines are read and before
    // they are checked), where a test makes two roads that take the same tickets meet. Every road names the step by
    // the order whose applications it changes.
    static constexpr const char* kOrderLooked { "order-looked-at" };
    money::StepPoints& stepPoints() { return m_points; }

    Reply registerFile(const StandInServer& server, const RecordedRequest& request);
    Reply save(const StandInServer& server, const RecordedRequest& request);
    Reply update(const StandInServer& server, const RecordedRequest& request);
    Reply detail(const RecordedRequest& request) const;
    Reply cancel(const RecordedRequest& request);
    Reply history(const RecordedRequest& request, bool byTicket) const;
    Reply message(const StandInServer& server, const RecordedRequest& request);

private:
    void seed(const std::filesystem::path& dataDir);
    Application* find(const std::string& afterSalesId);
    const Application* find(const std::string& afterSalesId) const;
    // The order the application is of (empty when there is none), which names the step for every road that changes
    // it: the roads that change one order's applications are roads of one key, whichever application each names.
    std::string orderOf(const std::string& afterSalesId) const;
    bool photosHeld(const StandInServer& server, const std::string& recordId) const;
    bool recordIdTaken(const std::string& recordId, const std::string& byApplication) const;
    // What the order's open and approved applications ask, in cents: its ticket refunds, or its line and
    // whole-order ones; `except` not counted. Called with the lock held.
    int64_t heldCents(const std::string& orderId, bool tickets, const Application* except = nullptr) const;
    // Whether an open or approved application other than `except` holds the line of the goods (any line, while
    // one of the whole order is open). Called with the lock held.
    bool lineHeld(const std::string& orderId, const std::string& goodsId, const Application* except = nullptr) const;
    void setOrderState(const Application& application);
    void setTickets(const Application& application, const std::string& status);
    void addRecord(Application& application, const std::string& name, const std::string& content,
        const std::vector<std::string>& attachments);

    OrderService& m_orders;
    money::StepPoints m_points;
    // Taken by every road that opens, changes, withdraws or answers an application, before it reads the order: the
    // tickets and lines an application takes are checked and taken in one step, which no other road comes between.
    money::SettleStep m_step;
    mutable std::mutex m_mutex;
    std::vector<Application> m_applications; // oldest first
    std::map<std::string, std::vector<std::string>> m_files; // record id to its file ids
    std::map<std::string, std::string> m_recordOfFile;
    int m_nextId { 1 };
    int m_nextRecord { 1 };
};

}
