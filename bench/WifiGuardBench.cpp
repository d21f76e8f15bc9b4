#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "platform/WirelessService.h"
#include "tests/support/NetworkManagerMock.h"
#include "tools/WifiGuard.h"

// The guard's step on the frames between the disconnect and the unlock: open a session, list
// the interfaces, write the listing and "Invalid state.", close. Against NetworkManager with
// one wireless device, against a bus without NetworkManager, and without any bus.
namespace {

// Swallows what the guard writes, so the terminal is not part of the measurement.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class Silence {
public:
    Silence() : out(std::cout.rdbuf(&sink)), err(std::cerr.rdbuf(&sink)) {}
    ~Silence() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }

private:
    NullBuffer sink;
    std::streambuf* out;
    std::streambuf* err;
};

enum class Setup { NetworkManager, NoNetworkManager, NoBus };

// The daemons live for the whole benchmark run; they are started on first use.
class Environment {
public:
    static Environment& get() {
        static Environment environment;
        return environment;
    }
    std::string error;
    std::unique_ptr<nmmock::PrivateBus> withManager, withoutManager;

private:
    Environment() {
        const std::string missing = nmmock::missingTools();
        if (!missing.empty()) {
            error = "not installed: " + missing;
            return;
        }
        withManager = std::make_unique<nmmock::PrivateBus>();
        withoutManager = std::make_unique<nmmock::PrivateBus>();
        if (!withManager->start(error) || !withManager->startMock(error) || !withoutManager->start(error)) return;
        if (withManager->addWifiDevice("wifi0", "wlan0").empty()) error = "cannot add the wireless device";
    }
};

void BM_WifiGuardListingFrame(benchmark::State& state) {
    const auto setup = static_cast<Setup>(state.range(0));
    Environment& env = Environment::get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    const std::string address = setup == Setup::NetworkManager     ? env.withManager->busAddress()
                                : setup == Setup::NoNetworkManager ? env.withoutManager->busAddress()
                                                                   : env.withManager->missingSocketAddress();
    nmmock::SystemBusAddress pointAt(address);
    const auto wireless = makeSystemWirelessService();
    bool adapterDisconnected = true, reconnectDone = false, guardArmed = true, guardDone = false;
    std::int32_t disconnectFailures = 0, reconnectFailures = 0;

    // One checked frame first: the benchmark must measure the path it claims to.
    {
        std::ostringstream out, err;
        std::streambuf* savedOut = std::cout.rdbuf(out.rdbuf());
        std::streambuf* savedErr = std::cerr.rdbuf(err.rdbuf());
        WifiGuard::run(*wireless, 1, adapterDisconnected, reconnectDone, guardArmed, guardDone, disconnectFailures,
                       reconnectFailures);
        std::cout.rdbuf(savedOut);
        std::cerr.rdbuf(savedErr);
        const std::string expected = setup == Setup::NetworkManager     ? "Invalid state.\n"
                                     : setup == Setup::NoNetworkManager ? "Error opening WLAN handle: 2\n"
                                                                        : "Error opening WLAN handle: 1\n";
        if (err.str() != expected ||
            (setup == Setup::NetworkManager && out.str() != "Available network adapters:\n1. wlan0 (dbusmock)\n")) {
            state.SkipWithError(("unexpected frame: " + out.str() + err.str()).c_str());
            return;
        }
    }

    Silence silence;
    for (auto _ : state) {
        WifiGuard::run(*wireless, 1, adapterDisconnected, reconnectDone, guardArmed, guardDone, disconnectFailures,
                       reconnectFailures);
    }
    state.SetLabel(setup == Setup::NetworkManager     ? "NetworkManager, one Wi-Fi device"
                   : setup == Setup::NoNetworkManager ? "bus without NetworkManager"
                                                      : "no system bus");
}

BENCHMARK(BM_WifiGuardListingFrame)
    ->Arg(static_cast<int>(Setup::NetworkManager))
    ->Arg(static_cast<int>(Setup::NoNetworkManager))
    ->Arg(static_cast<int>(Setup::NoBus))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
