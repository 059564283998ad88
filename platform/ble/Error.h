#pragma once

#include <string>

namespace ble {

// Why a Bluetooth operation failed or a link ended.
struct Error {
    enum Code {
        Unknown = 0,
        InvalidParameters = 1,
        NotConnected = 3,
        OperationCancelled = 5,
        ConnectionTimeout = 6,
        PeripheralDisconnected = 7,
        ConnectionFailed = 10,
        // Answers of the remote device to an attribute request.
        AttributeReadNotPermitted = 102,
        AttributeWriteNotPermitted = 103,
        AttributeRequestNotSupported = 106,
        AttributeUnlikely = 114,
    };
    int code { Unknown };
    std::string message;
    bool operator==(const Error&) const = default;
};

}
