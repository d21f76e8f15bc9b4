#include "tools/WifiGuard.h"

#include <iostream>
#include <string>
#include <vector>

void WifiGuard::run(WirelessService& wireless, std::int32_t stage, bool& adapterDisconnected, bool& reconnectDone,
                    bool& guardArmed, bool& guardDone, std::int32_t& disconnectFailures,
                    std::int32_t& reconnectFailures) {
    if (!guardArmed || guardDone) return;

    std::uint32_t code = wireless.openSession();
    if (code != 0) {
        std::cerr << "Error opening WLAN handle: " << code << std::endl;
        return;
    }
    std::vector<WirelessInterface> interfaces;
    code = wireless.listInterfaces(interfaces);
    if (code != 0) {
        std::cerr << "Error enumerating interfaces: " << code << std::endl;
        wireless.closeSession();
        return;
    }
    std::cout << "Available network adapters:\n";
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        std::cout << i + 1 << ". " << interfaces[i].description << std::endl;
    }

    // With no interface at the counter's index there is nothing the guard may act on; it
    // changes nothing and tries again next frame.
    if (disconnectFailures < 0 || static_cast<std::size_t>(disconnectFailures) >= interfaces.size()) {
        wireless.closeSession();
        return;
    }
    const std::string& target = interfaces[static_cast<std::size_t>(disconnectFailures)].id;

    if (stage < 2) {
        if (!adapterDisconnected) {
            code = wireless.disconnect(target);
            if (code == 0) {
                adapterDisconnected = true;
                std::cout << "Successfully disconnected the adapter. isDisconnected = " << adapterDisconnected
                          << std::endl;
            } else {
                std::cerr << "Failed to disconnect the adapter: " << code << std::endl;
                ++disconnectFailures;
                guardDone = true;
            }
        } else {
            std::cerr << "Invalid state." << std::endl;
        }
    } else if (stage == 2 && !reconnectDone) {
        std::vector<WirelessNetwork> networks;
        code = wireless.listNetworks(target, networks);
        if (code != 0) {
            std::cerr << "Error getting available network list: " << code << std::endl;
            reconnectDone = true;
        } else if (reconnectFailures < 0 || static_cast<std::size_t>(reconnectFailures) >= networks.size()) {
            // The counter is 0 whenever the guard gets here, so this is the empty list.
            std::cerr << "No available networks found to reconnect." << std::endl;
            reconnectDone = true;
        } else {
            code = wireless.connect(target, networks[static_cast<std::size_t>(reconnectFailures)]);
            if (code == 0) {
                std::cout << "Successfully reconnected to the network." << std::endl;
                reconnectDone = true;
                guardDone = true;
                std::cout << "Done managing internet adapter" << std::endl;
            } else {
                std::cerr << "Failed to reconnect to the network: " << code << std::endl;
                ++reconnectFailures;
                guardDone = true;
            }
        }
    } else {
        std::cerr << "Invalid state." << std::endl;
    }
    wireless.closeSession();
}
