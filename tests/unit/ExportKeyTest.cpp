#include <gtest/gtest.h>

#include "documents/Export.h"

namespace {

// The build's exportKey setting is fixed when it is compiled, so the choice is tested here for
// both kinds of deployment; the frame test exports under the build's own setting.
TEST(ExportKeyTest, AConfiguredKeyIsUsedAndNoneMeansTheMasterKey) {
    const SecretBytes master("Master-key-16byt");
    const SecretBytes none;
    const SecretBytes configured("Configured-key-of-24-byt");
    EXPECT_EQ(&Export::keyFor(none, master), &master);
    EXPECT_EQ(&Export::keyFor(configured, master), &configured);
}

}  // namespace
