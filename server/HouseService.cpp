/*
 * Answers house listings and new-building projects from an in-memory store seeded from an XML
 * file, as XML replies. install binds each endpoint path to a member handler. Reading handlers
 * copy the matching items out under m_mutex, then page and render them with element and xmlReply.
 * uploadHouseInfo and deleteRecord change m_houses under the same mutex. Picture entries combine a
 * listing's seeded pictures with photos registered in the SuggestionService given to
 * setRegisteredPhotos. Picture addresses use the installed server's base address.
 */
#include "server/HouseService.h"
#include "server/Unchanged.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/SuggestionService.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>

namespace operatorstub {

namespace {

    // Prefixes that install puts before each endpoint name.
    constexpr const char* kHouseModule = "kvtapp/rest/houseInfo/";
    constexpr const char* kProjectModule = "kvtapp/rest/projectInfo/";

    // Keys a list row copies from a listing; listRow always overwrites "picPath" afterwards.
    const std::vector<std::string> kListFields { "recordId", "projectName", "areaName", "title", "picPath", "price",
        "roomTypeName", "propertyInhandeName", "houseSize", "recordType", "priceType", "state", "raleaseTime" };
    // Keys a project row in projectShowList copies; any other project field appears only in the
    // detail.
    const std::vector<std::string> kSnapFields { "projectId", "projectName", "averagePrice", "areaName", "plate", "pic",
        "salesStatusName" };

    // A missing key gives an empty string, so an absent field compares like an empty one: a
    // listing with no "state" is not treated as state "0".
    std::string value(const HouseService::Item& item, const std::string& key)
    {
        auto found = item.find(key);
        return found == item.end() ? std::string() : found->second;
    }

    // The six-character limit keeps from_chars within int range. A sign, a trailing character or a
    // value below 1 gives nothing: "0", "-3", "2x" and "1000000" all fail, while "007" gives 7.
    std::optional<int> positive(const std::string& text)
    {
        if (text.empty() || text.size() > 6)
            return std::nullopt;
        int number { 0 };
        auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || number < 1)
            return std::nullopt;
        return number;
    }

