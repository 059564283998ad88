#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace operatorstub {

class CouponService;
class SignInService;
struct RecordedRequest;
struct Reply;

// The marketing service's cash coupon for a resident's first sign-in to the app. Both operations take the
// form fields "ownerId", "projectId", "appType", "version" and "rst" and answer a JSON object with "code",
// "subCode" and "msg" (all text):
//
//   "appmarketactive/appcashcoupon/validateOwner.do": "0"/"10" the coupon is due, "0"/"20" it was handed out
//   already; "1"/"1" an owner the service does not know (the empty id too); "2"/"1" an "appType" other than
//   "40" or a "version" other than "1.0".
//   "appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do": "0"/"0" handed out now, "0"/"20"
//   handed out before (one coupon per owner, however often it is asked); otherwise as the check.
//
// The owners are those the demo sign-in replies name and those of the operator's register; each gets one coupon per run of the service. A hand-out
// that answers "0"/"0" gives the owner (a resident's user id) the coupon itself: a cash coupon of 10 yuan of
// the property's own, for any order, in the resident's coupons ("FIRST-<ownerId>", valid for a year). A
// scripted body replaces one operation's answer until it is cleared.
class MarketingService : public ServiceModule {
public:
    static constexpr const char* kCheckPath = "appmarketactive/appcashcoupon/validateOwner.do";
    static constexpr const char* kHandOutPath = "appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do";

    explicit MarketingService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;
    // The residents' coupons, where a hand-out puts the coupon it gives.
    void setCoupons(CouponService& coupons) { m_coupons = &coupons; }

    // The operator's register of residents, whom it knows besides the owners of the demo sign-in replies.
    void setResidents(const SignInService& residents) { m_register = &residents; }
    void addOwner(const std::string& ownerId);
    bool handedOut(const std::string& ownerId) const;
    // Any text as the answer of the operation (kCheckPath or kHandOutPath), or none for the service's own.
    void scriptReply(const std::string& path, std::optional<std::string> body);
    size_t checks() const;
    size_t handOuts() const;

    Reply check(const RecordedRequest& request);
    Reply handOut(const RecordedRequest& request);

private:
    // The answer of a request that the service refuses, or none for a known owner with good parameters.
    std::optional<Reply> refusal(const RecordedRequest& request) const;

    CouponService* m_coupons { nullptr };
    const SignInService* m_register { nullptr };
    mutable std::mutex m_mutex;
    std::set<std::string> m_owners;
    std::set<std::string> m_handedOut;
    std::map<std::string, std::string> m_scripted;
    size_t m_checks { 0 };
    size_t m_handOuts { 0 };
};

}
