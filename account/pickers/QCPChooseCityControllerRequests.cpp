#include "account/pickers/QCPChooseCityController.h"

#include "account/pickers/PinyinHelper.h"
#include "account/pickers/ProjectChoice.h"
#include "account/pickers/QCPProjectListReply.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/UserAgent.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Device.h"
#include "platform/net/Http.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr const char* kLoadFailedText = "请开启网络设置";

using OptionalParameter = std::pair<const char*, std::optional<std::string>>;

// The parameters in their order up to the first absent value, which ends the list: it and all after it
// are left out.
Parameters parametersUntilAbsent(std::initializer_list<OptionalParameter> parameters)
{
    Parameters list;
    for (auto& [key, value] : parameters) {
        if (!value)
            break;
        list.emplace_back(key, *value);
    }
    return list;
}

std::optional<std::string> field(const Record& record, const char* key)
{
    auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    return it->second;
}

}

void QCPChooseCityController::getLocationData()
{
    const auto& defaults = foundation::UserDefaults::standard();
    m_loc = defaults.string("locationCity");
    m_lon = defaults.string("lon");
    m_lat = defaults.string("lat");

    auto parameters = parametersUntilAbsent({
        { "projectName", std::string() },
        { "usePtSetting", std::string("1") },
        { "userLon", m_lon },
        { "userLat", m_lat },
        { "userCityName", m_loc },
    });
    auto picker = self();
    getOrignStringFromServer(
        "rest/projectInfo", "sortProjectList", std::string("GET"), parameters,
        // A reply that is no XML document says nothing of the projects: it fails as a reply that never came.
        [](const std::string& text) -> std::optional<QCPProjectListReply> {
            auto reply = QCPProjectListReply::parse(text);
            if (!reply.isDocument)
                return std::nullopt;
            return reply;
        },
        [picker](const QCPProjectListReply& reply) {
            picker->showProjectList(reply);
            picker->m_listLoaded = true;
            picker->m_loadFailure.reset();
            picker->reloadTable();
        },
        RequestFailure::said(
            [picker](const RequestError& error) { picker->projectListFailed(failureText(error, kLoadFailedText)); }));
}

// Offline, the projects already shown stay: an empty list would say that there are none.
void QCPChooseCityController::projectListFailed(const std::string& failure)
{
    Common::showBottomToast(failure);
    if (!m_listLoaded) {
        m_loadFailure = failure;
        reloadTable();
    }
}

std::string QCPChooseCityController::noNearbyText() const { return m_loadFailure.value_or("当前城市没有找到项目"); }

bool QCPChooseCityController::parseProjectList(const std::optional<std::string>& text)
{
    auto reply = QCPProjectListReply::parse(text);
    if (!reply.isDocument)
        return false;
    showProjectList(reply);
    return true;
}

void QCPChooseCityController::showProjectList(const QCPProjectListReply& reply)
{
    clearLists();

    for (auto& element : reply.groups) {
        // A city without projects would be an empty section under a letter that leads nowhere.
        if (!element.projects || element.projects->empty())
            continue;
        // A city without a name still lists its projects, under "#".
        auto name = element.cityName.value_or("");
        auto group = std::make_shared<QCPCityGroup>();
        group->cityName = name;
        group->firstName = PinyinHelper::indexLetterOf(name);
        for (auto& record : *element.projects) {
            auto city = std::make_shared<QCPCity>();
            city->projectId = field(record, "projectId");
            city->projectName = field(record, "projectName");
            city->initials = group->firstName;
            auto projectName = city->projectName.value_or("");
            city->pinyin = PinyinHelper::pinyinOf(projectName);
            city->shortName = PinyinHelper::shortNameOf(projectName);
            group->arrayCitys.push_back(city);
            m_recordCityData.push_back(city);
        }
        m_arraySection.push_back(group->firstName);
        m_citySection.push_back(name.empty() ? group->firstName : name);
        m_cityDatas.push_back(group);
    }

    // The list's letters are all made: ICU is not needed again until the next list.
    PinyinHelper::release();

    auto sorted = m_arraySection;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        auto position = std::to_string(i);
        auto known = m_cityDic.find(sorted[i]);
        if (known != m_cityDic.end()) {
            known->second.push_back(position);
        } else {
            m_noChSection.push_back(sorted[i]);
            m_cityDic[sorted[i]] = { position };
        }
    }

    // A reply without isLocation leaves it absent: the nearby block then shows that nothing was found.
    m_isLocation = reply.isLocation;
    if (m_isLocation && *m_isLocation == "Y") {
        for (auto& record : reply.nearby) {
            auto city = std::make_shared<QCPCity>();
            city->projectName = field(record, "projectName");
            city->projectId = field(record, "projectId");
            city->distance = field(record, "distance");
            m_commonCityData.push_back(city);
            if (m_nearlyProjectId == "0" && city->projectId && !city->projectId->empty())
                m_nearlyProjectId = *city->projectId;
        }
    }
}

void QCPChooseCityController::didSelctedCity(const std::shared_ptr<QCPCity>& city)
{
    if (!city)
        return;
    // Neither the defaults nor the server can do anything with a project without an id.
    if (!city->projectId || city->projectId->empty()) {
        foundation::Log::warning("project \"" + city->projectName.value_or("") + "\" has no id; not chosen");
        return;
    }
    // Leaving may drop the last owner of this screen (a root picker goes with the old window root).
    auto keepAlive = self();
    auto projectId = *city->projectId;

    if (m_isSaveData) {
        // A choice that could not be kept is not made: the picker stays for another try.
        if (!ProjectChoice::store(city->projectId, city->projectName, city->qrCode))
            return;
        m_selectProjectId = projectId;
        syncProjectInfoToServer(projectId);
    }
    if (auto listener = delegate())
        listener->setSelectedNeighborhoodId(city->projectId, city->projectName, city->qrCode);
    // Registered before the tab shell is made, so that the web views of its first pages carry the project.
    UserAgent::UserAgentMenthd();
    ProjectChoice::leave(*this, m_isRootVC);
    m_selectProjectId = projectId;
    getDataFromService();
}

void QCPChooseCityController::syncProjectInfoToServer(const std::string& projectId)
{
    ProjectChoice::syncProjectInfoToServer(*this, projectId);
}

std::string QCPChooseCityController::deviceText()
{
    // The stand-in device has one model name; it serves as the localized model too.
    auto model = media::Device::model();
    auto text
        = model + "#@#" + model + "#@#" + media::Device::systemVersion() + "#@#" + media::Device::identifierForVendor();
    return net::percentEncode(text);
}

void QCPChooseCityController::getDataFromService()
{
    // The sign-in record knows who is signed in also when the live user list is still empty, as it is on
    // start-up's road to the picker.
    const auto& record = LoginConfig::Instance();
    std::optional<std::string> ownerId;
    if (record.userLogged() && !record.userID().empty())
        ownerId = record.userID();

    auto parameters = parametersUntilAbsent({
        { "rst", deviceText() },
        { "selectProjectId", m_selectProjectId },
        { "nearlyProjectId", m_nearlyProjectId },
        { "userLon", m_lon },
        { "userLat", m_lat },
        { "ownerinfoId", ownerId },
        { "type", std::string("1") },
    });
    getArrayFromServer(
        "rest/userProjectHistoryInfo", "saveUserProjectHistoryInfo", std::string("POST"), parameters, "list",
        [](RecordList) {}, RequestFailure::toast());
}
