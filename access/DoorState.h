#pragma once

#include "access/DoorKeyReply.h"
#include "access/DoorOpenLog.h"
#include "platform/ui/Geometry.h"

#include <optional>
#include <string>
#include <vector>

// What a door page keeps of the door-key service: the key list, the door right, the texts its next open log
// sends and the frame of its popups. Each page that opens doors has its own.
struct DoorState {
    std::vector<std::string> dataArray;
    // The "authStatus" of the latest successful reply; none before the first.
    std::optional<std::string> authStatus;
    std::string key;
    std::string datestr;
    std::string resultStr;
    std::string resultReason;
    ui::Rect rect;

    // A successful reply replaces the door right and the key list; any other keeps the last good ones.
    // Returns whether it took the reply.
    bool take(const DoorKeyReply& reply)
    {
        if (!reply.isSuccess())
            return false;
        authStatus = reply.authStatus;
        dataArray = reply.keys;
        return true;
    }

    bool mayOpen() const { return authStatus == "1"; }

    // 80 % wide and centred across the page, a tenth of the height down and 40 % high.
    static ui::Rect popupFrame(const ui::Rect& bounds)
    {
        return { bounds.size.width * 0.1, bounds.size.height / 10, bounds.size.width * 0.8, bounds.size.height * 0.4 };
    }

    // The log of the attempt's outcome for the resident.
    DoorOpenLog openLog(const std::string& ownerId) const
    {
        DoorOpenLog log;
        log.ownerId = ownerId;
        log.key = key;
        log.openTime = datestr;
        log.result = resultStr;
        log.resultReason = resultReason;
        return log;
    }
};
