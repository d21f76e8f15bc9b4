#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "auth/Session.h"
#include "platform/TimeSource.h"
#include "platform/WirelessService.h"
#include "tests/support/NetworkManagerMock.h"
#include "tests/support/TestSupport.h"
#include "tools/WifiGuard.h"

// What the wireless guard costs a frame. While it must poll (the service fails, or lists no
// wireless interface) one frame every few seconds runs a whole session: measured against
// NetworkManager on a wired-only machine, against a bus without NetworkManager, and without
// any bus. Every other frame, and every frame once the adapter is offline, asks the service
// nothing: measured against NetworkManager with one Wi-Fi device the guard took down.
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

class BenchTime final : public TimeSource {
public:
    sf::Time now() const override { return current; }
    sf::Time current;
};

// Forwards to the real service and counts the sessions the guard opens.
class CountingWireless final : public WirelessService {
public:
    explicit CountingWireless(WirelessService& inner) : inner(inner) {}
    std::uint32_t openSession() override {
        ++sessions;
        return inner.openSession();
    }
    std::uint32_t listInterfaces(std::vector<WirelessInterface>& interfaces) override {
        return inner.listInterfaces(interfaces);
    }
    std::uint32_t disconnect(const std::string& id, DisconnectOutcome& outcome) override {
        return inner.disconnect(id, outcome);
    }
    std::uint32_t listNetworks(const std::string& id, std::vector<WirelessNetwork>& networks) override {
        return inner.listNetworks(id, networks);
    }
    std::uint32_t connect(const std::string& id, const WirelessNetwork& network) override {
        return inner.connect(id, network);
    }
    void closeSession() override { inner.closeSession(); }
    long sessions = 0;

private:
    WirelessService& inner;
};

// The guard and its state.
struct Guard {
    explicit Guard(WirelessService& wireless) : wireless(wireless) {}
    void frame(VaultStage stage) { WifiGuard::run(wireless, state, stage); }
    WirelessService& wireless;
    BenchTime time;
    GuardState state{time};
};

enum class Setup { WiredOnly, NoNetworkManager, NoBus };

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
    }
};

void BM_WifiGuardRetrySession(benchmark::State& state) {
    const auto setup = static_cast<Setup>(state.range(0));
    Environment& env = Environment::get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    if (!env.withManager->reset() || env.withManager->addEthernetDevice("eth0", "enp3s0").empty()) {
        state.SkipWithError("cannot set up the NetworkManager mock");
        return;
    }
    const std::string address = setup == Setup::WiredOnly          ? env.withManager->busAddress()
                                : setup == Setup::NoNetworkManager ? env.withoutManager->busAddress()
                                                                   : env.withManager->missingSocketAddress();
    nmmock::SystemBusAddress pointAt(address);
    const auto real = makeSystemWirelessService();
    CountingWireless wireless(*real);
    Guard guard(wireless);
    const sf::Time retry = sf::seconds(GuardState::retrySeconds);

    // One checked frame first: the benchmark must measure the path it claims to.
    {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        guard.frame(VaultStage::locked);
        const std::string expected = setup == Setup::WiredOnly          ? ""
                                     : setup == Setup::NoNetworkManager ? "Error opening WLAN handle: 2\n"
                                                                        : "Error opening WLAN handle: 1\n";
        if (err.text() != expected ||
            (setup == Setup::WiredOnly && out.text() != "Available network adapters:\n") ||
            !guard.state.retryPending) {
            state.SkipWithError(("unexpected frame: " + out.text() + err.text()).c_str());
            return;
        }
    }

    Silence silence;
    const long before = wireless.sessions;
    for (auto _ : state) {
        guard.time.current += retry;  // due again: every frame measured is a retry
        guard.frame(VaultStage::locked);
    }
    if (wireless.sessions - before != static_cast<long>(state.iterations())) {
        state.SkipWithError("not every frame measured opened a session");
        return;
    }
    state.SetLabel(setup == Setup::WiredOnly          ? "NetworkManager, wired only"
                   : setup == Setup::NoNetworkManager ? "bus without NetworkManager"
                                                      : "no system bus");
}

BENCHMARK(BM_WifiGuardRetrySession)
    ->Arg(static_cast<int>(Setup::WiredOnly))
    ->Arg(static_cast<int>(Setup::NoNetworkManager))
    ->Arg(static_cast<int>(Setup::NoBus))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The frames between the disconnect and the unlock.
void BM_WifiGuardOfflineFrame(benchmark::State& state) {
    Environment& env = Environment::get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    nmmock::PrivateBus& bus = *env.withManager;
    std::string device;
    if (bus.reset()) device = bus.addWifiDevice("wifi0", "wlan0");
    const std::string ap = device.empty() ? "" : bus.addAccessPoint(device, "ap0", "HomeNet", 60);
    const std::string profile = ap.empty() ? "" : bus.addWifiConnection(device, "home", "HomeNet");
    if (profile.empty() || bus.activate(device, profile, ap, "active0").empty() || !bus.addDisconnectMethod(device)) {
        state.SkipWithError("cannot set up the NetworkManager mock");
        return;
    }
    nmmock::SystemBusAddress pointAt(bus.busAddress());
    const auto real = makeSystemWirelessService();
    CountingWireless wireless(*real);
    Guard guard(wireless);
    {
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        guard.frame(VaultStage::locked);
        if (!guard.state.adapterDisconnected || !guard.state.tookDown) {
            state.SkipWithError(("unexpected frame: " + out.text() + err.text()).c_str());
            return;
        }
    }

    Silence silence;
    const long before = wireless.sessions;
    for (auto _ : state) {
        guard.time.current += sf::microseconds(6944);
        guard.frame(VaultStage::locked);
    }
    if (wireless.sessions != before) state.SkipWithError("an offline frame asked the service");
    state.SetLabel("NetworkManager, adapter taken down");
}

BENCHMARK(BM_WifiGuardOfflineFrame)->Unit(benchmark::kNanosecond)->UseRealTime();

}  // namespace
