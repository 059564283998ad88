/*
 * Serves a project's home-page data from seed XML held in memory: slides, sellers, notices and
 * settings by project id, plus each resident's read marks on notices. Seeding fills m_projects
 * from home.xml and then appends the stores.xml shops; install registers the readers and one
 * picture handler per distinct notice picture. Every reader copies the project out through
 * project(), which takes m_mutex itself, so callers take the lock only afterwards, for m_read.
 * Lists are rendered as flat XML elements with escaped values, paged by pageOf where asked.
 */
#include "server/HomeService.h"
#include "server/DemoPictures.h"
#include "server/Unchanged.h"

#include "server/StandInServer.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace operatorstub {

namespace {

    constexpr const char* kSlidePath = "kvtapp/rest/goodsSlideInfo/slideList";
    constexpr const char* kWorkSlidePath = "kvtapp/rest/goodsSlideInfo/getSlideListByWork";
    constexpr const char* kSellerPath = "kvtapp/rest/crmManageSellerInfo/manageSellerList";
    constexpr const char* kNoticePath = "kvtapp/rest/goodsModuleInfo/getMsgPushDetail";
    constexpr const char* kNoticeDetailPath = "kvtapp/property_GbSlideInfo_showDetailsClientPage.do";
    constexpr const char* kSettingPath = "kvtapp/rest/projectSettingInfo/projectSettingList";

    // Each item becomes one element named `name` with a child per field, in the map's key order,
    // each value escaped.
    std::string elements(
        const std::vector<HomeService::Item>& items, const std::string& name, const std::string& indent)
    {
        std::string body;
        for (auto& item : items) {
            body += indent + "<" + name + ">\n";
            for (auto& [key, value] : item)
                body += indent + "  <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
            body += indent + "</" + name + ">\n";
        }
        return body;
    }

    Reply listReply(const std::vector<HomeService::Item>& items, const std::string& name)
    {
        Reply reply;
        reply.body = SeedXml::document("<list>\n" + elements(items, name, "  ") + "</list>\n");
        return reply;
    }

    // A positive whole number of at most six digits, else none.
    std::optional<int> positive(const std::string& text)
    {
        // Six digits cap pageNum at 999999, so (pageNum - 1) times at most 100 stays far inside
        // size_t.
        if (text.empty() || text.size() > 6)
            return std::nullopt;
        int value { 0 };
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Rejects trailing text such as "3a", anything from_chars cannot read, and values below 1
        // such as "0" or "-2".
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1)
            return std::nullopt;
        return value;
    }

    // The page "pageNum" (from 1) of "perSize" items (`defaultSize` when missing, at most kMaxPageSize); empty
    // for a number or size that is not a positive whole number.
    std::vector<HomeService::Item> pageOf(
        const std::vector<HomeService::Item>& items, const RecordedRequest& request, int defaultSize)
    {
        auto pageNum = positive(request.param("pageNum").value_or("1"));
        auto perSize = positive(request.param("perSize").value_or(std::to_string(defaultSize)));
        std::vector<HomeService::Item> page;
        if (pageNum && perSize) {
            // Example: pageNum "3" with perSize "10" gives items 20 to 29, or fewer at the end;
            // perSize "150" is cut to 100.
            size_t size = static_cast<size_t>(std::min(*perSize, HomeService::kMaxPageSize));
            size_t first = static_cast<size_t>(*pageNum - 1) * size;
            // A page past the end of the items comes back empty.
            for (size_t index = first; index < items.size() && index < first + size; ++index)
                page.push_back(items[index]);
        }
        return page;
    }

    bool isSupermarket(const HomeService::Item& seller)
    {
        auto found = seller.find("isSupermarket");
        return found != seller.end() && found->second == "1";
    }

}

HomeService::HomeService(const std::filesystem::path& dataDir) { seed(dataDir); }

