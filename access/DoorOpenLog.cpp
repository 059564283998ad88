/*
 * Serialises one open log for the service and formats the local time of an attempt.
 */
#include "access/DoorOpenLog.h"

#include "platform/foundation/Crypto.h"

#include <nlohmann/json.hpp>

#include <ctime>

std::string DoorOpenLog::body() const
{
    nlohmann::json record {
        { "ownerId", ownerId },
        { "useTime", useTime },
        { "key", key },
        { "openTime", openTime },
        { "result", result },
        { "resultReason", resultReason },
    };
    // The record is indented by two spaces and preceded by CR LF before it is base64-encoded;
    // digest hashes that base64 text.
    return foundation::Crypto::base64Encode("\r\n" + record.dump(2));
}

std::string DoorOpenLog::digest(const std::string& body) { return foundation::Crypto::md5Hex(body); }

std::string DoorOpenLog::openTimeText(foundation::Clock::TimePoint when)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local {};
    localtime_r(&seconds, &local);
    // Fields are not zero-padded: month index 2, day 5 and 9:07:05 give "...-3-5 9:7:5".
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-"
        + std::to_string(local.tm_mday) + " " + std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min)
        + ":" + std::to_string(local.tm_sec);
}
