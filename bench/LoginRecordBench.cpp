#include "auth/LoginRecordStore.h"
#include "crypto/DocumentCipher.h"

#include <cryptopp/aes.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

// What one offline guess costs someone holding a copy of the login record, in each form.
// Old form: the key from the guess's first eight bytes, then one block decryption tested for the
// known "\nPassword: " start. New form: scrypt over the whole guess at the program's cost, then
// the check value compared.
namespace {

const unsigned char kZeroIv[16] = {};
const std::string kStored = "Rb7!qZ2xLm9#Vt4&Wc8*Hs1^";

// Guesses differ in their first bytes, as in a search.
std::string guess(std::uint64_t n)
{
    std::string g = kStored;
    for (std::size_t i = 0; i < 8; ++i) g[i] = static_cast<char>('!' + (n >> (6 * i)) % 64);
    return g;
}

void BM_LoginRecordGuessOldForm(benchmark::State& state)
{
    const auto storedKey = LoginRecordStore::deriveLegacyRecordKey(kStored);
    std::string hex;
    std::string cipher;
    DocumentCipher::encrypt(kZeroIv, "\nPassword: " + kStored, hex, cipher, storedKey);
    unsigned char firstBlock[16];
    std::memcpy(firstBlock, cipher.data(), sizeof firstBlock);

    std::uint64_t n = 0;
    std::size_t hits = 0;
    CryptoPP::AES::Decryption aes;
    for (auto _ : state) {
        const auto key = LoginRecordStore::deriveLegacyRecordKey(guess(n++));
        aes.SetKey(key.bytesData(), key.size());
        unsigned char plain[16];
        aes.ProcessBlock(firstBlock, plain);
        for (std::size_t i = 0; i < 16; ++i) plain[i] ^= kZeroIv[i];
        hits += std::memcmp(plain, "\nPassword: ", 11) == 0;
        benchmark::DoNotOptimize(hits);
    }
}

void BM_LoginRecordGuessNewForm(benchmark::State& state)
{
    const LoginRecordStore::Cost cost = LoginRecordStore::standardCost;
    const std::string salt = "0123456789abcdef";
    const auto stored = LoginRecordStore::checkValueOf(LoginRecordStore::deriveRecordKey(kStored, salt, cost));

    std::uint64_t n = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto check = LoginRecordStore::checkValueOf(LoginRecordStore::deriveRecordKey(guess(n++), salt, cost));
        hits += check == stored;
        benchmark::DoNotOptimize(hits);
    }
    // scrypt's working memory per guess: 128 * r * N bytes.
    state.counters["MiB"] = static_cast<double>(128 * cost.r * cost.n) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_LoginRecordGuessOldForm);
BENCHMARK(BM_LoginRecordGuessNewForm)->Unit(benchmark::kMillisecond)->MinTime(3.0);
