/*
 * Keeps repair posts, service types and per-project phone books seeded from seed/repairs.xml, and
 * serves them over eight paths. One mutex guards the posts, the service types, the phone books,
 * the set answer, the clock override and the order counter, and find, serviceType and now expect
 * it held. A post starts open ("1"); finish makes it done ("3") and cancelOrder makes it cancelled
 * ("4"), each appending a step, and both refuse a post that is already done or cancelled. Photos
 * come from SuggestionService's files of an order and are checked against the server's uploads,
 * while default houses come from AddressBookService.
 */
#include "server/RepairService.h"
#include "server/RequestContext.h"
#include "server/Unchanged.h"

#include "server/AddressBookService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/SuggestionService.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace operatorstub {

namespace {

    // The key order is the output order: an Item keeps its pairs in the order they were added.
    constexpr std::array<const char*, 5> kTypeKeys { "serviceId", "serviceName", "serviceCode", "serviceLogoUrl",
        "parentId" };
    constexpr std::array<const char*, 4> kPhoneKeys { "callId", "name", "phone", "detailAddress" };
    constexpr const char* kOpen = "1";
    constexpr const char* kDone = "3";
    constexpr const char* kCancelled = "4";

    // A single string element; the post and cancel handlers answer "1" on acceptance and "0" on
    // refusal.
    Reply stringReply(const std::string& value)
    {
        Reply reply;
        reply.body = SeedXml::document("<string>" + SeedXml::escaped(value) + "</string>\n");
        return reply;
    }

    // Writes one element per item and one child per field, in the item's order. Keys are written
    // unescaped; only values are escaped.
    Reply listReply(const std::vector<RepairService::Item>& items, const std::string& name)
    {
        std::string body = "<list>\n";
        for (auto& item : items) {
            body += "  <" + name + ">\n";
            for (auto& [key, value] : item)
                body += "    <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
            body += "  </" + name + ">\n";
        }
        Reply reply;
        reply.body = SeedXml::document(body + "</list>\n");
        return reply;
    }

    // The element's fields under the keys it has, in the keys' order.
    template<size_t N>
    RepairService::Item itemOf(const SeedXml::Element& element, const std::array<const char*, N>& keys)
    {
        RepairService::Item item;
        for (auto key : keys) {
            if (element.fields.contains(key))
                item.emplace_back(key, element.field(key));
        }
        return item;
    }

    // Returns the first pair with this key, or an empty text when there is none.
    std::string valueOf(const RepairService::Item& item, const std::string& key)
    {
        for (auto& [name, value] : item) {
            if (name == key)
                return value;
        }
        return {};
    }

    bool isFinished(const RepairService::Post& post) { return post.stateId == kDone || post.stateId == kCancelled; }

}

RepairService::RepairService(
    const std::filesystem::path& dataDir, const SuggestionService& files, const AddressBookService& houses)
    : m_files(files)
    , m_houses(houses)
{
    seed(dataDir);
}

void RepairService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "repairs.xml");
    if (!root)
        return;
    for (auto& child : root->children) {
        if (child.name == "serviceType") {
            m_serviceTypes.push_back(itemOf(child, kTypeKeys));
        } else if (child.name == "phoneBook") {
            // operator[] creates the book on first sight. Several phoneBook elements with the same
            // projectId append to one book.
            auto& book = m_phoneBooks[child.field("projectId")];
            for (auto& entry : child.children) {
                if (entry.name == "crmManagePhone")
                    book.push_back(itemOf(entry, kPhoneKeys));
            }
        } else if (child.name == "post") {
            Post post;
            post.orderId = child.field("orderId");
            post.orderNum = child.field("orderNum");
            post.userId = child.field("userId");
            post.projectId = child.field("projectId");
            post.serviceId = child.field("serviceId");
            // The name comes from the service types seeded so far. A post that appears in the file
            // before its serviceType keeps an empty serviceName.
            if (auto* type = serviceType(post.serviceId))
                post.serviceName = valueOf(*type, "serviceName");
            post.remarks = child.field("remarks");
            post.address = child.field("address");
            post.linkTel = child.field("linkTel");
            post.linkName = child.field("linkName");
            post.createDate = child.field("createDate");
            post.state = child.field("state");
            post.stateId = child.field("stateId");
            for (auto& step : child.children) {
                if (step.name == "step")
                    post.steps.push_back({ step.field("trackDesc"), step.field("submitDate") });
            }
            m_posts.push_back(std::move(post));
        }
    }
}

void RepairService::install(StandInServer& server)
{
    // The handlers run on the server's threads; the server outlives them.
    const StandInServer* files = &server;
    server.handleReading(kTypesPath, [this](const RecordedRequest& request) { return serviceTypeList(request); });
    server.handle(
        kPostPath, [this, files](const RecordedRequest& request) { return uploadFeedBackOrder(*files, request); });
    server.handleReading(kListPath, [this](const RecordedRequest& request) { return feedBackOrderList(request); });
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return feedBackOrderDetail(request); });
    server.handleReading(kTrackPath, [this](const RecordedRequest& request) { return feedBackTrack(request); });
    server.handle(kCancelPath, [this](const RecordedRequest& request) { return cancelOrder(request); });
    server.handleReading(
        kDefaultLocationPath, [this](const RecordedRequest& request) { return crmDefaultLocation(request); });
    server.handleReading(kPhoneBookPath, [this](const RecordedRequest& request) { return managePhoneList(request); });
}

