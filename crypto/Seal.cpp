/*
 * Seals a document with its editor state into one authenticated byte string, and opens it again.
 * close lays the Work out as a payload and picks a version; closeBytes encrypts it with AES-GCM
 * and writes header, nonce, ciphertext and tag in that order. open checks the header, has
 * openBytes verify and decrypt, then reads the fields in the order close wrote them, so the two
 * must change together. Both directions need a key of keyBytes bytes, which deriveKey makes from a
 * record key.
 */
#include "crypto/Seal.h"

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <cryptopp/hkdf.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <cstring>
#include <exception>

#include "platform/SecureRandom.h"

namespace Seal {
namespace {

constexpr char magic[3] = {'L', 'V', 'S'};
// The magic bytes and one version byte, 4 in all.
constexpr std::size_t headerBytes = sizeof magic + 1;
// Part of the key derivation: with another label the same record key gives another sealing key,
// and documents sealed before would no longer open.
constexpr char keyLabel[] = "larkvane work seal";
constexpr unsigned char editorOpenFlag = 0x01;
constexpr unsigned char unsavedFlag = 0x02;
constexpr unsigned char readOnlyFlag = 0x04;
constexpr unsigned char originFlag = 0x08;
constexpr unsigned char tableFlag = 0x10;
// Anchor, caret and top at 8 bytes each, as putNumber writes them.
constexpr std::size_t placeBytes = 3 * 8;

void putNumber(SecretBytes& out, std::uint64_t value) {
    char bytes[8];
    // Lowest byte first, whatever the machine's own order: 0x0102 is stored as 02 01 and six
    // zeros.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    out.append(bytes, sizeof bytes);
}

std::uint64_t numberAt(std::string_view payload, std::size_t offset) {
    std::uint64_t value = 0;
    // Without the cast, a byte from 0x80 up could be sign-extended and spoil the higher bits. The
    // caller must have checked that 8 bytes remain at offset.
    for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(payload[offset + i]);
    return value;
}

void putLength(SecretBytes& out, std::size_t length) {
    // Only 32 bits are kept, so close refuses longer fields before it gets here.
    const auto value = static_cast<std::uint32_t>(length);
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    out.append(bytes, sizeof bytes);
}

// Reads a length-prefixed field at offset; false when the payload is too short for it.
bool takeField(std::string_view payload, std::size_t& offset, SecretBytes& field) {
    // offset never passes the payload's end, so this subtraction can't wrap.
    if (payload.size() - offset < 4) return false;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(payload[offset + i]);
    offset += 4;
    // The length comes from the payload, so it is held against what remains before anything is
    // copied. On false, offset already stands past the prefix and is of no further use.
    if (payload.size() - offset < length) return false;
    field.assign(payload.substr(offset, length));
    offset += length;
    return true;
}

}  // namespace

SecretBytes deriveKey(const SecretBytes& recordKey) {
    SecretBytes key;
    key.resize(keyBytes);
    CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
    // No salt is given, so the same record key yields the same sealing key each time. The label
    // goes in without its terminating zero.
    hkdf.DeriveKey(reinterpret_cast<CryptoPP::byte*>(key.data()), key.size(), recordKey.bytesData(),
                   recordKey.size(), nullptr, 0, reinterpret_cast<const CryptoPP::byte*>(keyLabel),
                   sizeof keyLabel - 1);
    return key;
}

bool close(const SecretBytes& key, const Work& work, SecureRandom& random, std::string& sealed, std::string& error) {
    if (key.size() != keyBytes) {
        error = "no key to seal with";
        return false;
    }
    const std::size_t longest = 0xFFFFFFFFu;
    // Each of these gets a 4-byte length in the payload. The text gets none, so it isn't limited
    // here.
    if (work.path.size() > longest || work.title.size() > longest || work.origin.size() > longest ||
        work.recordId.size() > longest) {
        error = "the document's name is too long to seal";
        return false;
    }
    SecretBytes payload;
    // An upper bound: one flags byte, 12 for the lengths of path, title and origin, and the later
    // 12 for the record id's length and the 8-byte count. Reserving it all spares the buffer from
    // growing while it holds plaintext.
    payload.reserve(1 + 12 + work.path.size() + work.title.size() + work.origin.size() + placeBytes +
                    work.recordId.size() + 12 + work.text.size());
    // A count is only ever kept with the editor's state.
    const bool withState = work.stateRecorded || work.countRecorded;
    unsigned char flags = (work.editorOpen ? editorOpenFlag : 0) | (work.unsaved ? unsavedFlag : 0);
    // Without state these three flags stay clear; an origin is then told by the version alone.
    if (withState) {
        flags |= (work.readOnly ? readOnlyFlag : 0) | (work.originRecorded ? originFlag : 0) |
                 (work.kind == EntryKind::Table ? tableFlag : 0);
    }
    payload.push_back(static_cast<char>(flags));
    putLength(payload, work.path.size());
    payload.append(work.path.view());
    putLength(payload, work.title.size());
    payload.append(work.title.view());
    if (work.originRecorded) {
        putLength(payload, work.origin.size());
        payload.append(work.origin);
    }
    // A work with just a count also writes its place, so it opens with stateRecorded set.
    if (withState) {
        putNumber(payload, work.place.anchor);
        putNumber(payload, work.place.caret);
        putNumber(payload, work.place.top);
    }
    if (work.countRecorded) {
        putLength(payload, work.recordId.size());
        payload.append(work.recordId);
        putNumber(payload, work.count);
    }
    // The text comes last and runs to the end of the payload, which is why it needs no length.
    payload.append(work.text.view());

    // The oldest version that holds the work, so earlier builds open what they can.
    const unsigned char sealedVersion = work.countRecorded    ? versionWithCount
                                        : withState           ? versionWithState
                                        : work.originRecorded ? versionWithOrigin
                                                              : version;
    const char header[headerBytes] = {magic[0], magic[1], magic[2], static_cast<char>(sealedVersion)};
    // The header stays readable but is covered by the tag, so a changed version byte makes opening
    // fail.
    return closeBytes(key, std::string_view(header, sizeof header), payload.view(), random, sealed, error);
}

bool closeBytes(const SecretBytes& key, std::string_view header, std::string_view payload, SecureRandom& random,
                std::string& sealed, std::string& error) {
    if (key.size() != keyBytes) {
        error = "no key to seal with";
        return false;
    }
    // Each sealing draws a new nonce, since GCM loses its protection when a nonce is repeated
    // under one key. It isn't secret and is stored beside the ciphertext.
    unsigned char nonce[nonceBytes];
    try {
        for (unsigned char& byte : nonce) byte = static_cast<unsigned char>(random.below(256));
    } catch (const std::exception& e) {
        error = std::string("no random nonce: ") + e.what();
        return false;
    }
    // Up to here a failure leaves sealed as it was; a cipher failure further down clears it.
    // payload must not point into sealed, which is overwritten here.
    sealed.assign(header.data(), header.size());
    sealed.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    const std::size_t bodyAt = sealed.size();
    // Sized in full before pointers into it are taken, as a later resize could move the bytes. GCM
    // adds no padding, so the ciphertext is as long as the payload.
    sealed.resize(bodyAt + payload.size() + tagBytes);
    auto* body = reinterpret_cast<CryptoPP::byte*>(&sealed[bodyAt]);
    try {
        CryptoPP::GCM<CryptoPP::AES>::Encryption gcm;
        gcm.SetKeyWithIV(key.bytesData(), key.size(), nonce, sizeof nonce);
        gcm.EncryptAndAuthenticate(body, body + payload.size(), tagBytes, nonce, sizeof nonce,
                                   reinterpret_cast<const CryptoPP::byte*>(sealed.data()), header.size(),
                                   reinterpret_cast<const CryptoPP::byte*>(payload.data()), payload.size());
    } catch (const CryptoPP::Exception& e) {
        sealed.clear();
        error = e.what();
        return false;
    }
    return true;
}

bool openBytes(const SecretBytes& key, std::size_t headerBytes, std::string_view sealed, SecretBytes& payload,
               std::string& error) {
    payload.clear();
    if (key.size() != keyBytes) {
        error = "no key to open it with";
        return false;
    }
    // Also keeps the payloadLength subtraction below from wrapping; a payload of zero bytes is
    // accepted.
    if (sealed.size() < headerBytes + nonceBytes + tagBytes) {
        error = "it is too short to be sealed";
        return false;
    }
    const auto* nonce = reinterpret_cast<const CryptoPP::byte*>(sealed.data() + headerBytes);
    const std::size_t bodyAt = headerBytes + nonceBytes;
    const std::size_t payloadLength = sealed.size() - bodyAt - tagBytes;
    const auto* body = reinterpret_cast<const CryptoPP::byte*>(sealed.data() + bodyAt);
    payload.resize(payloadLength);
    bool authentic = false;
    try {
        CryptoPP::GCM<CryptoPP::AES>::Decryption gcm;
        gcm.SetKeyWithIV(key.bytesData(), key.size(), nonce, nonceBytes);
        // Plaintext is written to payload whether or not the tag matches, so both failure paths
        // wipe it before returning.
        authentic = gcm.DecryptAndVerify(reinterpret_cast<CryptoPP::byte*>(payload.data()), body + payloadLength,
                                         tagBytes, nonce, nonceBytes,
                                         reinterpret_cast<const CryptoPP::byte*>(sealed.data()), headerBytes, body,
                                         payloadLength);
    } catch (const CryptoPP::Exception& e) {
        payload.wipe();
        error = e.what();
        return false;
    }
    if (!authentic) {
        payload.wipe();
        error = "it does not open under this password, or it was changed";
        return false;
    }
    return true;
}

bool open(const SecretBytes& key, std::string_view sealed, Work& work, std::string& error) {
    // Reset first, so that a failed open never leaves an earlier document in work.
    work = Work{};
    if (key.size() != keyBytes) {
        error = "no key to open it with";
        return false;
    }
    // The extra 1 is the flags byte, which makes reading plain[0] below valid.
    if (sealed.size() < headerBytes + nonceBytes + 1 + tagBytes || sealed.compare(0, sizeof magic, magic, sizeof magic) != 0) {
        error = "not a sealed document";
        return false;
    }
    // Read before the tag is checked, but the fields are parsed by it only after openBytes has
    // verified the header along with the content.
    const auto sealedVersion = static_cast<unsigned char>(sealed[sizeof magic]);
    if (sealedVersion != version && sealedVersion != versionWithOrigin && sealedVersion != versionWithState &&
        sealedVersion != versionWithCount) {
        error = "sealed by another version";
        return false;
    }
    SecretBytes payload;
    if (!openBytes(key, headerBytes, sealed, payload, error)) return false;
    const std::string_view plain = payload.view();
    // Drops the fields already read, so that the caller doesn't see a half-filled work.
    const auto damaged = [&] {
        work = Work{};
        error = "its content is damaged";
        return false;
    };
    const auto flags = static_cast<unsigned char>(plain[0]);
    std::size_t offset = 1;
    if (!takeField(plain, offset, work.path) || !takeField(plain, offset, work.title)) return damaged();
    const bool withCount = sealedVersion == versionWithCount;
    const bool withState = sealedVersion == versionWithState || withCount;
    // versionWithOrigin always has the field; the later versions have it only when the flag is
    // set.
    if (sealedVersion == versionWithOrigin || (withState && (flags & originFlag) != 0)) {
        SecretBytes origin;
        if (!takeField(plain, offset, origin)) return damaged();
        work.originRecorded = true;
        work.origin.assign(origin.view());
    }
    if (withState) {
        if (plain.size() - offset < placeBytes) return damaged();
        work.stateRecorded = true;
        work.readOnly = (flags & readOnlyFlag) != 0;
        // Just one bit is stored for the kind, so anything but a table comes back as Text.
        work.kind = (flags & tableFlag) != 0 ? EntryKind::Table : EntryKind::Text;
        work.place.anchor = numberAt(plain, offset);
        work.place.caret = numberAt(plain, offset + 8);
        work.place.top = numberAt(plain, offset + 16);
        offset += placeBytes;
    }
    if (withCount) {
        SecretBytes recordId;
        // The count has no length of its own, so its 8 bytes are checked before numberAt reads
        // them.
        if (!takeField(plain, offset, recordId) || plain.size() - offset < 8) return damaged();
        work.countRecorded = true;
        work.recordId.assign(recordId.view());
        work.count = numberAt(plain, offset);
        offset += 8;
    }
    work.editorOpen = (flags & editorOpenFlag) != 0;
    work.unsaved = (flags & unsavedFlag) != 0;
    // offset may equal the payload's size here, which gives an empty text.
    work.text.assign(plain.substr(offset));
    return true;
}

}  // namespace Seal
