/*
 * Gives hex digests through the foundation crypto helpers, and the phone's own network address.
 * getIPAddresses walks the system's interface list once and maps "name/family" to the address
 * text. getIPAddress picks from that map in a fixed key order; the overload that takes the map
 * makes the choice without the system call.
 */
#include "checkout/payment/CommonUtil.h"

#include "platform/foundation/Crypto.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::string CommonUtil::md5(const std::string& text) { return foundation::Crypto::md5Hex(text); }

std::string CommonUtil::sha1(const std::string& text) { return foundation::Crypto::sha1Hex(text); }

std::optional<std::map<std::string, std::string>> CommonUtil::getIPAddresses()
{
    ifaddrs* list { nullptr };
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::map<std::string, std::string> addresses;
    for (auto* each = list; each; each = each->ifa_next) {
        // Entries with no address, interfaces that are down and loopback are skipped. Any family
        // other than IPv4 or IPv6 leaves family empty and is dropped below.
        if (!each->ifa_addr || !(each->ifa_flags & IFF_UP) || (each->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET6_ADDRSTRLEN] {};
        std::string family;
        if (each->ifa_addr->sa_family == AF_INET) {
            auto* address = reinterpret_cast<const sockaddr_in*>(each->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                family = "ipv4";
        } else if (each->ifa_addr->sa_family == AF_INET6) {
            auto* address = reinterpret_cast<const sockaddr_in6*>(each->ifa_addr);
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
                family = "ipv6";
        }
        if (!family.empty())
            addresses[std::string(each->ifa_name) + "/" + family] = text;
    }
    freeifaddrs(list);
    if (addresses.empty())
        return std::nullopt;
    return addresses;
}

std::string CommonUtil::getIPAddress(bool preferIPv4)
{
    return getIPAddress(preferIPv4, getIPAddresses());
}

std::string CommonUtil::getIPAddress(bool preferIPv4, const std::optional<std::map<std::string, std::string>>& addresses)
{
    if (!addresses)
        return "0.0.0.0";
    static const char* const kIPv4First[] = { "en0/ipv4", "en0/ipv6", "pdp_ip0/ipv4", "pdp_ip0/ipv6" };
    static const char* const kIPv6First[] = { "en0/ipv6", "en0/ipv4", "pdp_ip0/ipv6", "pdp_ip0/ipv4" };
    // With preferIPv4 the order is en0 IPv4, en0 IPv6, pdp_ip0 IPv4, pdp_ip0 IPv6. The first key
    // present wins, so Wi-Fi beats mobile whatever the family.
    for (const char* key : preferIPv4 ? kIPv4First : kIPv6First) {
        if (auto found = addresses->find(key); found != addresses->end())
            return found->second;
    }
    return "0.0.0.0";
}