    // The finiteness check rejects "inf" and "nan", which from_chars parses. The end-pointer check
    // rejects trailing text such as "12abc".
    std::optional<double> number(const std::string& text)
    {
        double parsed { 0 };
        auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()
            || !std::isfinite(parsed))
            return std::nullopt;
        return parsed;
    }

    // Price bounds of a request: absent bounds are open; a bound that is no number makes the request match nothing.
    struct Bounds {
        bool valid { true };
        std::optional<double> low, high;

        explicit Bounds(const RecordedRequest& request)
        {
            // A parameter that is present but empty also makes the request invalid, because an
            // empty string is no number.
            for (auto [key, slot] : { std::pair { "minPrice", &low }, std::pair { "maxPrice", &high } }) {
                auto text = request.param(key);
                if (!text)
                    continue;
                *slot = number(*text);
                if (!*slot)
                    valid = false;
            }
        }

        // With no bound, every item passes, even one without a price. Once a bound is set, an item
        // whose price does not parse is excluded: with low 1000, a price of "abc" fails.
        bool admits(const std::string& priceText) const
        {
            if (!low && !high)
                return true;
            auto price = number(priceText);
            return price && (!low || *price >= *low) && (!high || *price <= *high);
        }
    };

    // A listing's price as the rent filter's bounds count it, by the month: a short-rent price is by the day
    // ("priceType" "1"), thirty of which make its month; other prices are in their own unit already.
    std::string monthlyPrice(const HouseService::Item& house)
    {
        // Example: price "150" with priceType "1" becomes "4500.000000", which number parses back,
        // so a maxPrice of 4000 leaves that listing out.
        auto price = value(house, "price");
        if (value(house, "priceType") != "1")
            return price;
        auto daily = number(price);
        return daily ? std::to_string(*daily * 30) : price;
    }

    struct Page {
        std::optional<int> number, size;
        explicit Page(const RecordedRequest& request)
        {
            // A missing pageNum counts as 1 and a missing pageSize as kDefaultPageSize. A pageSize
            // above kMaxPageSize invalidates the request instead of being clamped.
            number = positive(request.param("pageNum").value_or("1"));
            auto sizeText = request.param("pageSize");
            size = sizeText ? positive(*sizeText) : std::optional<int>(HouseService::kDefaultPageSize);
            if (size && *size > HouseService::kMaxPageSize)
                size.reset();
        }
        bool valid() const { return number && size; }
        template<class T>
        std::vector<T> cut(const std::vector<T>& all) const
        {
            std::vector<T> page;
            // Example: page 3 of size 10 starts at index 20 and takes indexes 20 to 29; a start
            // past the end gives an empty page. The six-digit page number times at most 100 fits
            // size_t.
            auto first = static_cast<size_t>(*number - 1) * static_cast<size_t>(*size);
            for (auto i = first; i < all.size() && i < first + static_cast<size_t>(*size); ++i)
                page.push_back(all[i]);
            return page;
        }
    };

    // Only the values are escaped; keys and the name go in as they are. Fields come out in the
    // map's key order, not the seeded order.
    std::string element(const std::string& name, const HouseService::Item& fields)
    {
        std::string body = "  <" + name + ">";
        for (auto& [key, text] : fields)
            body += "<" + key + ">" + SeedXml::escaped(text) + "</" + key + ">";
        return body + "</" + name + ">\n";
    }

    Reply xmlReply(const std::string& root, const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document("<" + root + ">\n" + body + "</" + root + ">\n");
        return reply;
    }

    // Where the file server answers: the server's own address, never one a request names.
    std::string fileBase(const StandInServer* server)
    {
        // Without an installed server, a fixed local address is used.
        return (server ? server->baseURL() : std::string("http://127.0.0.1/")) + "files/";
    }

    // Empty text gives no parts at all, not one empty part. Separators keep empty parts: "a,,b"
    // gives "a", "", "b", and "a," gives "a" and "".
    std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        if (text.empty())
            return parts;
        size_t start { 0 };
        while (true) {
            auto end = text.find(separator, start);
            parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                return parts;
            start = end + 1;
        }
    }

    // The value goes in unescaped; callers here pass only "0" or "1".
    Reply stringReply(const std::string& value)
    {
        Reply reply;
        reply.body = SeedXml::document("<string>" + value + "</string>\n");
        return reply;
    }

    // What a published listing keeps of the form's keys, under the names the detail answers with.
    const std::vector<std::pair<std::string, std::string>> kPublishedFields { { "title", "title" },
        { "price", "price" }, { "priceType", "priceType" }, { "houseSize", "houseSize" },
        { "totalFloors", "totalFloors" }, { "floor", "floor" }, { "buildNo", "buildNo" }, { "roomNo", "roomNo" },
        { "roomType", "roomType" }, { "orientation", "orientation" }, { "houseType", "houseType" },
        { "bulidingYears", "buildingYears" }, { "houseDesc", "houseDesc" }, { "houseLighting", "houseLighting" },
        { "houseDecoration", "houseDecoration" }, { "schoolArea", "schoolArea" }, { "advantage", "advantage" },
        { "recordType", "recordType" }, { "lookTime", "lookTime" }, { "linkMan", "linkMan" },
        { "linkPhone", "linkPhone" }, { "projectId", "projectId" }, { "projectAddress", "projectAdress" },
        { "orderId", "orderId" }, { "raleaseTime", "raleaseTime" }, { "property", "property" },
        { "propertyInhande", "propertyInhand" } };

}

// Seeding alone does not make the endpoints reachable; install must follow.
HouseService::HouseService(const std::filesystem::path& dataDir) { seed(dataDir); }

void HouseService::setRegisteredPhotos(const SuggestionService& photos)
{
    std::lock_guard lock(m_mutex);
    // Only the pointer is kept, so the SuggestionService must outlive this service.
    m_photos = &photos;
}

std::vector<std::string> HouseService::pictures(const Item& house) const
{
    // Registered photos get an empty caption: a file id of "9" becomes "9.jpg|". Photos are looked
    // up only when the listing has an "orderId".
    auto entries = split(value(house, "pictures"), ',');
    auto orderId = value(house, "orderId");
    if (m_photos && !orderId.empty()) {
        for (auto& fileId : m_photos->filesOf(orderId))
            entries.push_back(fileId + ".jpg|");
    }
    return entries;
}

