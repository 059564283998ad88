#pragma once

#include <map>
#include <optional>
#include <string>

// The phone's own network address, which WeChat Pay wants with each order, and the digests of its road.
class CommonUtil {
public:
    // 32 and 40 lower-case hex digits of the MD5 and SHA-1 of the text's bytes.
    static std::string md5(const std::string& text);
    static std::string sha1(const std::string& text);

    // Interface name and family ("en0/ipv4") to address, for the interfaces that are up, not loopback, and
    // carry an IPv4 or IPv6 address; nothing when there are none.
    static std::optional<std::map<std::string, std::string>> getIPAddresses();
    // The Wi-Fi, then the mobile address, in the preferred family first; "0.0.0.0" when neither is up.
    static std::string getIPAddress(bool preferIPv4);
    static std::string getIPAddress(bool preferIPv4, const std::optional<std::map<std::string, std::string>>& addresses);
};
