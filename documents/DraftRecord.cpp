/*
 * Keeps the count that decides whether a draft is still worth restoring, and turns it into sealed
 * bytes and back. Settling a document raises the count and stores the new number under the hash of
 * its path; a draft's own sealed count is later compared with that number. Sealing writes a fixed
 * part and then the entries in map order, and opening accepts only that exact shape. Nothing here
 * touches the disk or takes a lock: the caller does both.
 */
#include "documents/DraftRecord.h"

#include <cryptopp/hkdf.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <exception>

#include "platform/SecureRandom.h"

namespace {

constexpr char header[DraftRecord::headerBytes] = {'L', 'V', 'R', 1};
// Part of the key derivation: with another label, records already on disk no longer open.
constexpr char keyLabel[] = "larkvane draft record";
constexpr std::size_t fixedBytes = DraftRecord::idBytes + 8 + 8 + 4;

std::string documentKey(std::string_view documentPath) {
    std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
    CryptoPP::SHA256().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(&digest[0]),
                                       reinterpret_cast<const CryptoPP::byte*>(documentPath.data()),
                                       documentPath.size());
    return digest;
}

// Lowest byte first: 258 in two bytes gives 2, then 1. Higher bytes that do not fit are dropped.
void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Does no bounds check, so callers compare sizes first. The unsigned cast keeps a byte of 0x80 or
// more from being sign-extended over the others.
std::uint64_t numberAt(std::string_view in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(in[offset + i]);
    return value;
}

}  // namespace

bool DraftRecord::begin(SecureRandom& random, DraftRecord& record, std::string& error) {
    record = DraftRecord{};
    try {
        for (std::size_t i = 0; i < idBytes; ++i) record.id.push_back(static_cast<char>(random.below(256)));
    } catch (const std::exception& e) {
        // The generator may throw halfway, and a partial id must not be left behind.
        record = DraftRecord{};
        error = std::string("no random id for the draft record: ") + e.what();
        return false;
    }
    return true;
}

void DraftRecord::settle(std::string_view documentPath, std::size_t limit) {
    settled[documentKey(documentPath)] = ++latest;
    while (settled.size() > limit) {
        // Numbers are unique, so the smallest belongs to exactly one document, the one settled
        // longest ago.
        const auto oldest = std::min_element(settled.begin(), settled.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        floor = std::max(floor, oldest->second);
        settled.erase(oldest);
    }
}

SecretBytes DraftRecord::keyFrom(const SecretBytes& sealKey) {
    SecretBytes key;
    key.resize(Seal::keyBytes);
    CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
    hkdf.DeriveKey(reinterpret_cast<CryptoPP::byte*>(key.data()), key.size(), sealKey.bytesData(), sealKey.size(),
                   nullptr, 0, reinterpret_cast<const CryptoPP::byte*>(keyLabel), sizeof keyLabel - 1);
    // The same seal key gives the same record key each time, so it need not be stored.
    return key;
}

bool DraftRecord::seal(const SecretBytes& recordKey, SecureRandom& random, std::string& sealed,
                       std::string& error) const {
    // A default record has no id, and open refuses more entries than the limit, so neither is
    // written.
    if (id.size() != idBytes || settled.size() > entryLimit) {
        error = "the draft record is not whole";
        return false;
    }
    std::string payload = id;
    putNumber(payload, latest, 8);
    putNumber(payload, floor, 8);
    putNumber(payload, settled.size(), 4);
    for (const auto& [key, number] : settled) {
        payload += key;
        putNumber(payload, number, 8);
    }
    return Seal::closeBytes(recordKey, std::string_view(header, sizeof header), payload, random, sealed, error);
}

bool DraftRecord::open(const SecretBytes& recordKey, std::string_view sealed, DraftRecord& record,
                       std::string& error) {
    record = DraftRecord{};
    if (sealed.size() < headerBytes || sealed.compare(0, headerBytes, header, sizeof header) != 0) {
        error = "it is not a draft record of this version";
        return false;
    }
    SecretBytes payload;
    if (!Seal::openBytes(recordKey, headerBytes, sealed, payload, error)) return false;
    const std::string_view in = payload.view();
    // Clears entries already read, so a failure never hands back half a record.
    const auto damaged = [&] {
        record = DraftRecord{};
        error = "its content is damaged";
        return false;
    };
    if (in.size() < fixedBytes) return damaged();
    record.id.assign(in.substr(0, idBytes));
    record.latest = numberAt(in, idBytes, 8);
    record.floor = numberAt(in, idBytes + 8, 8);
    const std::uint64_t entries = numberAt(in, idBytes + 16, 4);
    // The entry count is bounded before it is multiplied, and the exact size match keeps the reads
    // in the loop below within the payload.
    if (entries > entryLimit || in.size() != fixedBytes + entries * entryBytes || record.floor > record.latest) {
        return damaged();
    }
    std::size_t offset = fixedBytes;
    for (std::uint64_t i = 0; i < entries; ++i, offset += entryBytes) {
        std::string key(in.substr(offset, documentKeyBytes));
        const std::uint64_t number = numberAt(in, offset + documentKeyBytes, 8);
        // As seal writes them: each key once, in order, each number one that was given out.
        if (number == 0 || number > record.latest) return damaged();
        // Strictly ascending, so a repeated key fails too, and each entry can go in at the map's
        // end.
        if (!record.settled.empty() && !(record.settled.rbegin()->first < key)) return damaged();
        record.settled.emplace_hint(record.settled.end(), std::move(key), number);
    }
    return true;
}

DraftRecord::Standing DraftRecord::standingOf(State state, const Seal::Work& draft) const {
    if (state == State::damaged) return Standing::recordDamaged;
    const auto found = state == State::present ? settled.find(documentKey(draft.path.view())) : settled.end();
    if (!draft.countRecorded || draft.recordId.empty()) {
        // From an earlier build, or made while no record could be written: only the entries say.
        // A document settled since the record began has no draft of that kind left of its own.
        if (state == State::missing) return Standing::current;
        if (found != settled.end()) return Standing::stale;
        return floor > 0 ? Standing::forgotten : Standing::current;
    }
    if (state == State::missing || draft.recordId != id) return Standing::recordGone;
    // Checked before the entries, since a record behind the draft may lack later settles.
    if (draft.count > latest) return Standing::recordOlder;
    // A draft sealed at 4 is stale once its document settles as 5; one made after that seals 5 and
    // is current.
    if (found != settled.end()) return draft.count < found->second ? Standing::stale : Standing::current;
    // Without an entry, the document may have been let go with a number up to floor. With floor 7,
    // a count of 6 may predate that settle, while 7 cannot.
    return draft.count < floor ? Standing::forgotten : Standing::current;
}