// A listing as a list row: the list fields, its first picture path (below the base) followed by ",".
std::string HouseService::listRow(const Item& house, const std::string& pictureBase) const
{
    Item row;
    for (auto& key : kListFields) {
        if (house.contains(key))
            row[key] = house.at(key);
    }
    auto entries = pictures(house);
    // Only the path part before "|" of the first entry is used: "a.jpg|Hall" becomes pictureBase +
    // "a.jpg,". With the default empty base the path stays relative. With no pictures, "picPath"
    // is emptied, even if the listing had one.
    row["picPath"] = entries.empty() ? std::string() : pictureBase + split(entries.front(), '|').front() + ",";
    return element("house", row);
}

void HouseService::seed(const std::filesystem::path& dataDir)
{
    // When the file cannot be read, the store stays empty. Children with other names are ignored.
    auto root = SeedXml::read(dataDir / "seed" / "houses.xml");
    if (!root)
        return;
    for (auto& child : root->children) {
        if (child.name == "house")
            m_houses.push_back(child.fields);
        else if (child.name == "project")
            m_projects.push_back(child.fields);
        else if (child.name == "selector" || child.name == "projectSelector") {
            // An option's element name becomes its entry name, in document order, so replies list
            // options as seeded.
            auto& group = child.name == "selector" ? m_selector : m_projectSelector;
            for (auto& option : child.children)
                group.emplace_back(option.name, option.fields);
        }
    }
}

void HouseService::install(StandInServer& server)
{
    // Kept so fileBase can use the server's address in picture replies.
    m_server = &server;
    // Handlers capture this, so the service must outlive the server's handler table. Reading paths
    // go through handleReading; the two changing endpoints use handle.
    auto bind = [&](const std::string& path, Reply (HouseService::*handler)(const RecordedRequest&) const) {
        server.handleReading(
            path, [this, handler](const RecordedRequest& request) { return (this->*handler)(request); });
    };
    bind(std::string(kHouseModule) + "houseSelector", &HouseService::houseSelector);
    bind(std::string(kHouseModule) + "houseList", &HouseService::houseList);
    bind(std::string(kHouseModule) + "houseDetail", &HouseService::houseDetail);
    bind(std::string(kHouseModule) + "releasedHouseList", &HouseService::releasedHouseList);
    server.handle(std::string(kHouseModule) + "uploadHouseInfo",
        [this](const RecordedRequest& request) { return uploadHouseInfo(request); });
    server.handle(std::string(kHouseModule) + "deleteRecord",
        [this](const RecordedRequest& request) { return deleteRecord(request); });
    bind(std::string(kProjectModule) + "projectSelector", &HouseService::projectSelector);
    bind(std::string(kProjectModule) + "projectShowList", &HouseService::projectShowList);
    bind(std::string(kProjectModule) + "projectShowDetail", &HouseService::projectShowDetail);
}

void HouseService::setHouses(std::vector<Item> houses)
{
    std::lock_guard lock(m_mutex);
    // The store is replaced wholesale; m_published is not reset, so ids of new listings keep
    // counting on.
    m_houses = std::move(houses);
}

void HouseService::setProjects(std::vector<Item> projects)
{
    std::lock_guard lock(m_mutex);
    m_projects = std::move(projects);
}

void HouseService::setSelector(std::vector<std::pair<std::string, Item>> options)
{
    std::lock_guard lock(m_mutex);
    m_selector = std::move(options);
}

Reply HouseService::houseSelector(const RecordedRequest&) const
{
    // The request is ignored; every option is returned in stored order.
    std::lock_guard lock(m_mutex);
    std::string body;
    for (auto& [name, fields] : m_selector)
        body += element(name, fields);
    return xmlReply("houseSelector", body);
}

Reply HouseService::houseList(const RecordedRequest& request) const
{
    Bounds bounds(request);
    Page page(request);
    // Invalid bounds or paging yield an empty list before the store is read.
    if (!bounds.valid || !page.valid())
        return xmlReply("list", "");
    auto kind = request.param("recordType");
    auto projectId = request.param("projectId");
    auto roomTypeId = request.param("roomTypeId");
    std::vector<Item> matching;
    {
        std::lock_guard lock(m_mutex);
        for (auto& house : m_houses) {
            if (value(house, "state") == "0")
                continue;
            auto recordType = value(house, "recordType");
            if (kind) {
                // Kind "1" matches recordType "0" or "1", kind "2" matches only "2", and kind "0"
                // matches only "0". Any other kind matches nothing.
                bool rent = *kind == "1" && (recordType == "0" || recordType == "1");
                if (!rent && !(*kind == "2" && recordType == "2") && !(*kind == "0" && recordType == "0"))
                    continue;
            }
            // "roomTypeId" is compared with the listing's "roomType" field. The price is compared
            // as a monthly price, not as stored.
            if ((projectId && value(house, "projectId") != *projectId)
                || (roomTypeId && value(house, "roomType") != *roomTypeId) || !bounds.admits(monthlyPrice(house)))
                continue;
            matching.push_back(house);
        }
    }
    std::string body;
    for (auto& house : page.cut(matching))
        body += listRow(house);
    return xmlReply("list", body);
}

