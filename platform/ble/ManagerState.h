#pragma once

namespace ble {

// The state of the phone's Bluetooth as a central manager sees it. A new manager is Unknown until its first
// state update arrives.
enum class ManagerState { Unknown, Resetting, Unsupported, Unauthorized, PoweredOff, PoweredOn };

const char* toString(ManagerState state);

}