void HomeService::seed(const std::filesystem::path& dataDir)
{
    // home.xml first: seedHome assigns whole projects, so shops appended before it would be lost.
    seedHome(dataDir / "seed" / "home.xml");
    // The neighbourhood shops of each project are its sellers too, after those of home.xml.
    if (auto stores = SeedXml::read(dataDir / "seed" / "stores.xml")) {
        for (auto& shop : stores->children) {
            if (shop.name != "crmManageSeller")
                continue;
            auto fields = shop.fields;
            // projectId only files the shop under its project and is not sent as a seller field.
            fields.erase("projectId");
            // A project found only in stores.xml is created here, with sellers alone.
            m_projects[shop.field("projectId")].sellers.push_back(std::move(fields));
        }
    }
}

void HomeService::seedHome(const std::filesystem::path& file)
{
    auto root = SeedXml::read(file);
    if (!root)
        return;
    auto items = [](const SeedXml::Element& project, const std::string& name) {
        std::vector<Item> found;
        for (auto& child : project.children) {
            if (child.name == name)
                found.push_back(child.fields);
        }
        return found;
    };
    for (auto& element : root->children) {
        if (element.name != "project")
            continue;
        Project project;
        project.slides = items(element, "slide");
        project.workSlides = items(element, "workSlide");
        project.sellers = items(element, "seller");
        project.notices = items(element, "notice");
        project.settings = items(element, "setting");
        // A second "project" element with the same id replaces the first.
        m_projects[element.field("projectId")] = std::move(project);
    }
}

void HomeService::install(StandInServer& server)
{
    server.handleReading(kSlidePath, [this](const RecordedRequest& request) { return slideList(request); });
    server.handleReading(kWorkSlidePath, [this](const RecordedRequest& request) { return slideListByWork(request); });
    server.handleReading(kSellerPath, [this](const RecordedRequest& request) { return sellerList(request); });
    server.handleReading(kNoticePath, [this](const RecordedRequest& request) { return noticePage(request); });
    server.handle(kNoticeDetailPath, [this](const RecordedRequest& request) { return noticeDetail(request); });
    server.handleReading(kSettingPath, [this](const RecordedRequest& request) { return projectSettingList(request); });
    // A notice's picture path is relative to the web-app base, where the demo pictures are served as well.
    std::set<std::string> pictures;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, project] : m_projects) {
            for (auto& notice : project.notices) {
                if (auto found = notice.find("picture"); found != notice.end() && !found->second.empty())
                    pictures.insert(found->second);
            }
        }
    }
    // The set gives each distinct picture path one handler even when several notices share it;
    // each handler keeps its own copy of the path.
    for (auto& path : pictures) {
        server.handleReading("kvtapp/" + path, [path](const RecordedRequest&) {
            Reply reply;
            // A path DemoPictures cannot draw is answered 404 in plain text.
            if (auto drawn = DemoPictures::picture(path)) {
                reply.contentType = "image/jpeg";
                reply.body = std::move(*drawn);
            } else {
                reply.status = 404;
                reply.contentType = "text/plain;charset=UTF-8";
                reply.body = "not found\n";
            }
            return reply;
        });
    }
}

void HomeService::setProject(const std::string& projectId, Project project)
{
    std::lock_guard lock(m_mutex);
    m_projects[projectId] = std::move(project);
}

std::vector<std::string> HomeService::projectIds() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ids;
    for (auto& [id, project] : m_projects)
        ids.push_back(id);
    return ids;
}

HomeService::Project HomeService::project(const std::string& projectId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_projects.find(projectId);
    return found == m_projects.end() ? Project {} : found->second;
}

Reply HomeService::slideList(const RecordedRequest& request) const
{
    // An unknown or missing projectId gets an empty Project, hence an empty list.
    return listReply(project(request.param("projectId").value_or("")).slides, "slide");
}

Reply HomeService::slideListByWork(const RecordedRequest& request) const
{
    // Work-area slides use the same "slide" element name as the banner slides.
    return listReply(project(request.param("projectId").value_or("")).workSlides, "slide");
}

