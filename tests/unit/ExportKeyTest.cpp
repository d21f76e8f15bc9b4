#include <gtest/gtest.h>

#include "documents/Export.h"

namespace {

// The build's exportKey setting is fixed when it is compiled, so the choice is tested here for
// both kinds of deployment; the frame test exports under the build's own setting.
TEST(ExportKeyTest, AConfiguredKeyIsUsedAndNoneMeansTheMasterKey) {
    const SecretBytes master("Master-key-16byt");
    const std::string_view configured = "Configured-key-of-24-byt";
    EXPECT_EQ(Export::keyFor({}, master).data(), master.data());
    EXPECT_EQ(Export::keyFor(configured, master).data(), configured.data());
}

}  // namespace
