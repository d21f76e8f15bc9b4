// The start-up stage (LoginRecordStore::readStage) over arbitrary stage files and records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "auth/LoginRecordStore.h"

namespace {

using fuzz::require;

// Well-formed by shape: three cipher blocks in hexadecimal digits, as the old form writes them.
const std::string wellFormedRecord(96, 'A');

VaultStage stageWith(const std::string* record, const std::string& stageFile) {
    std::remove(LoginRecordStore::recordPath);
    if (record != nullptr) fuzz::writeFile(LoginRecordStore::recordPath, *record);
    fuzz::writeFile(LoginRecordStore::stagePath, stageFile);
    return LoginRecordStore::readStage();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    scratch.run([&] {
        // The record alone decides; no stage file can unlock or lock out.
        require(stageWith(nullptr, bytes) == VaultStage::setUp, "without a record the vault starts at set-up");
        require(stageWith(&wellFormedRecord, bytes) == VaultStage::locked, "with a record the vault starts locked");
        // Any record: never unlocked, and the same whatever the stage file says.
        const VaultStage fromRecord = stageWith(&bytes, "Stage: 1\n");
        require(fromRecord != VaultStage::unlocked, "a restart never starts unlocked");
        require(stageWith(&bytes, bytes) == fromRecord, "the stage file never changes what a record means");
    });
    return 0;
}
