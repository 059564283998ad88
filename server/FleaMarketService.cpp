/*
 * Runs the flea market of second-hand goods: categories, listing, detail, upload and delete, each
 * routed by install to one handler. Items live in one vector guarded by m_mutex; seeded items
 * start approved, while uploads wait as state "0" until approve sets "1". addItem fills the stock
 * number, category name and place name from the seeded category, city and estate tables, so those
 * tables have to be loaded before the items. Pictures are not stored here: pictureOf builds
 * addresses from an item's demo picture names and the file ids the suggestion service holds for
 * its cover and gallery records.
 */
#include "server/FleaMarketService.h"
#include "server/RequestChecks.h"
#include "server/RequestContext.h"
#include "server/Unchanged.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/SuggestionService.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace operatorstub {

namespace {

    // The condition labels an upload may give as degree; any other is refused.
    constexpr std::array<const char*, 6> kDegrees { "全新", "九成新", "八成新", "七成新", "六成新", "五成以下" };

    Reply stringReply(const std::string& value)
    {
        Reply reply;
        // The value goes in unescaped; only "0" and "1" are passed here.
        reply.body = SeedXml::document("<string>" + value + "</string>\n");
        return reply;
    }

    std::string element(const std::string& name, const std::string& value)
    {
        return "    <" + name + ">" + SeedXml::escaped(value) + "</" + name + ">\n";
    }

    std::string param(const RecordedRequest& request, const std::string& key)
    {
        return request.param(key).value_or("");
    }

    int positive(const std::string& text, int fallback)
    {
        int value { 0 };
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be a positive int: "3" gives 3, while "", "0", "-2" and "3x" give
        // the fallback.
        return error == std::errc {} && end == text.data() + text.size() && value > 0 ? value : fallback;
    }

    std::vector<std::string> split(const std::string& text)
    {
        std::vector<std::string> parts;
        std::stringstream stream(text);
        std::string part;
        // Empty parts are dropped, so "a.jpg,,b.jpg" gives two names.
        while (std::getline(stream, part, ','))
            if (!part.empty())
                parts.push_back(part);
        return parts;
    }

}

FleaMarketService::FleaMarketService(const std::filesystem::path& dataDir, const SuggestionService& files)
    : m_files(files)
{
    seed(dataDir);
}

void FleaMarketService::seed(const std::filesystem::path& dataDir)
{
    // City and estate names are read before the items, since addItem looks them up to fill
    // positionName.
    if (auto regions = SeedXml::read(dataDir / "seed" / "regions.xml")) {
        for (auto* city : SeedXml::all(*regions, "city"))
            m_cityNames[city->field("cityId")] = city->field("cityName");
    }
    auto root = SeedXml::read(dataDir / "seed" / "flea-market.xml");
    if (!root)
        return;
    for (auto* each : SeedXml::all(*root, "goodsCategory"))
        m_categories.push_back(
            { each->field("gcId"), each->field("gcName"), each->field("clientShow"), each->field("parentId") });
    for (auto* each : SeedXml::all(*root, "project"))
        m_projectNames[each->field("projectId")] = each->field("projectName");
    for (auto* each : SeedXml::all(*root, "trading")) {
        Item item;
        item.stId = each->field("stId");
        item.title = each->field("title");
        item.price = each->field("price");
        item.degree = each->field("degree");
        item.person = each->field("person");
        item.phone = each->field("phone");
        item.personId = each->field("personId");
        item.projectId = each->field("projectId");
        item.cityId = each->field("cityId");
        item.createTime = each->field("createTime");
        item.description = each->field("description");
        item.gcId = each->field("gcId");
        item.state = "1";
        item.demoPictures = split(each->field("pictures"));
        addItem(std::move(item));
    }
}

void FleaMarketService::install(StandInServer& server)
{
    // The server is kept for its base URL in picture addresses.
    m_server = &server;
    server.handleReading(
        kCategoriesPath, [this](const RecordedRequest& request) { return getCategoryArrayList(request); });
    server.handleReading(kListPath, [this](const RecordedRequest& request) { return tradingList(request); });
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return tradingDetail(request); });
    server.handle(kUploadPath, [this](const RecordedRequest& request) { return uploadTrading(request); });
    server.handle(kDeletePath, [this](const RecordedRequest& request) { return delTrading(request); });
}

