#pragma once
// The draft record: which drafts of a document still stand. A draft is worth restoring only while
// nothing settled its document's edits after it; a copy of an older draft put back into the
// drafts folder (a backup restored, a sync client, another program) must never come back over
// what was saved since. So every removal of a document's draft (its edits saved, discarded or
// typed away, the document deleted) takes the next number of one count and records it for the
// document, and every draft seals the count as it stood when the draft was made: a draft sealed
// below its document's number is older than that document's last save.
//
// A count, not the digest of the saved text the draft started from: a text can be saved back to
// an earlier form ("5", then "100", then "5" again), and a digest would take a draft from before
// the middle save for a current one. A count never repeats, so "older" has one answer.
//
// The record is one file beside the login record, sealed (Seal::closeBytes) under a key derived
// from the seal key: without the password no number can be lowered, no entry dropped, no record
// made. Its random id says which record a draft was counted against. A record that is gone,
// damaged or another one is replaced by a new id, and the drafts counted against the old one are
// kept but never restored: no one can say any more whether they are current. What it cannot tell
// apart: a copy of the whole of src/Saves put back at once, record and drafts together, is that
// folder's own past.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "crypto/Seal.h"
#include "platform/SecretBytes.h"

class SecureRandom;

struct DraftRecord {
    static constexpr std::size_t idBytes = 16;
    static constexpr std::size_t documentKeyBytes = 32;
    // The documents it keeps a number for; past that, the one settled longest ago goes and floor
    // remembers how far its number went.
    static constexpr std::size_t entryLimit = 4096;
    static constexpr std::size_t headerBytes = 4;
    static constexpr std::size_t entryBytes = documentKeyBytes + 8;
    static constexpr std::size_t fileLimit =
        headerBytes + Seal::nonceBytes + idBytes + 8 + 8 + 4 + entryLimit * entryBytes + Seal::tagBytes;

    // How the record on disk was found.
    enum class State { present, missing, damaged };
    // What a draft is worth against the record.
    enum class Standing {
        current,        // may come back (where the file it was made for allows it)
        stale,          // older than its document's last save: never comes back, and goes
        recordGone,     // counted against a record that is gone or was replaced: kept, not restored
        recordOlder,    // newer than the record, which must have been put back: kept, not restored
        recordDamaged,  // the record does not open: kept, not restored
        forgotten,      // older than what the record still holds numbers for: kept, not restored
    };

    std::string id;            // idBytes random bytes
    std::uint64_t latest = 0;  // the last number given out
    std::uint64_t floor = 0;   // the highest number of an entry let go
    // SHA-256 of a document's path, raw: the number of its last settle.
    std::map<std::string, std::uint64_t> settled;

    // A new record: a fresh id from random, nothing counted. False, saying why, without one.
    [[nodiscard]] static bool begin(SecureRandom& random, DraftRecord& record, std::string& error);
    // The document's drafts up to now stop standing; the next draft seals the new number.
    void settle(std::string_view documentPath, std::size_t limit = entryLimit);
    // The record's key, from the session's seal key (HKDF-SHA256 with a label of its own).
    [[nodiscard]] static SecretBytes keyFrom(const SecretBytes& sealKey);
    // "LVR", version 1, then as Seal::closeBytes: id, latest, floor (8 bytes little-endian each
    // but the id), the number of entries (4 bytes), each entry's key and number, in key order.
    [[nodiscard]] bool seal(const SecretBytes& recordKey, SecureRandom& random, std::string& sealed,
                            std::string& error) const;
    // False, leaving record empty and saying why, for another key, a changed or damaged record.
    [[nodiscard]] static bool open(const SecretBytes& recordKey, std::string_view sealed, DraftRecord& record,
                                   std::string& error);
    // What draft (opened, with its path) is worth, with the record found in state.
    [[nodiscard]] Standing standingOf(State state, const Seal::Work& draft) const;
};
