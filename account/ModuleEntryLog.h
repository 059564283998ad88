#pragma once

#include <string>

class RequestRoad;

// The module-entry log: tells the app server that the resident opened a module ("10" repair posts, "20"
// notices, "30" parcels, "40" property payment, "50" phone book, "60" questionnaires, "70" owner
// authentication) and from where. The reply and any failure are ignored.
namespace ModuleEntryLog {

void saveHvrLoginLog(RequestRoad& screen, const std::string& ownerId, const std::string& projectId,
    const std::string& moduleId, const std::string& fromId);

}
