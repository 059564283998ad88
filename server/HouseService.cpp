#include "server/HouseService.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace operatorstub {

namespace {

constexpr const char* kHouseModule = "kvtapp/rest/houseInfo/";
constexpr const char* kProjectModule = "kvtapp/rest/projectInfo/";

const std::vector<std::string> kListFields { "recordId", "projectName", "areaName", "title", "picPath", "price",
    "roomTypeName", "propertyInhandeName", "houseSize", "recordType", "priceType", "state", "raleaseTime" };
const std::vector<std::string> kSnapFields { "projectId", "projectName", "averagePrice", "areaName", "plate", "pic",
    "salesStatusName" };

std::string value(const HouseService::Item& item, const std::string& key)
{
    auto found = item.find(key);
    return found == item.end() ? std::string() : found->second;
}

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

std::optional<double> number(const std::string& text)
{
    double parsed { 0 };
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

// Price bounds of a request: absent bounds are open; a bound that is no number makes the request match nothing.
struct Bounds {
    bool valid { true };
    std::optional<double> low, high;

    explicit Bounds(const RecordedRequest& request)
    {
        for (auto [key, slot] : { std::pair { "minPrice", &low }, std::pair { "maxPrice", &high } }) {
            auto text = request.param(key);
            if (!text)
                continue;
            *slot = number(*text);
            if (!*slot)
                valid = false;
        }
    }

    bool admits(const std::string& priceText) const
    {
        if (!low && !high)
            return true;
        auto price = number(priceText);
        return price && (!low || *price >= *low) && (!high || *price <= *high);
    }
};

struct Page {
    std::optional<int> number, size;
    explicit Page(const RecordedRequest& request)
    {
        number = positive(request.param("pageNum").value_or("1"));
        auto sizeText = request.param("pageSize");
        size = sizeText ? positive(*sizeText) : std::optional<int>(HouseService::kDefaultPageSize);
        if (size && *size > HouseService::kMaxPageSize)
            size.reset();
    }
    bool valid() const { return number && size; }
    template<class T> std::vector<T> cut(const std::vector<T>& all) const
    {
        std::vector<T> page;
        auto first = static_cast<size_t>(*number - 1) * static_cast<size_t>(*size);
        for (auto i = first; i < all.size() && i < first + static_cast<size_t>(*size); ++i)
            page.push_back(all[i]);
        return page;
    }
};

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

// Where the file server answers for this request's host.
std::string fileBase(const RecordedRequest& request)
{
    return "http://" + request.header("Host").value_or("127.0.0.1") + "/files/";
}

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

}

HouseService::HouseService(const std::filesystem::path& dataDir) { seed(dataDir); }

void HouseService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "houses.xml");
    if (!root)
        return;
    for (auto& child : root->children) {
        if (child.name == "house")
            m_houses.push_back(child.fields);
        else if (child.name == "project")
            m_projects.push_back(child.fields);
        else if (child.name == "selector" || child.name == "projectSelector") {
            auto& group = child.name == "selector" ? m_selector : m_projectSelector;
            for (auto& option : child.children)
                group.emplace_back(option.name, option.fields);
        }
    }
}

void HouseService::install(StandInServer& server)
{
    auto bind = [&](const std::string& path, Reply (HouseService::*handler)(const RecordedRequest&) const) {
        server.handle(path, [this, handler](const RecordedRequest& request) { return (this->*handler)(request); });
    };
    bind(std::string(kHouseModule) + "houseSelector", &HouseService::houseSelector);
    bind(std::string(kHouseModule) + "houseList", &HouseService::houseList);
    bind(std::string(kHouseModule) + "houseDetail", &HouseService::houseDetail);
    bind(std::string(kProjectModule) + "projectSelector", &HouseService::projectSelector);
    bind(std::string(kProjectModule) + "projectShowList", &HouseService::projectShowList);
    bind(std::string(kProjectModule) + "projectShowDetail", &HouseService::projectShowDetail);
}

void HouseService::setHouses(std::vector<Item> houses)
{
    std::lock_guard lock(m_mutex);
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
    if (!bounds.valid || !page.valid())
        return xmlReply("list", "");
    auto kind = request.param("recordType");
    auto projectId = request.param("projectId");
    auto roomTypeId = request.param("roomTypeId");
    std::vector<Item> matching;
    {
        std::lock_guard lock(m_mutex);
        for (auto& house : m_houses) {
            auto recordType = value(house, "recordType");
            if (kind) {
                bool rent = *kind == "1" && (recordType == "0" || recordType == "1");
                if (!rent && !(*kind == "2" && recordType == "2") && !(*kind == "0" && recordType == "0"))
                    continue;
            }
            if ((projectId && value(house, "projectId") != *projectId)
                || (roomTypeId && value(house, "roomType") != *roomTypeId) || !bounds.admits(value(house, "price")))
                continue;
            matching.push_back(house);
        }
    }
    std::string body;
    for (auto& house : page.cut(matching)) {
        Item row;
        for (auto& key : kListFields) {
            if (house.contains(key))
                row[key] = house.at(key);
        }
        auto pictures = split(value(house, "pictures"), ',');
        row["picPath"] = pictures.empty() ? std::string() : split(pictures.front(), '|').front() + ",";
        body += element("house", row);
    }
    return xmlReply("list", body);
}

Reply HouseService::houseDetail(const RecordedRequest& request) const
{
    auto recordId = request.param("recordId").value_or("");
    std::lock_guard lock(m_mutex);
    for (auto& house : m_houses) {
        if (recordId.empty() || value(house, "recordId") != recordId)
            continue;
        Item detail = house;
        detail.erase("pictures");
        std::string pictures;
        for (auto& entry : split(value(house, "pictures"), ','))
            pictures += fileBase(request) + entry + ",";
        detail["picPath"] = pictures;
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
            pictures += (pictures.empty() ? "" : ",") + fileBase(request) + path;
        detail["picPath"] = pictures;
        return xmlReply("list", element("project", detail));
    }
    return xmlReply("list", "");
}

}
