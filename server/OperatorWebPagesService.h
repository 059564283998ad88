#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// Pages of the operator's web application that the app frames. They know the resident only from the app's
// user agent (";kvtios(<user id>,<project id>)"); without it they ask for the app.
//
// "kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do": the property payment index, at the address
// the app builds (two slashes after the context path), with links to the payment list and the payment home;
// "kvtapp/page/tazu/propertyPayment_Payment_orderListClientPage.do": the resident's payment orders;
// "kvtapp/surveyvote/survey/default.do": a survey of the banners ("appMId" names the resident), which links to
// a limited-time offer's goods page.
class OperatorWebPagesService : public ServiceModule {
public:
    static constexpr const char* kIndexPath { "kvtapp//page/tazu/propertyPayment_Payment_indexClientPage.do" };
    static constexpr const char* kOrderListPath { "kvtapp/page/tazu/propertyPayment_Payment_orderListClientPage.do" };
    static constexpr const char* kSurveyPath { "kvtapp/surveyvote/survey/default.do" };

    explicit OperatorWebPagesService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // The user and project ids that an agent carries, when it carries them.
    static std::optional<std::pair<std::string, std::string>> residentOf(const std::string& userAgent);

    static Reply paymentIndex(const RecordedRequest& request);
    static Reply orderList(const RecordedRequest& request);
    static Reply survey(const RecordedRequest& request);
};

}
