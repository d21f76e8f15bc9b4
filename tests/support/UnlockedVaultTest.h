#pragma once
#include <gtest/gtest.h>

#include <string>

#include "crypto/Seal.h"
#include "support/TestSupport.h"

// A fixture for frame tests that start inside the vault: the real App in a frame harness, put
// straight on the unlocked stage with the test's master key, as if the unlock screen had taken
// it. No frame has run yet; each test's own set-up seeds folders and lays the screens out.
class UnlockedVaultTest : public ::testing::Test {
protected:
    // An empty key leaves the App's key as it starts, empty.
    explicit UnlockedVaultTest(const std::string& masterKey = "") {
        h.app->session.stage = VaultStage::unlocked;
        if (!masterKey.empty()) {
            h.app->session.MasterKey = masterKey;
            h.app->session.sealKey = Seal::deriveKey(masterKey);
        }
    }

    AppHarness& app() { return *h.app; }

    FrameHarness h;
};
