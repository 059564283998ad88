#include "account/ModuleEntryLog.h"

#include "app/RequestRoad.h"

namespace ModuleEntryLog {

void saveHvrLoginLog(RequestRoad& screen, const std::string& ownerId, const std::string& projectId,
    const std::string& moduleId, const std::string& fromId)
{
    Parameters parameters {
        { "ownerId", ownerId },
        { "projectId", projectId },
        { "moduleId", moduleId },
        { "fromId", fromId },
    };
    screen.getOrignStringFromServer(
        "rest/userInfo", "saveHvrLoginLog", std::string("GET"), parameters, [](std::optional<std::string>) {},
        [](const RequestError&) {});
}

}
