/*
 * Picks the seed from ZORALT_TEST_SEED or std::random_device, then prints and records it.
 */
#include "support/test_seed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace zoralt::testing {

std::uint32_t test_seed() {
    std::uint32_t seed = 0;
    const char* given = std::getenv("ZORALT_TEST_SEED");
    // An empty value counts as unset; a value that is not a number makes std::stoul throw.
    if (given != nullptr && *given != '\0') {
        seed = static_cast<std::uint32_t>(std::stoul(given));
    } else {
        seed = std::random_device{}();
    }
    std::cout << "seed " << seed << " (repeat with ZORALT_TEST_SEED=" << seed << ")" << std::endl;
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

}  // namespace zoralt::testing
