/*
 * Times AES-CBC over one fixed text in both directions, once with Crypto++ called directly and
 * once through DocumentCipher, so the gap between a pair of results is what the document layer
 * adds. The benchmarks share a lazily built text and cut their keys from one string by the
 * registered argument. The decrypt benchmarks prepare their ciphertext ahead of the timed loop.
 * Byte rates count plaintext, not hex, which keeps them comparable.
 */
#include "crypto/DocumentCipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <benchmark/benchmark.h>

#include <string>

// The document path (cipher plus hex text) against the bare cipher over the same megabyte.
// Argument: key length in bytes.
namespace {

// CBC through ProcessData adds no padding and needs whole 16-byte blocks; 1048576 bytes are
// exactly 65536 of them.
constexpr std::size_t kTextBytes = 1 << 20;
const unsigned char kZeroIv[16] = {};

const std::string& documentText()
{
    static const std::string text = [] {
        const std::string line = "Konto 4711, PIN 0815 \xE2\x80\x94 notes for the spring; r\xC3\xA9sum\xC3\xA9 draft.\n";
        std::string t;
        t.reserve(kTextBytes);
        while (t.size() < kTextBytes) {
            t += line;
        }
        // The loop overshoots: 16645 copies of the 63-byte line make 1048635 bytes, and the cut
        // drops the last 59.
        t.resize(kTextBytes);
        return t;
    }();
    return text;
}

std::string benchKey(benchmark::State& state)
{
    // 16 takes the first half of the 32 characters (AES-128), 32 takes them all (AES-256). A
    // larger argument would still yield 32.
    return std::string("Rb7!qZ2xLm9#Vt4&Wc8*Hs1^Nd6%Gk3@").substr(0, static_cast<std::size_t>(state.range(0)));
}

const CryptoPP::byte* asBytes(const std::string& s)
{
    return reinterpret_cast<const CryptoPP::byte*>(s.data());
}

void BM_BareCbcEncrypt(benchmark::State& state)
{
    const SecretBytes key(benchKey(state));
    const std::string& text = documentText();
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        // Built and keyed anew in each pass, as the document call is also handed key and IV every
        // time; reuse would carry the CBC chain on from the previous pass.
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption;
        encryption.SetKeyWithIV(key.bytesData(), key.size(), kZeroIv, sizeof kZeroIv);
        encryption.ProcessData(reinterpret_cast<CryptoPP::byte*>(&out[0]), asBytes(text), text.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DocumentEncryptToHex(benchmark::State& state)
{
    const SecretBytes key(benchKey(state));
    const std::string& text = documentText();
    for (auto _ : state) {
        // Fresh strings make allocation part of the measured cost, whereas the bare benchmark
        // writes into one buffer.
        std::string hex;
        std::string cipher;
        DocumentCipher::encrypt(kZeroIv, text, hex, cipher, key);
        benchmark::DoNotOptimize(hex.data());
        if (hex.empty()) {
            state.SkipWithError("encryption failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_BareCbcDecrypt(benchmark::State& state)
{
    const SecretBytes key(benchKey(state));
    const std::string& text = documentText();
    std::string ciphertext(text.size(), '\0');
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption;
    encryption.SetKeyWithIV(key.bytesData(), key.size(), kZeroIv, sizeof kZeroIv);
    encryption.ProcessData(reinterpret_cast<CryptoPP::byte*>(&ciphertext[0]), asBytes(text), text.size());
    std::string out(ciphertext.size(), '\0');
    for (auto _ : state) {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption;
        decryption.SetKeyWithIV(key.bytesData(), key.size(), kZeroIv, sizeof kZeroIv);
        decryption.ProcessData(reinterpret_cast<CryptoPP::byte*>(&out[0]), asBytes(ciphertext), ciphertext.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Compared after the loop, outside the timing, so it sees the last pass's output.
    if (out != text) {
        state.SkipWithError("bare decryption does not give the text back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DocumentDecryptFromHex(benchmark::State& state)
{
    const SecretBytes key(benchKey(state));
    const std::string& text = documentText();
    std::string hex;
    if (!DocumentCipher::encryptChecked(kZeroIv, text, hex, key)) {
        state.SkipWithError("encryption failed");
        return;
    }
    for (auto _ : state) {
        SecretBytes plain;
        std::string cipher;
        DocumentCipher::decrypt(kZeroIv, hex, plain, cipher, key);
        benchmark::DoNotOptimize(plain.data());
        // Comparing lengths is cheap enough for the timed loop. SkipWithError does not leave the
        // loop, hence the break.
        if (plain.size() != text.size()) {
            state.SkipWithError("decryption failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_BareCbcEncrypt)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentEncryptToHex)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCbcDecrypt)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentDecryptFromHex)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
