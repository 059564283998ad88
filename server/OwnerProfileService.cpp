/*
 * Keeps residents' profiles in a map keyed by user id behind m_mutex, filled from seed/owners.xml
 * and by addOwner, plus an id-to-name map of regions from seed/regions.xml that is only read after
 * construction. install routes the owner query to getOwnerList and the edit to editOwnerInfo. When
 * no profile is stored for an id, both fall back to registeredProfile. The query only answers that
 * profile, while the edit stores it first. Region ids stay ids in the store and become names only
 * in the query's answer and in area.
 */
#include "server/OwnerProfileService.h"
#include "server/Unchanged.h"

#include "server/SeedXml.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"

#include <array>

namespace operatorstub {

namespace {

    constexpr const char* kOwnerListPath = "kvtapp/rest/projectSettingInfo/getOwnerList";
    constexpr const char* kEditPath = "kvtapp/rest/crmServiceInfo/editOwnerInfo";

    struct Field {
        const char* name;
        std::string OwnerProfile::*member;
    };

    // Pairs each XML element name with the OwnerProfile member it fills in seed and writes out in
    // getOwnerList, so both use the same six names in this order; area has no entry, so it is
    // never seeded or answered.
    constexpr std::array<Field, 6> kFields { {
        { "ownerName", &OwnerProfile::ownerName },
        { "sex", &OwnerProfile::sex },
        { "ownerPhone", &OwnerProfile::ownerPhone },
        { "customPropert", &OwnerProfile::customPropert },
        { "priviceId", &OwnerProfile::priviceId },
        { "cityId", &OwnerProfile::cityId },
    } };

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

}

OwnerProfileService::OwnerProfileService(const std::filesystem::path& dataDir) { seed(dataDir); }

void OwnerProfileService::seed(const std::filesystem::path& dataDir)
{
    // Provinces and their nested cities share one flat id-to-name map, where a repeated id keeps
    // the name read last. Without the file the map stays empty and regionName answers every id as
    // it is.
    if (auto regions = SeedXml::read(dataDir / "seed" / "regions.xml")) {
        for (auto* province : SeedXml::all(*regions, "province")) {
            m_regionNames[province->field("cityId")] = province->field("cityName");
            for (auto* city : SeedXml::all(*province, "city"))
                m_regionNames[city->field("cityId")] = city->field("cityName");
        }
    }
    auto root = SeedXml::read(dataDir / "seed" / "owners.xml");
    if (!root)
        return;
    // An ownerInfo without userId is skipped, and a repeated userId keeps the profile read last.
    for (auto* owner : SeedXml::all(*root, "ownerInfo")) {
        auto userId = owner->field("userId");
        if (userId.empty())
            continue;
        OwnerProfile profile;
        for (auto& field : kFields)
            profile.*field.member = owner->field(field.name);
        m_profiles[userId] = std::move(profile);
    }
}

void OwnerProfileService::install(StandInServer& server)
{
    server.handleReading(kOwnerListPath, [this](const RecordedRequest& request) { return getOwnerList(request); });
    server.handle(kEditPath, [this](const RecordedRequest& request) { return editOwnerInfo(request); });
}

void OwnerProfileService::addOwner(const std::string& userId, OwnerProfile profile)
{
    std::lock_guard lock { m_mutex };
    m_profiles[userId] = std::move(profile);
}

std::optional<OwnerProfile> OwnerProfileService::profile(const std::string& userId) const
{
    std::lock_guard lock { m_mutex };
    auto found = m_profiles.find(userId);
    if (found == m_profiles.end())
        return std::nullopt;
    // A copy is returned, so callers can change it without touching the store or holding m_mutex.
    return found->second;
}

std::string OwnerProfileService::regionName(const std::string& id) const
{
    auto found = m_regionNames.find(id);
    // An id with no entry, or with an empty name, is answered as itself: with no entry for "p9",
    // regionName("p9") gives "p9".
    return found == m_regionNames.end() || found->second.empty() ? id : found->second;
}

std::optional<OwnerProfile> OwnerProfileService::registeredProfile(const std::string& userId) const
{
    // With no register set, or no record for the id, there is no profile. Keys missing from the
    // record become empty strings, and priviceId and cityId are left empty.
    auto record = m_register ? m_register->residentById(userId) : std::nullopt;
    if (!record)
        return std::nullopt;
    auto field = [&](const char* key) {
        auto found = record->find(key);
        return found == record->end() ? std::string() : found->second;
    };
    OwnerProfile profile;
    profile.ownerName = field("userName");
    profile.sex = field("sex");
    profile.ownerPhone = field("ownerPhone");
    profile.customPropert = field("propertyName");
    profile.area = field("area");
    return profile;
}

Reply OwnerProfileService::getOwnerList(const RecordedRequest& request) const
{
    auto infoId = request.param("infoId").value_or("");
    // A missing infoId is looked up as the empty string; an id with no profile anywhere gives the
    // empty list "<list>\n</list>\n".
    auto found = profile(infoId);
    if (!found)
        found = registeredProfile(infoId);
    std::string body = "<list>\n";
    if (found) {
        // found is a copy, so the ids become names only in this answer, and the store keeps the
        // ids the edit sent.
        found->priviceId = regionName(found->priviceId);
        found->cityId = regionName(found->cityId);
        body += "  <ownerInfo>\n";
        for (auto& field : kFields)
            body += std::string("    <") + field.name + ">" + SeedXml::escaped((*found).*field.member) + "</"
                + field.name + ">\n";
        body += "  </ownerInfo>\n";
    }
    return xmlReply(body + "</list>\n");
}

Reply OwnerProfileService::editOwnerInfo(const RecordedRequest& request)
{
    auto userId = request.param("userId").value_or("");
    // Asked before taking the lock: the register reads the stored profiles.
    auto registered = profile(userId) ? std::nullopt : registeredProfile(userId);
    std::lock_guard lock { m_mutex };
    // Looked up again under the lock; the registered profile is inserted only if the id is still
    // absent, so a profile stored in the meantime is kept.
    auto found = m_profiles.find(userId);
    if (!userId.empty() && found == m_profiles.end() && registered)
        found = m_profiles.emplace(userId, std::move(*registered)).first;
    if (userId.empty() || found == m_profiles.end())
        return unchanged(xmlReply("<string>0</string>\n"));
    auto& stored = found->second;
    // These four fields are replaced on every edit, and a parameter left out clears its field.
    stored.ownerName = request.param("userName").value_or("");
    stored.sex = request.param("sex").value_or("");
    stored.customPropert = request.param("property").value_or("");
    stored.ownerPhone = request.param("ownerPhone").value_or("");
    // The region changes only when provinceId is sent. With province "p1" named A and city "c1"
    // named B, area becomes "A B"; with no cityId, cityId is cleared and area is "A" alone.
    if (auto province = request.param("provinceId")) {
        stored.priviceId = *province;
        stored.cityId = request.param("cityId").value_or("");
        stored.area = regionName(stored.priviceId);
        if (!stored.cityId.empty())
            stored.area += " " + regionName(stored.cityId);
    }
    return xmlReply("<string>1</string>\n");
}

}
