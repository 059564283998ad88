/*
 * Keeps each resident's favourites in memory, keyed by user id, and answers getFavoritesByType
 * with those of one kind as XML. The lists are seeded at construction, then changed through
 * addOwner, addFavourite and removeFavourite, with one mutex guarding them and the goods lookups.
 * Whether a user may read at all depends on both these owners and the sign-in register given to
 * setResidents.
 */
#include "server/FavouritesService.h"

#include "server/SeedXml.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"

namespace operatorstub {

namespace {

    constexpr const char* kPath = "kvtapp/rest/goodsModuleInfo/getFavoritesByType";

    // The only kinds the seed accepts; seeded favourites of any other kind are skipped.
    bool isKnownType(const std::string& type) { return type == "7" || type == "3" || type == "4"; }

}

FavouritesService::FavouritesService(const std::filesystem::path& dataDir) { seed(dataDir); }

void FavouritesService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "favourites.xml");
    if (!root)
        return;
    for (auto* owner : SeedXml::all(*root, "owner")) {
        auto userId = owner->field("userId");
        // An owner without userId is skipped; one with a userId is known even when none of its
        // favourites passes the checks below.
        if (userId.empty())
            continue;
        auto& list = m_owners[userId];
        for (auto& child : owner->children) {
            if (child.name != "favorite" || !isKnownType(child.field("type")) || child.field("goodsId").empty())
                continue;
            list.push_back({ child.field("type"), child.field("goodsId"), child.field("goodsName"),
                child.field("picUrl"), child.field("salePrice") });
        }
    }
}

void FavouritesService::install(StandInServer& server)
{
    server.handleReading(kPath, [this](const RecordedRequest& request) { return getFavoritesByType(request); });
}

void FavouritesService::addOwner(const std::string& userId)
{
    std::lock_guard lock(m_mutex);
    // operator[] adds an empty list and leaves an existing one untouched.
    m_owners[userId];
}

void FavouritesService::addFavourite(const std::string& userId, Favourite favourite)
{
    std::lock_guard lock(m_mutex);
    // No kind or duplicate check here, so adding the same goods twice lists it twice.
    m_owners[userId].push_back(std::move(favourite));
}

void FavouritesService::removeFavourite(const std::string& userId, const std::string& type, const std::string& goodsId)
{
    std::lock_guard lock(m_mutex);
    auto owner = m_owners.find(userId);
    if (owner == m_owners.end())
        return;
    // Removes every entry with that kind and goods id; unknown owners or goods change nothing.
    std::erase_if(owner->second, [&](const Favourite& each) { return each.type == type && each.goodsId == goodsId; });
}

bool FavouritesService::isKnownOwner(const std::string& userId) const
{
    // The register is asked first, without this service's mutex held.
    if (m_register && m_register->isResident(userId))
        return true;
    std::lock_guard lock(m_mutex);
    return m_owners.contains(userId);
}

std::vector<FavouritesService::Favourite> FavouritesService::favouritesOf(
    const std::string& userId, const std::string& type) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Favourite> found;
    auto owner = m_owners.find(userId);
    if (owner == m_owners.end())
        return found;
    for (auto& each : owner->second) {
        if (each.type == type)
            found.push_back(each);
    }
    return found;
}

Reply FavouritesService::getFavoritesByType(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    Reply reply;
    // An empty or unknown userId gets 403 before any favourites are read.
    if (userId.empty() || !isKnownOwner(userId)) {
        reply.status = 403;
        reply.body = SeedXml::document("<error>unknown user</error>\n");
        return reply;
    }
    std::string body = "<list>\n";
    // A missing or unknown type matches no entry, so the list comes back empty.
    for (auto& each : favouritesOf(userId, request.param("type").value_or(""))) {
        body += "  <result><goodsId>" + SeedXml::escaped(each.goodsId) + "</goodsId><goodsName>"
            + SeedXml::escaped(each.goodsName) + "</goodsName><picUrl>" + SeedXml::escaped(each.picUrl)
            + "</picUrl><salePrice>" + SeedXml::escaped(each.salePrice) + "</salePrice></result>\n";
    }
    reply.body = SeedXml::document(body + "</list>\n");
    return reply;
}

void FavouritesService::addGoodsLookup(GoodsLookup lookup)
{
    std::lock_guard lock(m_mutex);
    m_lookups.push_back(std::move(lookup));
}

std::optional<FavouritesService::Favourite> FavouritesService::lookUpGoods(const std::string& goodsId) const
{
    // The lookups are copied under the lock and called after it is released, so a lookup may call
    // back into this service without blocking on its non-recursive mutex. They run in the order
    // added, and the first one that finds the goods wins.
    std::vector<GoodsLookup> lookups;
    {
        std::lock_guard lock(m_mutex);
        lookups = m_lookups;
    }
    for (auto& lookup : lookups) {
        if (auto found = lookup(goodsId))
            return found;
    }
    return std::nullopt;
}

}
