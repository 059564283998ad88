#pragma once

#include "money/SettleStep.h"
#include "server/ChargeRecordService.h"
#include "server/WebCashierService.h"
#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace operatorstub {

class Books;
struct RecordedRequest;
struct Reply;

// Pages of the operator's web application that the app frames. They know the resident only from the app's
// user agent (";kvtios(<user id>,<project id>)"); without it they ask for the app.
//
// "kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do": the property payment index, at the address
// the app builds (two slashes after the context path): the resident's house in the charge system (another
// of their houses by "buildingId"), its unpaid bill lines and their sum, and links to paying, to the payment
// list and to the payment home. "kvtapp/page/tazu/propertyPayment_Payment_payClientPage.do" asks to confirm
// paying every unpaid line of the house: it makes a serial number of its own, claims it in the operator's books
// for the resident and keeps what the house owes under it.
// Its 确认支付 leads to the wallet's web cashier (WebCashierService), which returns to the result page once paid, or to the
// index when the resident cancels.
// "kvtapp/page/tazu/propertyPayment_Payment_paidClientPage.do" pays the lines under that serial number only when
// the books show the wallet's payment of it, by that resident, of exactly what was owed, and only once
// (ChargeRecordService::payUnpaid); without such a payment it says that nothing was received and marks nothing
// paid. The cashier takes money only for an order still open (`open`): two orders of the same bills (the resident
// opened 去缴费 twice, in two homes) are both open until one is paid, and then the other is closed; its result
// page says the bills were paid, and that nothing was taken. The wallet's notice of the serial number's trade pays
// the lines the same way; the first result page of the serial number then shows them paid, and a later one that
// the payment was done before. The app frames these pages without a script bridge: the pages pay only through
// the cashier's links.
// "kvtapp/page/tazu/propertyPayment_Payment_orderListClientPage.do": the resident's payment orders;
// "kvtapp/surveyvote/survey/default.do": a survey of the banners ("appMId" names the resident), which links to
// a limited-time offer's goods page.
class OperatorWebPagesService : public ServiceModule {
public:
    static constexpr const char* kIndexPath { "kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do" };
    static constexpr const char* kPayPath { "kvtapp/page/tazu/propertyPayment_Payment_payClientPage.do" };
    static constexpr const char* kPaidPath { "kvtapp/page/tazu/propertyPayment_Payment_paidClientPage.do" };
    static constexpr const char* kOrderListPath { "kvtapp/page/tazu/propertyPayment_Payment_orderListClientPage.do" };
    static constexpr const char* kSurveyPath { "kvtapp/surveyvote/survey/default.do" };

    OperatorWebPagesService(const std::filesystem::path& dataDir, ChargeRecordService& charges);

    void install(StandInServer& server) override;
    // The operator's books, which hold the wallet's payments; without them no bill is paid here.
    void setBooks(Books& books);
    // Tells the cashier which of these pages' orders are still open (`open`).
    void holdTradesAt(WebCashierService& cashier);
    // Whether the order of a serial number is still to be paid: its lines not paid here, and its house owing
    // exactly what the order asked, once every other order of the house that the wallet paid has paid its lines.
    // An order whose lines another order, or another road, paid meanwhile is closed.
    bool open(const std::string& serial);

    // The points of the step that pays a serial number's lines (`kLinesPaid`, inside it, once the lines are paid and
    // before the serial number is marked as these pages' payment) and of the result page (`kResultAsked`, before it
    // looks), where a test makes the wallet's notice and the result page meet.
    static constexpr const char* kLinesPaid { "lines-paid" };
    static constexpr const char* kResultAsked { "result-asked" };
    money::StepPoints& stepPoints() { return m_points; }

    // The user and project ids that an agent carries, when it carries them.
    static std::optional<std::pair<std::string, std::string>> residentOf(const std::string& userAgent);

    Reply paymentIndex(const RecordedRequest& request) const;
    Reply payment(const RecordedRequest& request);
    Reply paid(const RecordedRequest& request);
    Reply orderList(const RecordedRequest& request) const;
    static Reply survey(const RecordedRequest& request);

private:
    // What a confirmation page asked for under its serial number.
    struct Due {
        std::string userId, buildingId;
        long long cents { 0 };
    };
    std::optional<Due> dueOf(const std::string& serial) const;
    // Pays the lines of the due under its serial number with the wallet's payment, when the books show it, and marks
    // the serial number as these pages' payment, in one step: the wallet's notice and the result page both settle
    // it, and neither may see the lines paid but the serial number not yet marked.
    std::optional<ChargeRecordService::Payment> settle(const std::string& serial, const Due& due);
    // The same, by a road that holds the step already.
    std::optional<ChargeRecordService::Payment> settleInStep(const std::string& serial, const Due& due);
    // Whether these pages paid the lines under the serial number; another road's record under it is not theirs.
    bool settledHere(const std::string& serial) const;
    // Whether the order's house owes what it asked and these pages did not pay it: the order waits for its payment.
    bool owes(const std::string& serial) const;
    // Settles every order of the house but `except` that the wallet paid and these pages did not settle yet.
    void settlePaidDues(const std::string& buildingId, const std::string& except);
    // Whether this is the first result page that shows the serial number paid.
    bool firstResultShown(const std::string& serial);

    ChargeRecordService& m_charges;
    // The operator's merchant account at the wallet's web cashier; without one bills cannot be paid here.
    std::optional<WebCashierService::Merchant> m_cashierAccount;
    Books* m_books { nullptr };
    // The server these pages are installed on: the wallet's notices go to its own address.
    const StandInServer* m_server { nullptr };
    money::StepPoints m_points;
    money::SettleStep m_step;
    mutable std::mutex m_mutex;
    unsigned m_serials { 0 };
    std::map<std::string, Due> m_dues; // by serial number
    std::set<std::string> m_resultsShown; // serial numbers whose result page was shown
    std::set<std::string> m_settled; // serial numbers whose lines these pages paid
};

}
