// Seeds for tests that choose at random: printed, and replayable.
#pragma once

#include <cstdint>

namespace zoralt::testing {

/// ZORALT_TEST_SEED when it is set (to replay a failure), else a fresh random seed. Either way it
/// is printed and recorded in the test's XML report, so a failing run can be repeated exactly.
std::uint32_t test_seed();

}  // namespace zoralt::testing
