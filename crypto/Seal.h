#pragma once
// The sealed form of the editor's work: what a lock takes out of memory and the next unlock puts
// back. The document's text (unsaved edits included), its path, its title and whether the editor
// was open, encrypted and authenticated with AES-256-GCM under a key of its own, so the same form
// can be kept on disk.
//
// Layout: "LVS", a version byte, a 12-byte nonce, the encrypted payload, a 16-byte tag. The first
// four bytes are authenticated too. Payload: a flags byte (bit 0: editor open, bit 1: the text
// holds unsaved edits), the path and the
// title each as a 4-byte little-endian length and its bytes, then the text to the end. Version 2
// adds, after the title and in the same form, the origin: which file the work was made from.
// Version 3 keeps what the editor knew of the text: flag bit 2 read-only, bit 3 an origin follows
// the title, bit 4 opened as a table; after the title (and the origin) the place in the text,
// anchor, caret and top as 8-byte little-endian numbers, then the text. Version 4 adds, after the
// place and before the text, where the work stood among the document's saves: the draft record's
// id in the field form (empty: none was on disk) and an 8-byte count (documents/DraftRecord.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/EntryKind.h"
#include "platform/SecretBytes.h"

class SecureRandom;

namespace Seal {

// Work without an origin is sealed as version 1, which every earlier build opens; with one, as 2;
// with the editor's state, as 3; with its count, as 4.
inline constexpr unsigned char version = 1;
inline constexpr unsigned char versionWithOrigin = 2;
inline constexpr unsigned char versionWithState = 3;
inline constexpr unsigned char versionWithCount = 4;
inline constexpr std::size_t keyBytes = 32;
inline constexpr std::size_t nonceBytes = 12;
inline constexpr std::size_t tagBytes = 16;

struct Work {
    SecretBytes text;
    SecretBytes path;
    SecretBytes title;
    bool editorOpen = false;
    bool unsaved = false;
    // Recorded by the draft store: the identity of the file the text belongs to (empty: there was
    // no file). A version 1 seal has none recorded.
    bool originRecorded = false;
    std::string origin;
    // The editor's state of the text, kept from version 3 on. Without it (an older seal) the
    // opener decides from the text and its path.
    bool stateRecorded = false;
    // A text that would not survive an edit: shown, never saved.
    bool readOnly = false;
    // Text or Table, as it was opened (a table's save writes a new document beside it).
    EntryKind kind = EntryKind::Text;
    // Where the user was: the selection's ends and the first byte in view (documents/EditorView.h).
    struct Place {
        std::uint64_t anchor = 0;
        std::uint64_t caret = 0;
        std::uint64_t top = 0;
    } place;
    // Recorded by the draft store from version 4 on (the editor's state with it): the draft
    // record's id when the draft was made (empty: there was none on disk) and its count then.
    bool countRecorded = false;
    std::string recordId;
    std::uint64_t count = 0;
};

// The seal key from the 32 bytes the login record's key derivation gives (HKDF-SHA256 with a
// label of its own, so it is never the record's check key).
[[nodiscard]] SecretBytes deriveKey(const SecretBytes& recordKey);

// The authenticated encryption every sealed form shares: header (its first bytes, which say what
// the form is) in the clear but authenticated, a 12-byte nonce from random, payload encrypted,
// a 16-byte tag. False, saying why in error, when the key is not 32 bytes or no nonce could be had.
[[nodiscard]] bool closeBytes(const SecretBytes& key, std::string_view header, std::string_view payload,
                              SecureRandom& random, std::string& sealed, std::string& error);
// Opens what closeBytes sealed with a header of headerBytes bytes (the caller checked them) into
// payload. False, leaving payload empty, for another key or a sealed form that was changed.
[[nodiscard]] bool openBytes(const SecretBytes& key, std::size_t headerBytes, std::string_view sealed,
                             SecretBytes& payload, std::string& error);

// Seals work under key with a fresh nonce from random. False, saying why in error, when the key
// is not 32 bytes or no nonce could be had.
[[nodiscard]] bool close(const SecretBytes& key, const Work& work, SecureRandom& random, std::string& sealed,
                         std::string& error);
// Opens a seal into work. False, leaving work empty and saying why in error, for a seal of another
// key or version, or one that was changed.
[[nodiscard]] bool open(const SecretBytes& key, std::string_view sealed, Work& work, std::string& error);

}  // namespace Seal
