#pragma once

#include "platform/vector/VectorLayer.h"

#include <gtest/gtest.h>

namespace kelvara::test {

// Ends the vector layer after the last test, so that the leak check finds no plan left.
// Including this header registers it once for the test program.
class TVectorLayerEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { FinalizeVectorLayer(); }
};

[[maybe_unused]] inline ::testing::Environment *const VectorLayerEnvironment =
    ::testing::AddGlobalTestEnvironment(new TVectorLayerEnvironment);

} // namespace kelvara::test