void RepairService::setPostAnswer(std::optional<std::string> answer)
{
    std::lock_guard lock(m_mutex);
    // While an answer is set, every upload gets it before any check, and nothing is stored.
    // Setting std::nullopt restores the normal checks.
    m_postAnswer = std::move(answer);
}

void RepairService::addStep(const std::string& orderId, Step step)
{
    std::lock_guard lock(m_mutex);
    // An unknown order id is ignored. A done or cancelled post still takes the step.
    if (auto* post = find(orderId))
        post->steps.push_back(std::move(step));
}

bool RepairService::finish(const std::string& orderId)
{
    std::lock_guard lock(m_mutex);
    auto* post = find(orderId);
    if (!post || isFinished(*post))
        return false;
    post->state = "已完成";
    post->stateId = kDone;
    post->steps.push_back({ "维修已完成，感谢您的耐心等待", now() });
    return true;
}

void RepairService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

std::string RepairService::now() const
{
    // A clock set through setNow replaces RequestContext::now. The time is formatted in local time
    // as "yyyy-MM-dd HH:mm:ss", the form uploadFeedBackOrder slices for the order number.
    auto time = Clock::to_time_t(m_now ? m_now() : RequestContext::now());
    std::tm local {};
    localtime_r(&time, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

std::vector<RepairService::Post> RepairService::posts() const
{
    std::lock_guard lock(m_mutex);
    return m_posts;
}

std::optional<RepairService::Post> RepairService::post(const std::string& orderId) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(orderId);
    return found ? std::optional<Post>(*found) : std::nullopt;
}

std::vector<std::string> RepairService::photoPaths(const std::string& orderId) const
{
    std::vector<std::string> paths;
    // Reads only m_files, so it takes no lock; each file id gets ".jpg" appended.
    for (auto& fileId : m_files.filesOf(orderId))
        paths.push_back(fileId + ".jpg");
    return paths;
}

const RepairService::Item* RepairService::serviceType(const std::string& serviceId) const
{
    for (auto& type : m_serviceTypes) {
        if (valueOf(type, "serviceId") == serviceId)
            return &type;
    }
    return nullptr;
}

RepairService::Post* RepairService::find(const std::string& orderId)
{
    auto found = std::find_if(m_posts.begin(), m_posts.end(), [&](auto& each) { return each.orderId == orderId; });
    return found == m_posts.end() ? nullptr : &*found;
}

const RepairService::Post* RepairService::find(const std::string& orderId) const
{
    // The const overload reuses the other one; the post it finds is returned only as const.
    return const_cast<RepairService*>(this)->find(orderId);
}

Reply RepairService::serviceTypeList(const RecordedRequest&) const
{
    std::lock_guard lock(m_mutex);
    return listReply(m_serviceTypes, "serviceType");
}

Reply RepairService::uploadFeedBackOrder(const StandInServer& server, const RecordedRequest& request)
{
    auto param = [&request](const char* key) { return request.param(key).value_or(""); };
    Post received;
    received.orderId = param("orderId");
    received.userId = param("userId");
    received.serviceId = param("serviceId");
    received.remarks = param("remarks");
    received.address = param("address");
    received.linkTel = param("linkTel");
    received.linkName = param("linkName");
    received.buildingId = param("buildingId");
    received.projectId = param("projectId");
    received.anonymous = param("anonymous");
    {
        std::lock_guard lock(m_mutex);
        // The override is checked before the required fields, so even an empty request gets the
        // set answer.
        if (m_postAnswer)
            return stringReply(*m_postAnswer);
    }
    // The required fields must all be present, and the user must be a resident the suggestion
    // store knows.
    if (received.orderId.empty() || received.projectId.empty() || received.remarks.empty() || received.address.empty()
        || received.linkTel.empty() || received.linkName.empty() || !m_files.isKnownResident(received.userId))
        return unchanged(stringReply("0"));
    // Asked without the lock: the server answers from its own folder.
    auto photos = m_files.filesOf(received.orderId);
    // all_of over no photos is true, so a post without photos passes this check.
    bool photosHeld = std::all_of(
        photos.begin(), photos.end(), [&server](const std::string& fileId) { return server.hasUpload(fileId); });
    if (!photosHeld)
        return unchanged(stringReply("0"));

    std::lock_guard lock(m_mutex);
    auto* type = serviceType(received.serviceId);
    // The service type must exist and have a parentId; a type seeded without one is refused.
    if (!type || valueOf(*type, "parentId").empty())
        return unchanged(stringReply("0"));
    if (auto* kept = find(received.orderId)) {
        // A repeat of a post already kept (its answer may have been lost) is accepted once more.
        bool same = kept->userId == received.userId && kept->remarks == received.remarks;
        return unchanged(stringReply(same ? "1" : "0"));
    }
    received.serviceName = valueOf(*type, "serviceName");
    received.createDate = now();
    std::ostringstream number;
    // The number is "BX", then the year, month and day digits of createDate, then m_nextNumber
    // padded to four digits. A counter of 7 ends in "0007"; setw is only a minimum width, so 10000
    // prints as five digits.
    number << "BX" << received.createDate.substr(0, 4) << received.createDate.substr(5, 2)
           << received.createDate.substr(8, 2) << std::setw(4) << std::setfill('0') << m_nextNumber++;
    received.orderNum = number.str();
    received.state = "待处理";
    received.stateId = kOpen;
    received.steps.push_back({ "您的报事已提交，等待物业受理", received.createDate });
    m_posts.push_back(std::move(received));
    return stringReply("1");
}

Reply RepairService::feedBackOrderList(const RecordedRequest& request) const
{
    auto userId = request.param("userId").value_or("");
    auto orderType = request.param("orderType").value_or("");
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    // orderType "1" lists open posts and "2" lists done or cancelled ones; any other value gives
    // an empty list.
    if (orderType != "1" && orderType != "2")
        return listReply(items, "crmOrder");
    // Newest first.
    for (auto post = m_posts.rbegin(); post != m_posts.rend(); ++post) {
        if (post->userId != userId || isFinished(*post) != (orderType == "2"))
            continue;
        items.push_back({ { "userId", post->userId }, { "orderId", post->orderId }, { "createDate", post->createDate },
            { "orderNum", post->orderNum }, { "serviceName", post->serviceName }, { "state", post->state },
            { "stateId", post->stateId } });
    }
    return listReply(items, "crmOrder");
}

Reply RepairService::feedBackOrderDetail(const RecordedRequest& request) const
{
    auto orderId = request.param("orderId").value_or("");
    std::string filePath;
    // The photo paths are joined with commas before the lock is taken, since photoPaths reads only
    // the suggestion store. An order without photos gets an empty filePath.
    for (auto& path : photoPaths(orderId))
        filePath += (filePath.empty() ? "" : ",") + path;
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    if (auto* post = find(orderId)) {
        items.push_back(
            { { "address", post->address }, { "createDate", post->createDate }, { "linkName", post->linkName },
                { "linkTel", post->linkTel }, { "orderId", post->orderId }, { "orderNum", post->orderNum },
                { "serviceId", post->serviceId }, { "serviceName", post->serviceName }, { "state", post->state },
                { "stateId", post->stateId }, { "type", "1" }, { "userId", post->userId }, { "filePath", filePath } });
    }
    return listReply(items, "crmOrder");
}

Reply RepairService::feedBackTrack(const RecordedRequest& request) const
{
    auto orderId = request.param("orderId").value_or("");
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    if (auto* post = find(orderId)) {
        // The steps come out in the order they were appended: seeded ones, then the submit, finish
        // or cancel steps.
        for (auto& step : post->steps)
            items.push_back({ { "trackDesc", step.trackDesc }, { "submitDate", step.submitDate } });
    }
    return listReply(items, "result");
}

Reply RepairService::cancelOrder(const RecordedRequest& request)
{
    auto orderId = request.param("orderId").value_or("");
    std::lock_guard lock(m_mutex);
    auto* post = find(orderId);
    // An unknown order, or one already done or cancelled, is refused and left as it is.
    if (!post || isFinished(*post))
        return unchanged(stringReply("0"));
    post->state = "已取消";
    post->stateId = kCancelled;
    post->steps.push_back({ "您已取消本次报事", now() });
    return stringReply("1");
}

Reply RepairService::crmDefaultLocation(const RecordedRequest& request) const
{
    // Only the default house: some pages keep the first element and others the last.
    auto houses = m_houses.houses(request.param("userId").value_or(""));
    std::vector<Item> items;
    for (auto& house : houses) {
        if (house.isDefault != "1")
            continue;
        items.push_back({ { "relateId", house.relateId }, { "projectId", house.projectId },
            { "projectName", house.projectName }, { "buildingId", house.buildingId }, { "address", house.address },
            { "location", house.location }, { "authen", house.authen }, { "isDefault", house.isDefault },
            { "contactName", house.contactName }, { "contactTel", house.contactTel } });
    }
    return listReply(items, "buildingLocation");
}

Reply RepairService::managePhoneList(const RecordedRequest& request) const
{
    std::lock_guard lock(m_mutex);
    // A project without a phone book, including a missing projectId, gets an empty list.
    auto found = m_phoneBooks.find(request.param("projectId").value_or(""));
    return listReply(found == m_phoneBooks.end() ? std::vector<Item> {} : found->second, "crmManagePhone");
}

}
