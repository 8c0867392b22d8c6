// The program's HTTPS transfers trust the mirror farm only in a build that names the farm's CA;
// without it every farm test here would fail for a reason far from the fault.
#include <gtest/gtest.h>

#include "norvik/DeploymentSettings.h"

namespace norvik {
namespace {

class FarmTrustCheck : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_STRNE(kCaBundle, "")
            << "This build does not trust the mirror farm's test CA. Configure the test build "
               "with -DNORVIK_CA_BUNDLE=<build folder>/test-ca/ca.pem (tools/test.sh does).";
    }
};

const ::testing::Environment* const kFarmTrustCheck =
    ::testing::AddGlobalTestEnvironment(new FarmTrustCheck);

}  // namespace
}  // namespace norvik
