#include "server/BusinessService.h"
#include "server/RequestChecks.h"
#include "server/RequestContext.h"

#include "server/HomeService.h"
#include "server/SeedXml.h"
#include "server/SignInService.h"
#include "server/StandInServer.h"

#include <charconv>
#include <ctime>

namespace operatorstub {

namespace {

    constexpr const char* kDetailPath = "kvtapp/rest/crmManageSellerInfo/getSellerDetail";
    constexpr const char* kReviewsPath = "kvtapp/rest/crmManageSellerInfo/getSellerReviews";
    constexpr const char* kUploadPath = "kvtapp/rest/crmManageSellerInfo/uploadSellerReview";

    // A positive whole number of at most six digits, else none.
    std::optional<int> positive(const std::string& text)
    {
        if (text.empty() || text.size() > 6)
            return std::nullopt;
        int value { 0 };
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1)
            return std::nullopt;
        return value;
    }

    std::string field(const RecordedRequest& request, const std::string& key)
    {
        return request.param(key).value_or("");
    }

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    Reply result(const std::string& value) { return xmlReply("<result>" + value + "</result>\n"); }

    std::string element(const std::string& name, const std::map<std::string, std::string>& fields)
    {
        // Fields come out in the map's key order, so tags are sorted by name rather than kept in
        // the order they were listed. Values are escaped, tag names are not.
        std::string body = "  <" + name + ">";
        for (auto& [key, value] : fields)
            body += "<" + key + ">" + SeedXml::escaped(value) + "</" + key + ">";
        return body + "</" + name + ">\n";
    }

    std::string now()
    {
        // Takes the clock from RequestContext and formats it as local year-month-day
        // hour:minute:second, nineteen characters that fit the buffer.
        auto seconds = std::chrono::system_clock::to_time_t(RequestContext::now());
        std::tm local {};
        localtime_r(&seconds, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return text;
    }

}

BusinessService::BusinessService(const std::filesystem::path& dataDir, HomeService& home)
    : m_home(home)
{
    seed(dataDir);
}

void BusinessService::seed(const std::filesystem::path& dataDir)
{
    // Owners without a userId are skipped, and a later owner with the same userId replaces the
    // earlier name.
    if (auto owners = SeedXml::read(dataDir / "seed" / "owners.xml")) {
        for (auto* owner : SeedXml::all(*owners, "ownerInfo")) {
            if (!owner->field("userId").empty())
                m_residents[owner->field("userId")] = owner->field("ownerName");
        }
    }
    // Only sellers naming both a businessId and a description page get a page route in install.
    if (auto home = SeedXml::read(dataDir / "seed" / "home.xml")) {
        for (auto* seller : SeedXml::all(*home, "seller")) {
            auto page = seller->field("description");
            if (!seller->field("businessId").empty() && !page.empty())
                m_pages[seller->field("businessId")] = page;
        }
    }
    // Without a reviews file the seed stops here, keeping the names and pages already read.
    auto root = SeedXml::read(dataDir / "seed" / "seller-reviews.xml");
    if (!root)
        return;
    for (auto* seller : SeedXml::all(*root, "seller")) {
        auto& reviews = m_reviews[seller->field("businessId")];
        for (auto& child : seller->children) {
            if (child.name != "crmReview")
                continue;
            // Seeded reviews keep file order and take consecutive ids from m_nextReviewId, and
            // uploaded reviews continue the same sequence.
            reviews.push_back(
                { "R" + std::to_string(m_nextReviewId++), child.field("submitName"), child.field("submitUserId"),
                    child.field("submitDate"), child.field("score"), child.field("perConsumption"), child.field("desc"),
                    child.field("submitUserAccount"), child.field("filePath") });
        }
    }
}

void BusinessService::install(StandInServer& server)
{
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return sellerDetail(request); });
    server.handleReading(kReviewsPath, [this](const RecordedRequest& request) { return sellerReviews(request); });
    server.handle(kUploadPath, [this](const RecordedRequest& request) { return uploadSellerReview(request); });
    // Each seeded page path becomes a route under kvtapp/ without its leading slash, so
    // "/shop/a.html" becomes "kvtapp/shop/a.html". The seller id is captured by value for the
    // handler.
    for (auto& [sellerId, page] : m_pages) {
        auto path = "kvtapp/" + (page.starts_with("/") ? page.substr(1) : page);
        server.handleReading(path, [this, id = sellerId](const RecordedRequest&) { return sellerPage(id); });
    }
}

void BusinessService::addResident(const std::string& userId, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_residents[userId] = name;
}

void BusinessService::setReviews(const std::string& sellerId, std::vector<Review> reviews)
{
    std::lock_guard lock(m_mutex);
    m_reviews[sellerId] = std::move(reviews);
}

std::vector<BusinessService::Review> BusinessService::reviewsOf(const std::string& sellerId) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_reviews.find(sellerId);
    // Returns a copy, so callers read the reviews after the lock is released.
    return found == m_reviews.end() ? std::vector<Review> {} : found->second;
}

std::optional<std::map<std::string, std::string>> BusinessService::findSeller(const std::string& sellerId) const
{
    // Scans every project and returns a copy of the first seller whose businessId matches, or
    // none.
    for (auto& projectId : m_home.projectIds()) {
        for (auto& seller : m_home.project(projectId).sellers) {
            auto id = seller.find("businessId");
            if (id != seller.end() && id->second == sellerId)
                return seller;
        }
    }
    return std::nullopt;
}

