/*
 * Looks for the address in three places in turn: the override, the scenario, then the system's
 * interface list. An empty string from either of the first two is an answer and ends the search.
 */
#include "Network/NetworkInterfaces.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>

#include "Foundation/Scenario.hpp"

namespace {

std::mutex gMutex;
std::optional<std::string> gOverride;

}  // namespace

std::string NetworkInterfaces::wiFiIPAddress() {
    {
        std::lock_guard lock(gMutex);
        if (gOverride) return *gOverride;
    }
    const auto section = Scenario::section("network");
    if (auto it = section.find("wifiAddress"); it != section.end() && it->is_string())
        return it->get<std::string>();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string address;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before the family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            address = text;
            break;
        }
    }
    // Reached after the break as well; address holds its own copy of the text, so the list can go.
    freeifaddrs(list);
    return address;
}

void NetworkInterfaces::setWiFiAddressOverride(std::optional<std::string> address) {
    std::lock_guard lock(gMutex);
    gOverride = std::move(address);
}
