#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class HomeService;
class SignInService;
struct RecordedRequest;
struct Reply;

// The nearby businesses ("sellers") of "rest/crmManageSellerInfo" beyond the project's list, which the home
// module answers from the same sellers (HomeService::project). "getSellerDetail" answers the seller
// "sellerId" of the project "projectId" as one "crmManageSeller" element (none for a seller the project
// does not list), its "reviewNumber" and "score" taken from the evaluations when it has any.
// "getSellerReviews" answers a page of the seller's evaluations ("crmReview"), newest first, "pageNum" from 1
// and "perSize" (default 10, at most 100); a page or size that is not a positive whole number gives an empty
// page. "uploadSellerReview" (POST) adds an evaluation by a known resident ("userId") of a seller that some
// project lists, with a non-empty "desc", a "score" of 0 to 5 and a "perConsumption": "<result>1</result>";
// anything else is refused with "<result>0</result>" and stores nothing. The sellers' picture-and-text pages
// are served at the web-app base + their "description" path. Evaluations are seeded from
// seed/seller-reviews.xml, residents from seed/owners.xml and the operator's register of residents.
class BusinessService : public ServiceModule {
public:
    struct Review {
        std::string reviewId, submitName, submitUserId, submitDate, score, perConsumption, desc, submitUserAccount,
            filePath;
    };

    static constexpr int kDefaultPageSize { 10 };
    static constexpr int kMaxPageSize { 100 };

    BusinessService(const std::filesystem::path& dataDir, HomeService& home);

    void install(StandInServer& server) override;

    // The operator's register of residents: a registered resident reviews under their name as signed in.
    void setResidents(const SignInService& residents) { m_register = &residents; }
    void addResident(const std::string& userId, const std::string& name);
    // Replaces a seller's evaluations, newest first; for tests.
    void setReviews(const std::string& sellerId, std::vector<Review> reviews);
    std::vector<Review> reviewsOf(const std::string& sellerId) const;

    Reply sellerDetail(const RecordedRequest& request) const;
    Reply sellerReviews(const RecordedRequest& request) const;
    Reply uploadSellerReview(const RecordedRequest& request);
    Reply sellerPage(const std::string& sellerId) const;

private:
    void seed(const std::filesystem::path& dataDir);
    // The seller as some project lists it, when one does.
    std::optional<std::map<std::string, std::string>> findSeller(const std::string& sellerId) const;

    HomeService& m_home;
    const SignInService* m_register { nullptr };
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Review>> m_reviews;
    std::map<std::string, std::string> m_residents;
    // Seller id to the path of its page, as the demo sellers name them.
    std::map<std::string, std::string> m_pages;
    int m_nextReviewId { 1 };
};

}