void FleaMarketService::addItem(Item item)
{
    std::lock_guard lock(m_mutex);
    std::ostringstream number;
    // A number is taken on every call, even when stNo is already set, so m_nextNumber counts every
    // added item; at 7 the item becomes "ST000007".
    number << "ST" << std::setw(6) << std::setfill('0') << m_nextNumber++;
    if (item.stNo.empty())
        item.stNo = number.str();
    if (item.state.empty())
        item.state = "0";
    // category() reads m_categories without locking; here it runs under m_mutex.
    if (auto* found = category(item.gcId); found && item.classifyName.empty())
        item.classifyName = found->gcName;
    if (item.positionName.empty()) {
        auto city = m_cityNames.find(item.cityId);
        auto project = m_projectNames.find(item.projectId);
        // A known city wins over the estate; an empty or unknown cityId falls back to the estate's
        // name, and with neither the place stays empty.
        if (!item.cityId.empty() && city != m_cityNames.end())
            item.positionName = city->second;
        else if (project != m_projectNames.end())
            item.positionName = project->second;
    }
    m_items.push_back(std::move(item));
}

bool FleaMarketService::approve(const std::string& stId)
{
    std::lock_guard lock(m_mutex);
    // Approves the first item with that id, and returns false when none has it.
    for (auto& each : m_items) {
        if (each.stId == stId) {
            each.state = "1";
            return true;
        }
    }
    return false;
}

void FleaMarketService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

std::vector<FleaMarketService::Item> FleaMarketService::items() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

std::optional<FleaMarketService::Item> FleaMarketService::item(const std::string& stId) const
{
    std::lock_guard lock(m_mutex);
    for (auto& each : m_items) {
        if (each.stId == stId)
            return each;
    }
    return std::nullopt;
}

