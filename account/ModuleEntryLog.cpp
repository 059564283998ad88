#include "account/ModuleEntryLog.h"

#include "app/RequestRoad.h"
#include "app/XmlReader.h"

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
    // Whatever the operator answers is no concern of the resident's; an answer that is no document is logged.
    screen.getOrignStringFromServer(
        "rest/userInfo", "saveHvrLoginLog", std::string("GET"), parameters,
        [](const std::string& text) { return XmlReader::getStringFromXML(text); }, [](const std::string&) {},
        RequestFailure::quiet("a usage log of the module opened; no resident waits on it"));
}

}
