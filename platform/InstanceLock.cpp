/*
 * Carries the parts of claiming a folder that make no system calls: waking the running vault's
 * loop, deriving the channel name, and building the claims that end without a lock. A callback
 * registered through onRaise is run by raised on the listening thread, and one mutex guards it on
 * both sides. The claim makers set an outcome and take their text from InstanceReport, except
 * running, which is handed a finished line.
 */
#include "platform/InstanceLock.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <utility>

InstanceLock::~InstanceLock() = default;

void InstanceLock::onRaise(std::function<void()> wake) {
    const std::lock_guard<std::mutex> lock(wakeMutex);
    // Once this returns, the callback it replaced is neither running nor called again, so what
    // that one captured may go. An empty function turns waking off.
    wakeLoop = std::move(wake);
}

void InstanceLock::raised() {
    const std::lock_guard<std::mutex> lock(wakeMutex);
    // Runs with wakeMutex held: a callback that called onRaise would lock the same mutex twice,
    // and a slow one holds up onRaise.
    if (wakeLoop) wakeLoop();
}

std::string instanceChannelKey(const std::string& fullPath) {
    CryptoPP::SHA256 hash;
    std::string digest;
    // True pumps the whole path through at once, so digest is complete after this statement; the
    // source deletes the filter and sink.
    CryptoPP::StringSource(fullPath, true, new CryptoPP::HashFilter(hash, new CryptoPP::StringSink(digest)));
    std::string hex;
    // The first 16 of the digest's 32 bytes become two digits each, 32 in all; false selects lower
    // case.
    CryptoPP::StringSource(digest.substr(0, 16), true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false));
    return hex;
}

namespace InstanceReport {

std::string raised(const std::string& fullPath) {
    return "Larkvane is already open on " + fullPath + "; its window was asked to come to the front.";
}

std::string unanswered(const std::string& fullPath) {
    return "Larkvane is already open on " + fullPath + ", but it did not answer the request to come to the front.";
}

std::string unlocked(const std::string& folder, const std::string& reason) {
    return "Cannot lock " + folder + " (" + reason + "): a second vault on it would not be noticed";
}

std::string unreachable(const std::string& fullPath, const std::string& reason) {
    return "Later starts on " + fullPath + " cannot reach this vault (" + reason + ")";
}

std::string refused(const std::string& reason) { return "Larkvane does not start: " + reason; }

std::string untrusted(const std::string& fullPath, const std::string& reason) {
    return "Larkvane is already open on " + fullPath + ", but this start does not trust what answers for it (" + reason +
           "); it sent nothing and ends.";
}

}  // namespace InstanceReport

InstanceClaim InstanceClaim::unguarded(const std::string& folder, const std::string& reason) {
    InstanceClaim claim;
    claim.outcome = Outcome::unguarded;
    claim.report = InstanceReport::unlocked(folder, reason);
    return claim;
}

InstanceClaim InstanceClaim::running(std::string report) {
    InstanceClaim claim;
    claim.outcome = Outcome::running;
    claim.report = std::move(report);
    return claim;
}

// Shares its outcome with refused, so only report tells the two apart; lock stays null in both.
InstanceClaim InstanceClaim::notPrivate(const std::string& reason) {
    InstanceClaim claim;
    claim.outcome = Outcome::refused;
    claim.report = InstanceReport::refused(reason);
    return claim;
}

InstanceClaim InstanceClaim::refused(const std::string& fullPath, const std::string& reason) {
    InstanceClaim claim;
    claim.outcome = Outcome::refused;
    claim.report = InstanceReport::untrusted(fullPath, reason);
    return claim;
}
