#pragma once

#include <string>

namespace media {

// The device the app runs on, as the phone describes itself. Model, name and system version come from the
// settings "device_model" (default "Brellisk Desktop"), "device_name" (default "Brellisk") and
// "system_version" (default "9.0").
class Device {
public:
    static std::string model();
    // The model as the phone names it in the user's language; the setting "device_localized_model", else
    // the model.
    static std::string localizedModel();
    static std::string name();
    static std::string systemVersion();
    // Compares the system version with a dotted version numerically ("10.0" is above "8.0").
    static bool isSystemVersionAtLeast(const std::string& version);
    // A UUID made on first use and kept in the user defaults, as the vendor identifier is kept per install.
    static std::string identifierForVendor();

    // Numeric comparison of dotted versions: negative, zero or positive.
    static int compareVersions(const std::string& a, const std::string& b);
};

}