Reply HomeService::sellerList(const RecordedRequest& request) const
{
    auto sellers = project(request.param("projectId").value_or("")).sellers;
    // Any value other than "1", or none, asks for the other sellers.
    bool supermarkets = request.param("isSupermarket").value_or("") == "1";
    // Keeps only sellers of the asked kind; a seller without "isSupermarket" counts as not a
    // supermarket.
    std::erase_if(sellers, [supermarkets](const Item& seller) { return isSupermarket(seller) != supermarkets; });
    // Only supermarkets are paged, 10 to a page by default; the other sellers come back whole.
    return listReply(supermarkets ? pageOf(sellers, request, kSupermarketPageSize) : sellers, "crmManageSeller");
}

Reply HomeService::projectSettingList(const RecordedRequest& request) const
{
    return listReply(project(request.param("projectId").value_or("")).settings, "tbgProjectSetting");
}

bool HomeService::hasRead(const std::string& userId, const std::string& msgId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_read.find(userId);
    return found != m_read.end() && found->second.contains(msgId);
}

Reply HomeService::noticeDetail(const RecordedRequest& request)
{
    auto userId = request.param("userId").value_or("");
    if (request.param("onekeyRead") == "yes") {
        // Fetched before taking m_mutex, since project() locks it too and std::mutex is not
        // recursive.
        auto notices = project(request.param("projectId").value_or("")).notices;
        std::lock_guard lock(m_mutex);
        for (auto& notice : notices) {
            if (auto msgId = notice.find("msgId"); msgId != notice.end())
                m_read[userId].insert(msgId->second);
        }
        Reply reply;
        reply.body = SeedXml::document("<result>1</result>\n");
        return reply;
    }
    auto newsId = request.param("newsId").value_or("");
    std::optional<Item> found;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, each] : m_projects) {
            for (auto& notice : each.notices) {
                auto msgId = notice.find("msgId");
                // Searches every project's notices; an empty newsId matches none, and with
                // duplicate ids the last match wins.
                if (!newsId.empty() && msgId != notice.end() && msgId->second == newsId)
                    found = notice;
            }
        }
        // Opening the page marks the notice read only for a named resident and a known notice.
        if (found && !userId.empty())
            m_read[userId].insert(newsId);
    }
    // Called only once found holds a notice; a missing field renders as empty text.
    auto field = [&found](const char* key) {
        auto value = found->find(key);
        return value == found->end() ? std::string() : SeedXml::escaped(value->second);
    };
    Reply reply;
    reply.contentType = "text/html;charset=UTF-8";
    // An unknown or withdrawn notice is a page of its own that says so.
    if (!found) {
        reply.body = "<html><head><title>消息详情</title></head><body><p>这条通知不存在或已撤回。</p></body></html>";
        return unchanged(reply);
    }
    // Title, time and content are escaped before going into the HTML.
    reply.body = "<html><head><title>" + field("titlel") + "</title></head><body><h1>" + field("titlel") + "</h1><p>"
        + field("createTime") + "</p><p>" + field("content") + "</p></body></html>";
    return reply;
}

Reply HomeService::noticePage(const RecordedRequest& request) const
{
    // Works on a copy, so the "newsRead" set below changes only this reply, never the stored
    // notice.
    auto notices = project(request.param("projectId").value_or("")).notices;
    auto userId = request.param("userId").value_or("");
    {
        std::lock_guard lock(m_mutex);
        // A resident with no read marks sees every notice's seeded "newsRead".
        if (auto read = m_read.find(userId); read != m_read.end()) {
            for (auto& notice : notices) {
                auto msgId = notice.find("msgId");
                if (msgId != notice.end() && read->second.contains(msgId->second))
                    notice["newsRead"] = "";
            }
        }
    }
    // Paging comes after the read marks, 20 to a page by default.
    auto page = pageOf(notices, request, kDefaultPageSize);
    Reply reply;
    reply.body = SeedXml::document("<msgPushBeans>\n" + elements(page, "msgPush", "  ") + "</msgPushBeans>\n");
    return reply;
}

}
