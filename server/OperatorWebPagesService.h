#pragma once

#include "server/OperatorServices.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace operatorstub {

class ChargeRecordService;
struct RecordedRequest;
struct Reply;

// Pages of the operator's web application that the app frames. They know the resident only from the app's
// user agent (";kvtios(<user id>,<project id>)"); without it they ask for the app.
//
// "kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do": the property payment index, at the address
// the app builds (two slashes after the context path): the resident's house in the charge system (another
// of their houses by "buildingId"), its unpaid bill lines and their sum, and links to paying, to the payment
// list and to the payment home. "kvtapp/page/tazu/propertyPayment_Payment_payClientPage.do" asks to confirm
// paying every unpaid line of the house, and "kvtapp/page/tazu/propertyPayment_Payment_paidClientPage.do" pays
// them under the serial number the confirmation page made (once: a serial number pays only once);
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

    // The user and project ids that an agent carries, when it carries them.
    static std::optional<std::pair<std::string, std::string>> residentOf(const std::string& userAgent);

    Reply paymentIndex(const RecordedRequest& request) const;
    Reply payment(const RecordedRequest& request);
    Reply paid(const RecordedRequest& request);
    Reply orderList(const RecordedRequest& request) const;
    static Reply survey(const RecordedRequest& request);

private:
    ChargeRecordService& m_charges;
    std::atomic<unsigned> m_serials { 0 };
};

}
