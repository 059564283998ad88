#pragma once

#include "server/OperatorServices.h"
#include "server/SeedXml.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// What the home page shows of a project.
//
// "rest/goodsSlideInfo/slideList" and "rest/goodsSlideInfo/getSlideListByWork" answer the project's banner
// slides and the slides of its work area ("slide" elements); "rest/crmManageSellerInfo/manageSellerList" its
// nearby sellers ("crmManageSeller"); "rest/goodsModuleInfo/getMsgPushDetail" one page of its notices
// ("msgPushBeans/msgPush", newest first), "pageNum" from 1 and "perSize" (default 20, at most 100). A project
// the store does not know has none of them; a page number or size that is not a positive whole number gives
// an empty page.
class HomeService : public ServiceModule {
public:
    using Item = std::map<std::string, std::string>;
    struct Project {
        std::vector<Item> slides;
        std::vector<Item> workSlides;
        std::vector<Item> sellers;
        std::vector<Item> notices;
    };

    static constexpr int kDefaultPageSize { 20 };
    static constexpr int kMaxPageSize { 100 };

    explicit HomeService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Replaces what a project shows; for tests.
    void setProject(const std::string& projectId, Project project);
    Project project(const std::string& projectId) const;

    Reply slideList(const RecordedRequest& request) const;
    Reply slideListByWork(const RecordedRequest& request) const;
    Reply sellerList(const RecordedRequest& request) const;
    Reply noticePage(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);

    mutable std::mutex m_mutex;
    std::map<std::string, Project> m_projects;
};

}