Reply HouseService::releasedHouseList(const RecordedRequest& request) const
{
    Page page(request);
    auto userId = request.param("userId").value_or("");
    auto kind = request.param("recordType");
    // Without a userId nothing is listed. No price bounds apply here.
    if (!page.valid() || userId.empty())
        return xmlReply("list", "");
    std::vector<Item> own;
    {
        std::lock_guard lock(m_mutex);
        for (auto& house : m_houses) {
            // Listings still in state "0" are included. The kind is compared exactly, so "1"
            // matches only recordType "1", unlike houseList.
            if (value(house, "releaseUserId") == userId && (!kind || value(house, "recordType") == *kind))
                own.push_back(house);
        }
    }
    std::string body;
    // The resident's own rows carry complete picture addresses.
    for (auto& house : page.cut(own))
        body += listRow(house, fileBase(m_server));
    return xmlReply("list", body);
}

// Takes no lock; its only caller holds m_mutex. An empty id always gives an empty name, even if an
// option has an empty "detailId".
std::string HouseService::optionName(const std::string& group, const std::string& detailId) const
{
    for (auto& [name, fields] : m_selector) {
        if (name == group && !detailId.empty() && value(fields, "detailId") == detailId)
            return value(fields, "detailName");
    }
    return {};
}

// Reads from the listings, not from m_projects: the first listing of that project with a non-empty
// value gives it. Takes no lock, as its caller holds m_mutex.
std::string HouseService::projectField(const std::string& projectId, const std::string& key) const
{
    for (auto& house : m_houses) {
        if (!projectId.empty() && value(house, "projectId") == projectId && !value(house, key).empty())
            return value(house, key);
    }
    return {};
}

Reply HouseService::uploadHouseInfo(const RecordedRequest& request)
{
    auto sender = request.param("userId").value_or("");
    auto releaseUserId = request.param("releaseUserId");
    auto kind = request.param("recordType").value_or("");
    // These checks run before locking, so a rejected request never touches the store.
    if (sender.empty() || (releaseUserId && *releaseUserId != sender) || (kind != "0" && kind != "1" && kind != "2"))
        return stringReply("0");
    auto recordId = request.param("recordId").value_or("");
    // A listing without a title or a price has nothing to show in a list, and one without a contact and a phone
    // reaches no one: neither is kept.
    for (auto* key : { "title", "price", "linkMan", "linkPhone" }) {
        if (request.param(key).value_or("").empty())
            return stringReply("0");
    }

    std::lock_guard lock(m_mutex);
    Item* listing { nullptr };
    if (recordId.empty()) {
        Item made;
        // Only new listings advance the counter: the first one gets "HR1", the next "HR2".
        made["recordId"] = "HR" + std::to_string(++m_published);
        made["releaseUserId"] = sender;
        // State "0" keeps the new listing out of houseList.
        made["state"] = "0";
        m_houses.push_back(std::move(made));
        // The pointer stays valid because m_houses is not resized again before the fields are
        // written.
        listing = &m_houses.back();
    } else {
        for (auto& house : m_houses) {
            if (value(house, "recordId") == recordId)
                listing = &house;
        }
        // Only the resident who published a listing may change it, and only while it waits for review.
        if (!listing || value(*listing, "releaseUserId") != sender || value(*listing, "state") != "0")
            return stringReply("0");
    }
    auto& house = *listing;
    // Each published key is either overwritten or erased, so an update that omits a key removes
    // that field. "recordId", "releaseUserId", "state" and "pictures" are left untouched.
    for (auto& [key, stored] : kPublishedFields) {
        if (auto sent = request.param(key))
            house[stored] = *sent;
        else
            house.erase(stored);
    }
    // The raw kind code is stored, not a looked-up name.
    house["recordTypeName"] = kind;
    auto projectId = value(house, "projectId");
    house["projectName"] = projectField(projectId, "projectName");
    house["areaName"] = projectField(projectId, "areaName");
    // Each tuple gives the selector group, the stored field holding the id, and the field that
    // receives the name. The "propertyInhande" group reads the stored "propertyInhand".
    for (auto [group, field, name] : { std::tuple { "roomType", "roomType", "roomTypeName" },
             std::tuple { "orientation", "orientation", "orientationName" },
             std::tuple { "houseType", "houseType", "houseTypeName" },
             std::tuple { "property", "property", "propertyName" },
             std::tuple { "propertyInhande", "propertyInhand", "propertyInhandeName" } })
        house[name] = optionName(group, value(house, field));
    return stringReply("1");
}

