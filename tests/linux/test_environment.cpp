// No test may light, sound or reconfigure the console of the machine the
// tests run on.
#include <gtest/gtest.h>

#include "platform/linux/linux_host.h"

namespace {

class NoConsoleDevices : public ::testing::Environment {
 public:
  void SetUp() override { UseConsoleDevices(false); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new NoConsoleDevices);

}  // namespace
