#include "tools/WifiGuard.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "auth/Session.h"
#include "platform/DiagnosticText.h"

namespace {

// A line about a lasting condition: written when it differs from the last one. An error also
// forgets the last listing, so the listing after a recovery is written again.
void problem(GuardState& state, const std::string& line, bool isError = true) {
    if (line == state.lastProblem) return;
    state.lastProblem = line;
    if (isError) state.lastListing.clear();
    DiagnosticText::writeLine(std::cerr, line);
}

// A line about something the guard did: always written; a problem after it is news again.
void progress(GuardState& state, const std::string& line) {
    state.lastProblem.clear();
    DiagnosticText::writeLine(std::cout, line);
}

void listing(GuardState& state, const std::vector<WirelessInterface>& interfaces) {
    // A session that got this far is a success: the same error later is news again.
    state.lastProblem.clear();
    std::string text = "Available network adapters:\n";
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        // The driver's words: one line each, whatever they hold.
        text += std::to_string(i + 1) + ". " + DiagnosticText::escaped(interfaces[i].description) + "\n";
    }
    if (text == state.lastListing) return;
    state.lastListing = text;
    std::cout << text << std::flush;
}

void retryLater(GuardState& state) {
    state.retryPending = true;
    state.retryClock.restart();
}

enum class Reconnect { Connected, ListFailed, NotInRange, ConnectFailed };

// Connects the interface the guard took down to the profile that was up on it before, if it
// is in range; never to another one. Runs inside an open session.
Reconnect reconnect(WirelessService& wireless, GuardState& state, std::uint32_t& code) {
    std::vector<WirelessNetwork> networks;
    code = wireless.listNetworks(state.interfaceId, networks);
    if (code != 0) return Reconnect::ListFailed;
    const auto found = std::find_if(networks.begin(), networks.end(), [&](const WirelessNetwork& n) {
        return !state.previous.profileName.empty() && n.profileName == state.previous.profileName &&
               n.bssType == state.previous.bssType;
    });
    if (found == networks.end()) return Reconnect::NotInRange;
    code = wireless.connect(state.interfaceId, *found);
    if (code != 0) return Reconnect::ConnectFailed;
    state.tookDown = false;
    return Reconnect::Connected;
}

}  // namespace

void WifiGuard::run(WirelessService& wireless, GuardState& state, VaultStage stage) {
    if (!state.guardArmed || state.guardDone) return;

    // Frames on which no answer of the service could change anything ask it nothing.
    const bool unlocked = stage == VaultStage::unlocked;
    if (!unlocked && state.adapterDisconnected) {
        problem(state, "Invalid state.", false);
        return;
    }
    if (unlocked && !state.reconnectDone && !state.tookDown) {
        // Nothing was taken down (the interface was offline already, or never reached), so
        // nothing is owed: settled without a connect.
        state.reconnectDone = true;
        state.guardDone = true;
        progress(state, "Done managing internet adapter");
        return;
    }
    if (unlocked && state.reconnectDone) {
        problem(state, "Invalid state.", false);
        return;
    }
    // A service that announces its changes is asked again only after one: NetworkManager
    // listing no wireless interface is not asked every few seconds for as long as the vault
    // stays locked.
    if (state.retryPending &&
        (state.retryClock.getElapsedTime().asSeconds() < GuardState::retrySeconds || !wireless.mayHaveChanged())) {
        return;
    }
    state.retryPending = false;

    std::uint32_t code = wireless.openSession();
    if (code != 0) {
        problem(state, "Error opening WLAN handle: " + std::to_string(code));
        retryLater(state);
        return;
    }
    std::vector<WirelessInterface> interfaces;
    code = wireless.listInterfaces(interfaces);
    if (code != 0) {
        problem(state, "Error enumerating interfaces: " + std::to_string(code));
        wireless.closeSession();
        retryLater(state);
        return;
    }
    listing(state, interfaces);

    if (!unlocked) {
        // With no interface at the counter's index there is nothing the guard may act on; a
        // wireless adapter plugged in later is found by a later session.
        if (state.disconnectFailures < 0 || static_cast<std::size_t>(state.disconnectFailures) >= interfaces.size()) {
            wireless.closeSession();
            retryLater(state);
            return;
        }
        const std::string& target = interfaces[static_cast<std::size_t>(state.disconnectFailures)].id;
        DisconnectOutcome outcome;
        code = wireless.disconnect(target, outcome);
        if (code == 0) {
            state.adapterDisconnected = true;
            if (outcome.wasConnected) {
                state.tookDown = true;
                state.interfaceId = target;
                state.previous = outcome.previous;
            }
            progress(state, "Successfully disconnected the adapter. isDisconnected = " +
                                std::to_string(static_cast<int>(state.adapterDisconnected)));
        } else if (outcome.leftConnected) {
            // Taken down, it might never come back: the user would be stranded offline.
            problem(state, "Left the adapter connected: its connection could not be read, so it could not be "
                           "restored: " + std::to_string(code));
            state.guardDone = true;
        } else {
            problem(state, "Failed to disconnect the adapter: " + std::to_string(code));
            ++state.disconnectFailures;
            state.guardDone = true;
        }
        wireless.closeSession();
        return;
    }

    // Unlocked, with a connection the guard took down still owed.
    switch (reconnect(wireless, state, code)) {
    case Reconnect::Connected:
        progress(state, "Successfully reconnected to the network.");
        state.reconnectDone = true;
        state.guardDone = true;
        progress(state, "Done managing internet adapter");
        break;
    case Reconnect::ListFailed:
        problem(state, "Error getting available network list: " + std::to_string(code));
        state.reconnectDone = true;
        break;
    case Reconnect::NotInRange:
        problem(state, "No available networks found to reconnect.");
        state.reconnectDone = true;
        break;
    case Reconnect::ConnectFailed:
        problem(state, "Failed to reconnect to the network: " + std::to_string(code));
        ++state.reconnectFailures;
        state.guardDone = true;
        break;
    }
    wireless.closeSession();
}

void WifiGuard::disarmAtLock(GuardState& state) {
    state.adapterDisconnected = false;
    state.reconnectDone = false;
    state.guardArmed = false;
    state.guardDone = false;
}

void WifiGuard::restoreOnExit(WirelessService& wireless, GuardState& state) {
    if (state.exitHandled) return;
    state.exitHandled = true;
    if (!state.tookDown) return;

    // The last chance: every failure is written, whatever was written before.
    std::uint32_t code = wireless.openSession();
    if (code != 0) {
        std::cerr << "Error opening WLAN handle: " << code << std::endl;
        return;
    }
    switch (reconnect(wireless, state, code)) {
    case Reconnect::Connected: std::cout << "Successfully reconnected to the network." << std::endl; break;
    case Reconnect::ListFailed: std::cerr << "Error getting available network list: " << code << std::endl; break;
    case Reconnect::NotInRange: std::cerr << "No available networks found to reconnect." << std::endl; break;
    case Reconnect::ConnectFailed: std::cerr << "Failed to reconnect to the network: " << code << std::endl; break;
    }
    wireless.closeSession();
}