Reply HouseService::deleteRecord(const RecordedRequest& request)
{
    auto recordId = request.param("recordId").value_or("");
    auto userId = request.param("userId").value_or("");
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_houses.begin(), m_houses.end(),
        [&](const Item& house) { return !recordId.empty() && value(house, "recordId") == recordId; });
    // The publisher may delete in any state. A seeded listing without "releaseUserId" can never
    // match, since an empty userId is refused.
    if (found == m_houses.end() || userId.empty() || value(*found, "releaseUserId") != userId)
        return unchanged(stringReply("0"));
    m_houses.erase(found);
    return stringReply("1");
}

// Returns a copy, so the caller holds nothing inside the store once the lock is released.
std::optional<HouseService::Item> HouseService::house(const std::string& recordId) const
{
    std::lock_guard lock(m_mutex);
    for (auto& house : m_houses) {
        if (value(house, "recordId") == recordId)
            return house;
    }
    return std::nullopt;
}

Reply HouseService::houseDetail(const RecordedRequest& request) const
{
    auto recordId = request.param("recordId").value_or("");
    std::lock_guard lock(m_mutex);
    for (auto& house : m_houses) {
        if (recordId.empty() || value(house, "recordId") != recordId)
            continue;
        Item detail = house;
        // The raw "pictures" field is dropped, and any seeded "picPath" is overwritten.
        detail.erase("pictures");
        std::string picPath;
        for (auto& entry : pictures(house))
            picPath += fileBase(m_server) + entry + ",";
        detail["picPath"] = picPath;
        return xmlReply("list", element("house", detail));
    }
    return xmlReply("list", "");
}

Reply HouseService::projectSelector(const RecordedRequest&) const
{
    std::lock_guard lock(m_mutex);
    std::string body;
    for (auto& [name, fields] : m_projectSelector)
        body += element(name, fields);
    return xmlReply("projectSelector", body);
}

Reply HouseService::projectShowList(const RecordedRequest& request) const
{
    Bounds bounds(request);
    Page page(request);
    if (!bounds.valid || !page.valid())
        return xmlReply("list", "");
    auto status = request.param("salesStatus");
    auto category = request.param("projectCategory");
    std::vector<Item> matching;
    {
        std::lock_guard lock(m_mutex);
        for (auto& project : m_projects) {
            if ((status && value(project, "salesStatus") != *status)
                || (category && value(project, "projectCategory") != *category)
                || !bounds.admits(value(project, "averagePrice")))
                continue;
            matching.push_back(project);
        }
    }
    std::string body;
    for (auto& project : page.cut(matching)) {
        Item row;
        for (auto& key : kSnapFields) {
            if (project.contains(key))
                row[key] = project.at(key);
        }
        body += element("project", row);
    }
    return xmlReply("list", body);
}

Reply HouseService::projectShowDetail(const RecordedRequest& request) const
{
    auto projectId = request.param("projectId").value_or("");
    std::lock_guard lock(m_mutex);
    for (auto& project : m_projects) {
        if (projectId.empty() || value(project, "projectId") != projectId)
            continue;
        Item detail = project;
        std::string pictures;
        for (auto& path : split(value(project, "picPath"), ','))
            pictures += (pictures.empty() ? "" : ",") + fileBase(m_server) + path;
        detail["picPath"] = pictures;
        return xmlReply("list", element("project", detail));
    }
    return xmlReply("list", "");
}

}
