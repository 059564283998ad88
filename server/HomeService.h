#pragma once

#include "server/OperatorServices.h"
#include "server/SeedXml.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// What the home page shows of a project.
//
// "rest/goodsSlideInfo/slideList" and "rest/goodsSlideInfo/getSlideListByWork" answer the project's banner
// slides and the slides of its work area ("slide" elements); "rest/crmManageSellerInfo/manageSellerList" its
// sellers ("crmManageSeller"): for "isSupermarket" "1" one page of its supermarkets ("pageNum" from 1,
// "perSize" default 10, at most 100), else all its other sellers; "rest/goodsModuleInfo/getMsgPushDetail" one
// page of its notices ("msgPushBeans/msgPush", newest first), "pageNum" from 1 and "perSize" (default 20, at
// most 100). A project
// the store does not know has none of them; a page number or size that is not a positive whole number gives
// an empty page. "rest/projectSettingInfo/projectSettingList" answers the project's pictures of the butler
// hub ("tbgProjectSetting").
//
// Notices are read per resident: a notice's "newsRead" is "未读" until the resident ("userId") has opened its
// page, "property_GbSlideInfo_showDetailsClientPage.do" with "newsId", or marked the project's notices read
// there with "projectId" and "onekeyRead" "yes" (answered "<result>1</result>"). A notice page of an unknown
// id is a 404 page.
class HomeService : public ServiceModule {
public:
    using Item = std::map<std::string, std::string>;
    struct Project {
        std::vector<Item> slides;
        std::vector<Item> workSlides;
        std::vector<Item> sellers;
        std::vector<Item> notices;
        std::vector<Item> settings;
    };

    static constexpr int kDefaultPageSize { 20 };
    static constexpr int kMaxPageSize { 100 };
    static constexpr int kSupermarketPageSize { 10 };

    explicit HomeService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Replaces what a project shows; for tests.
    void setProject(const std::string& projectId, Project project);
    Project project(const std::string& projectId) const;
    std::vector<std::string> projectIds() const;

    Reply slideList(const RecordedRequest& request) const;
    Reply slideListByWork(const RecordedRequest& request) const;
    Reply sellerList(const RecordedRequest& request) const;
    Reply noticePage(const RecordedRequest& request) const;
    Reply noticeDetail(const RecordedRequest& request);
    Reply projectSettingList(const RecordedRequest& request) const;

    // Whether the resident has read the notice.
    bool hasRead(const std::string& userId, const std::string& msgId) const;

private:
    // The project's sellers are those of seed/home.xml, then the shops of seed/stores.xml ("crmManageSeller"
    // records by "projectId", their supermarkets marked "isSupermarket" "1").
    void seed(const std::filesystem::path& dataDir);
    void seedHome(const std::filesystem::path& file);

    mutable std::mutex m_mutex;
    std::map<std::string, Project> m_projects;
    // Resident id to the ids of the notices they have read.
    std::map<std::string, std::set<std::string>> m_read;
};

}
