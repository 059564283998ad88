/*
 * Spells each manager state the way the bluetooth_state setting does. A value outside the enum is
 * given as "unknown".
 */
#include "platform/ble/ManagerState.h"

namespace ble {

const char* toString(ManagerState state)
{
    switch (state) {
    case ManagerState::Unknown:
        return "unknown";
    case ManagerState::Resetting:
        return "resetting";
    case ManagerState::Unsupported:
        return "unsupported";
    case ManagerState::Unauthorized:
        return "unauthorized";
    case ManagerState::PoweredOff:
        return "poweredOff";
    case ManagerState::PoweredOn:
        return "poweredOn";
    }
    return "unknown";
}

}
