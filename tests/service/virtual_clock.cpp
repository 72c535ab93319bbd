// The service windows' exchanges run on the virtual clock: a station that stays silent
// costs no real seconds.
#include "support/VirtualLinkClock.h"

#include <gtest/gtest.h>

namespace {
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(VirtualClockEnvironmentForTests());
}