Reply BusinessService::sellerDetail(const RecordedRequest& request) const
{
    auto sellerId = field(request, "sellerId");
    std::string body = "<list>\n";
    // Each seller is copied per iteration, so the score and count written below change only this
    // reply, not the home service's record. An empty sellerId, or one not in the project, yields
    // an empty list.
    for (auto seller : m_home.project(field(request, "projectId")).sellers) {
        if (sellerId.empty() || seller["businessId"] != sellerId)
            continue;
        auto reviews = reviewsOf(sellerId);
        if (!reviews.empty()) {
            // Scores are averaged with strtod, and a non-numeric score counts as 0. For example,
            // scores 4 and 5 give "4.5" and reviewNumber "2". Without reviews, the seller's own
            // score and count stand.
            double total { 0 };
            for (auto& review : reviews)
                total += std::strtod(review.score.c_str(), nullptr);
            char average[16];
            std::snprintf(average, sizeof average, "%.1f", total / static_cast<double>(reviews.size()));
            seller["score"] = average;
            seller["reviewNumber"] = std::to_string(reviews.size());
        }
        body += element("crmManageSeller", seller);
        break;
    }
    return xmlReply(body + "</list>\n");
}

Reply BusinessService::sellerReviews(const RecordedRequest& request) const
{
    auto pageNum = positive(field(request, "pageNum"));
    auto sizeText = field(request, "perSize");
    // A missing perSize takes the default. A malformed perSize, a missing or malformed pageNum, or
    // a size over kMaxPageSize gives an empty list.
    auto perSize = sizeText.empty() ? std::optional<int>(kDefaultPageSize) : positive(sizeText);
    std::string body = "<list>\n";
    if (pageNum && perSize && *perSize <= kMaxPageSize) {
        auto reviews = reviewsOf(field(request, "sellerId"));
        // Page numbers start at 1: page 2 of size 10 covers reviews 10 to 19, and a page past the
        // end is empty.
        auto first = static_cast<size_t>(*pageNum - 1) * static_cast<size_t>(*perSize);
        for (auto i = first; i < reviews.size() && i < first + static_cast<size_t>(*perSize); ++i) {
            auto& each = reviews[i];
            body += element("crmReview",
                { { "reviewId", each.reviewId }, { "submitName", each.submitName },
                    { "submitUserId", each.submitUserId }, { "submitDate", each.submitDate }, { "score", each.score },
                    { "perConsumption", each.perConsumption }, { "desc", each.desc },
                    { "submitUserAccount", each.submitUserAccount }, { "filePath", each.filePath } });
        }
    }
    return xmlReply(body + "</list>\n");
}

Reply BusinessService::uploadSellerReview(const RecordedRequest& request)
{
    auto userId = field(request, "userId");
    auto sellerId = field(request, "sellerId");
    auto desc = field(request, "desc");
    auto score = field(request, "score");
    // The score must be a single digit from 0 to 5.
    bool scoreValid = score.size() == 1 && score[0] >= '0' && score[0] <= '5';
    // Every resident reads the spend as "￥…": an amount, nothing else.
    bool spendValid = RequestChecks::isAmount(field(request, "perConsumption"));
    // The seller must exist in some project. Any failed check answers 0 and stores nothing.
    if (userId.empty() || sellerId.empty() || desc.empty() || !scoreValid || !spendValid || !findSeller(sellerId))
        return result("0");
    // The register is asked before m_mutex is taken, so it is not called while the lock is held.
    // Without a register, only seeded or added residents can post.
    auto record = m_register ? m_register->residentById(userId) : std::nullopt;
    std::lock_guard lock(m_mutex);
    std::string name;
    // The name comes first from the seeded or added residents, then from the register record's
    // userName. A record without a userName leaves the name empty, and a user known to neither
    // source is refused.
    if (auto resident = m_residents.find(userId); resident != m_residents.end())
        name = resident->second;
    else if (record && record->contains("userName"))
        name = record->at("userName");
    else if (!record)
        return result("0");
    auto& reviews = m_reviews[sellerId];
    // New reviews go to the front, so page 1 shows the latest. The account and file path are left
    // empty.
    reviews.insert(reviews.begin(),
        Review { "R" + std::to_string(m_nextReviewId++), name, userId, now(), score, field(request, "perConsumption"),
            desc, "", "" });
    return result("1");
}

Reply BusinessService::sellerPage(const std::string& sellerId) const
{
    // An unknown seller still gets a page, with every field empty. Values are escaped before they
    // go into the HTML.
    auto seller = findSeller(sellerId).value_or(std::map<std::string, std::string> {});
    auto value = [&](const std::string& key) {
        auto found = seller.find(key);
        return SeedXml::escaped(found == seller.end() ? std::string() : found->second);
    };
    Reply reply;
    reply.contentType = "text/html;charset=UTF-8";
    reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + value("businessName")
        + "</title></head>\n<body><h1>" + value("businessName") + "</h1>\n<p>" + value("address") + "</p>\n<p>"
        + value("label") + "</p>\n<p>电话 " + value("phone") + "</p></body></html>\n";
    return reply;
}

}
