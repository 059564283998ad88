/*
 * Answers device questions from the shared settings with fixed defaults, compares dotted version
 * strings, and keeps one generated vendor identifier in the user defaults.
 */
#include "platform/media/Device.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <vector>

namespace media {

namespace {

    constexpr const char* vendorKey = "BrelliskIdentifierForVendor";

    std::vector<long> components(const std::string& version)
    {
        std::vector<long> parts;
        size_t start = 0;
        // Each dot-separated piece yields its leading digits: "10.2b" gives 10 and 2, a piece with
        // no leading digit gives 0, and "" gives a single 0.
        while (start <= version.size()) {
            auto dot = version.find('.', start);
            auto piece = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            long value = 0;
            for (char c : piece) {
                if (c < '0' || c > '9')
                    break;
                value = value * 10 + (c - '0');
                // Stops once a piece passes a million, keeping the value well inside long.
                if (value > 1000000)
                    break;
            }
            parts.push_back(value);
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        return parts;
    }

}

std::string Device::model() { return foundation::Settings::shared().get("device_model", "Brellisk Desktop"); }

std::string Device::localizedModel()
{
    return foundation::Settings::shared().get("device_localized_model", model());
}

std::string Device::name() { return foundation::Settings::shared().get("device_name", "Brellisk"); }

std::string Device::systemVersion() { return foundation::Settings::shared().get("system_version", "9.0"); }

int Device::compareVersions(const std::string& a, const std::string& b)
{
    auto left = components(a);
    auto right = components(b);
    // The shorter list is padded with zeros, so "9.0" and "9" compare equal, and "10.0" beats
    // "8.0" because 10 > 8.
    size_t count = std::max(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        long x = i < left.size() ? left[i] : 0;
        long y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool Device::isSystemVersionAtLeast(const std::string& version)
{
    return compareVersions(systemVersion(), version) >= 0;
}

std::string Device::identifierForVendor()
{
    auto& defaults = foundation::UserDefaults::standard();
    // A stored value of any length but 36 is replaced with a new UUID.
    if (auto stored = defaults.string(vendorKey); stored && stored->size() == 36)
        return *stored;
    auto identifier = foundation::Crypto::uuidString();
    // Stored before returning, so later calls get this same value.
    defaults.setString(vendorKey, identifier);
    defaults.synchronize();
    return identifier;
}

}
