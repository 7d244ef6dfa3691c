#pragma once
// The machine's network interfaces as the phone's interface list would show them. Linux has no "en0":
// the WiFi address is the IPv4 address of the first non-loopback interface that is up. The scenario's
// "network" section may set it ({"wifiAddress": "192.168.1.20"}, or "" for none).

#include <optional>
#include <string>

class NetworkInterfaces {
public:
    // Dotted decimal; "" when there is none.
    static std::string wiFiIPAddress();
    // Tests: replaces the address (none: back to the scenario and the interfaces).
    static void setWiFiAddressOverride(std::optional<std::string> address);
};
