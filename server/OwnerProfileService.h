#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class SignInService;

// A resident's profile as the module stores it: priviceId and cityId are the region's ids; area is the
// region's names as the resident last chose them ("<province> <city>"), empty until an edit gives a region.
struct OwnerProfile {
    std::string ownerName, sex, ownerPhone, customPropert, priviceId, cityId, area;
};

// The residents' profiles: "getOwnerList" of "rest/projectSettingInfo" answers one "ownerInfo" item for a
// known resident (none for anyone else), and "editOwnerInfo" of "rest/crmServiceInfo" stores an edit,
// answering "1", or "0" for an owner it does not know. An edit without a region keeps the stored one.
// The edit sends the region's ids, and the owner query answers its names in their place (the app shows
// them as they come), looked up in seed/regions.xml; an id the list does not know is answered as it is.
// The residents are those of seed/owners.xml in the demo data and those of the operator's register
// (setResidents): a registered resident without a stored profile is answered the one their sign-in record
// gives, and their first edit stores it.
class OwnerProfileService : public ServiceModule {
public:
    explicit OwnerProfileService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    void setResidents(const SignInService& residents) { m_register = &residents; }
    void addOwner(const std::string& userId, OwnerProfile profile);
    std::optional<OwnerProfile> profile(const std::string& userId) const;

    Reply getOwnerList(const RecordedRequest& request) const;
    Reply editOwnerInfo(const RecordedRequest& request);

private:
    void seed(const std::filesystem::path& dataDir);
    std::string regionName(const std::string& id) const;

    // The profile a registered resident's sign-in record gives, when they have none stored.
    std::optional<OwnerProfile> registeredProfile(const std::string& userId) const;

    const SignInService* m_register { nullptr };
    std::map<std::string, std::string> m_regionNames; // by id; never changed after the seed
    mutable std::mutex m_mutex;
    std::map<std::string, OwnerProfile> m_profiles;
};

}
