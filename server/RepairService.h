#pragma once

#include "server/OperatorServices.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class AddressBookService;
class StandInServer;
class SuggestionService;
struct RecordedRequest;
struct Reply;

// Repair and complaint posts, their service types, and the estates' phone books.
//
// "rest/crmFeedBackInfo": "serviceTypeList" lists the service types ("serviceType" elements);
// "uploadFeedBackOrder" keeps a post and answers "1", or "0" for a resident the demo sign-in replies do not
// name, a missing record id, project, text or contact, a service type that is no sub-type, a photo
// registered under the record that the file server does not hold, or a record id another post carries (the
// same post sent again is answered "1" and kept once); "feedBackOrderList" lists a resident's unfinished
// ("orderType" "1") or finished ("2", cancelled ones too) posts as "crmOrder" elements, newest first;
// "feedBackOrderDetail" gives one post with its photos' paths; "feedBackTrack" its handling steps ("result").
// "rest/crmServiceInfo": "crmDefaultLocation" gives the resident's default house from the address book, and
// no other (none when no house is the default); "cancelOrder" cancels an unfinished post ("1"), else "0".
// "rest/crmManagePhoneInfo": "managePhoneList" gives a project's phone book ("crmManagePhone").
// Photos are linked to a post by the registration of the suggestions module, which keeps the links.
class RepairService : public ServiceModule {
public:
    using Item = std::vector<std::pair<std::string, std::string>>;
    using Clock = std::chrono::system_clock;

    struct Step {
        std::string trackDesc, submitDate;
    };
    struct Post {
        std::string orderId, orderNum, userId, projectId, serviceId, serviceName, remarks, address, linkTel, linkName,
            buildingId, anonymous, createDate, state, stateId;
        std::vector<Step> steps;
    };

    static constexpr const char* kTypesPath = "kvtapp/rest/crmFeedBackInfo/serviceTypeList";
    static constexpr const char* kPostPath = "kvtapp/rest/crmFeedBackInfo/uploadFeedBackOrder";
    static constexpr const char* kListPath = "kvtapp/rest/crmFeedBackInfo/feedBackOrderList";
    static constexpr const char* kDetailPath = "kvtapp/rest/crmFeedBackInfo/feedBackOrderDetail";
    static constexpr const char* kTrackPath = "kvtapp/rest/crmFeedBackInfo/feedBackTrack";
    static constexpr const char* kCancelPath = "kvtapp/rest/crmServiceInfo/cancelOrder";
    static constexpr const char* kDefaultLocationPath = "kvtapp/rest/crmServiceInfo/crmDefaultLocation";
    static constexpr const char* kPhoneBookPath = "kvtapp/rest/crmManagePhoneInfo/managePhoneList";

    RepairService(const std::filesystem::path& dataDir, const SuggestionService& files, const AddressBookService& houses);

    void install(StandInServer& server) override;

    // Scripting for tests and the demo: a fixed answer to every post (none: the module decides), a step
    // recorded by the property office, a post finished.
    void setPostAnswer(std::optional<std::string> answer);
    void addStep(const std::string& orderId, Step step);
    bool finish(const std::string& orderId);
    void setNow(std::function<Clock::time_point()> now);

    std::vector<Post> posts() const;
    std::optional<Post> post(const std::string& orderId) const;
    // The paths of the post's photos, as the detail gives them.
    std::vector<std::string> photoPaths(const std::string& orderId) const;

    Reply serviceTypeList(const RecordedRequest& request) const;
    Reply uploadFeedBackOrder(const StandInServer& server, const RecordedRequest& request);
    Reply feedBackOrderList(const RecordedRequest& request) const;
    Reply feedBackOrderDetail(const RecordedRequest& request) const;
    Reply feedBackTrack(const RecordedRequest& request) const;
    Reply cancelOrder(const RecordedRequest& request);
    Reply crmDefaultLocation(const RecordedRequest& request) const;
    Reply managePhoneList(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);
    std::string now() const;
    const Item* serviceType(const std::string& serviceId) const;
    Post* find(const std::string& orderId);
    const Post* find(const std::string& orderId) const;

    const SuggestionService& m_files;
    const AddressBookService& m_houses;
    mutable std::mutex m_mutex;
    std::vector<Item> m_serviceTypes;
    std::map<std::string, std::vector<Item>> m_phoneBooks;
    std::vector<Post> m_posts;
    int m_nextNumber { 1 };
    std::optional<std::string> m_postAnswer;
    std::function<Clock::time_point()> m_now;
};

}
