#pragma once

#include "platform/ble/Characteristic.h"
#include "platform/foundation/Clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ble {

// What a simulated door controller saw and did, each with the time on foundation::Clock, for tests to read back.
struct DoorControllerRecord {
    using TimePoint = foundation::Clock::TimePoint;
    using LinkId = uint64_t;

    struct Link {
        LinkId link { 0 };
        TimePoint connectedAt;
        std::optional<TimePoint> endedAt;
    };
    struct Read {
        LinkId link { 0 };
        TimePoint at;
        std::string characteristic; // the characteristic's UUID text
        std::vector<uint8_t> answer;
    };
    struct Subscription {
        LinkId link { 0 };
        TimePoint at;
        bool enabled { false };
    };
    struct Piece {
        LinkId link { 0 };
        TimePoint at;
        std::vector<uint8_t> bytes;
        WriteType type { WriteType::WithoutResponse };
    };
    // A value the controller notified (randoms, ready, results, junk), as sent.
    struct Sent {
        LinkId link { 0 };
        TimePoint at;
        std::vector<uint8_t> bytes;
    };
    // One complete frame as the controller read it.
    struct Frame {
        LinkId link { 0 };
        TimePoint at;
        std::vector<uint8_t> bytes;
        uint32_t command { 0 };
        uint32_t random { 0 };
        uint8_t type { 0 };
        std::array<uint8_t, 3> reserved {};
        uint32_t textLength { 0 };
        std::string text;
        std::optional<std::string> fid; // recovered when the frame was well formed
        std::string problem; // empty when well formed; otherwise why it was refused
    };
    struct Result {
        LinkId link { 0 };
        TimePoint at;
        uint8_t code { 1 }; // byte 16: 0 accepted, 1 refused
        std::vector<uint8_t> bytes;
    };
    struct Open {
        LinkId link { 0 };
        TimePoint at;
        std::string fid;
    };

    std::vector<Link> links;
    std::vector<Read> reads;
    std::vector<Subscription> subscriptions;
    std::vector<Piece> pieces;
    std::vector<Sent> sent;
    std::vector<Frame> frames;
    std::vector<Result> results;
    std::vector<Open> opens;
};

}
