// Every test of the station link runs on the virtual clock.
#include "support/VirtualLinkClock.h"

#include <gtest/gtest.h>

namespace {
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(VirtualClockEnvironmentForTests());
}