std::string FleaMarketService::now() const
{
    // Local time, from the clock given to setNow or else the request's clock; uploadTrading calls
    // this with m_mutex held.
    auto time = Clock::to_time_t(m_now ? m_now() : RequestContext::now());
    std::tm local {};
    localtime_r(&time, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

const FleaMarketService::Category* FleaMarketService::category(const std::string& gcId) const
{
    for (auto& each : m_categories) {
        if (each.gcId == gcId)
            return &each;
    }
    return nullptr;
}

std::string FleaMarketService::pictureOf(const Item& item) const
{
    // Addresses on the server's own address, whatever host a request names.
    auto base = (m_server ? m_server->baseURL() : std::string("http://127.0.0.1/")) + "files/";
    std::vector<std::string> paths = item.demoPictures;
    for (auto& recordId : { item.coverId, item.recordId }) {
        if (recordId.empty())
            continue;
        for (auto& fileId : m_files.filesOf(recordId))
            paths.push_back(fileId + ".jpg");
    }
    std::string picture;
    for (auto& path : paths)
        picture += (picture.empty() ? "" : ",") + base + path;
    return picture;
}

Reply FleaMarketService::getCategoryArrayList(const RecordedRequest& request) const
{
    std::string body = "<root>\n";
    // Only the flea market's own module type has categories here.
    if (param(request, "moduleType") == "5") {
        std::lock_guard lock(m_mutex);
        for (auto& each : m_categories) {
            body += "  <goodsCategory>\n" + element("gcId", each.gcId) + element("gcName", each.gcName)
                + element("clientShow", each.clientShow) + element("parentId", each.parentId) + "  </goodsCategory>\n";
        }
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</root>\n");
    return reply;
}

Reply FleaMarketService::tradingList(const RecordedRequest& request) const
{
    auto projectId = param(request, "projectId");
    auto userId = param(request, "userId");
    auto title = param(request, "title");
    auto gcId = param(request, "gcId");
    int pageNum = positive(param(request, "pageNum"), 1);
    int perSize = positive(param(request, "perSize"), 10);

    std::vector<Item> found;
    {
        std::lock_guard lock(m_mutex);
        // Walks newest first; matches are copied, so the picture lookups below run without the
        // lock.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            // Without projectId nothing is listed.
            if (projectId.empty() || it->projectId != projectId)
                continue;
            // Without userId only approved items show; with it, that person's own items show in
            // any state and nobody else's do.
            bool shown = userId.empty() ? it->state == "1" : it->personId == userId;
            if (!shown || (!title.empty() && it->title.find(title) == std::string::npos)
                || (!gcId.empty() && it->gcId != gcId))
                continue;
            found.push_back(*it);
        }
    }
    // 25 matches with perSize 10 give indexes 10 to 19 on page 2, with hasNext "1" on every
    // element, and 20 to 24 on page 3, with hasNext "0". A page past the end lists nothing, since
    // last is then below first.
    size_t first = static_cast<size_t>(pageNum - 1) * static_cast<size_t>(perSize);
    size_t last = std::min(found.size(), first + static_cast<size_t>(perSize));
    std::string body = "<root>\n";
    for (size_t i = first; i < last; ++i) {
        auto& each = found[i];
        body += "  <trading>\n" + element("stId", each.stId) + element("stNo", each.stNo) + element("title", each.title)
            + element("price", each.price) + element("positionName", each.positionName)
            + element("createTime", each.createTime) + element("picture", pictureOf(each))
            + element("hasNext", last < found.size() ? "1" : "0") + "  </trading>\n";
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</root>\n");
    return reply;
}

Reply FleaMarketService::tradingDetail(const RecordedRequest& request) const
{
    std::string body = "<root>\n";
    // Items in any state are shown; an unknown stId gives an empty root.
    if (auto each = item(param(request, "stId"))) {
        body += "  <trading>\n" + element("stNo", each->stNo) + element("title", each->title)
            + element("price", each->price) + element("degree", each->degree) + element("person", each->person)
            + element("phone", each->phone) + element("positionName", each->positionName)
            + element("cityId", each->cityId) + element("createTime", each->createTime)
            + element("description", each->description) + element("classifyName", each->classifyName)
            + element("gcId", each->gcId) + element("picture", pictureOf(*each)) + element("state", each->state)
            + "  </trading>\n";
    }
    Reply reply;
    reply.body = SeedXml::document(body + "</root>\n");
    return reply;
}

Reply FleaMarketService::uploadTrading(const RecordedRequest& request)
{
    Item received;
    received.title = param(request, "title");
    received.price = param(request, "price");
    received.degree = param(request, "degree");
    received.phone = param(request, "phone");
    received.person = param(request, "person");
    received.personId = param(request, "personId");
    received.description = param(request, "description");
    // picture carries the cover's record id and pictures the gallery's; pictureOf reads their
    // files later.
    received.coverId = param(request, "picture");
    received.recordId = param(request, "pictures");
    received.gcId = param(request, "gcId");
    received.cityId = param(request, "cityId");
    received.projectId = param(request, "projectId");

    // The price is an amount of at most two decimals, as the form lets a resident type it.
    bool complete = !received.title.empty() && RequestChecks::isAmount(received.price) && !received.phone.empty()
        && !received.person.empty() && !received.projectId.empty();
    bool knownDegree = std::find(kDegrees.begin(), kDegrees.end(), received.degree) != kDegrees.end();
    // The poster has to be a resident the suggestion service knows.
    if (!complete || !knownDegree || !m_files.isKnownResident(received.personId))
        return unchanged(stringReply("0"));

    {
        std::lock_guard lock(m_mutex);
        auto* chosen = category(received.gcId);
        // An unknown category, or one with clientShow "0", is refused.
        if (!chosen || chosen->clientShow == "0")
            return unchanged(stringReply("0"));
        // A photo id names one item's photos; a second item under it would show another item's pictures.
        for (auto& kept : m_items) {
            for (auto& id : { received.coverId, received.recordId }) {
                if (!id.empty() && (id == kept.coverId || id == kept.recordId))
                    return unchanged(stringReply("0"));
            }
        }
        received.createTime = now();
        // Uses m_nextNumber as it stands, so with it at 12 and projectId p1 the stId is
        // "st-p1-1012".
        received.stId = "st-" + received.projectId + "-" + std::to_string(1000 + m_nextNumber);
    }
    // The lock above is released before this, since addItem takes the same mutex.
    received.state = "0";
    addItem(std::move(received));
    return stringReply("1");
}

Reply FleaMarketService::delTrading(const RecordedRequest& request)
{
    auto stId = param(request, "stId");
    auto userId = param(request, "userId");
    Reply reply;
    reply.contentType = "application/json;charset=UTF-8";
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_items.begin(), m_items.end(), [&stId](const Item& each) { return each.stId == stId; });
    // An unknown stId gives 404, and an empty userId or one other than the poster's gives 403;
    // only the poster can delete, and that removes the item outright.
    if (found == m_items.end()) {
        reply.status = 404;
        reply.body = R"({"result":"0"})";
        return unchanged(reply);
    }
    if (userId.empty() || found->personId != userId) {
        reply.status = 403;
        reply.body = R"({"result":"0"})";
        return unchanged(reply);
    }
    m_items.erase(found);
    reply.body = R"({"result":"1"})";
    return reply;
}

}
