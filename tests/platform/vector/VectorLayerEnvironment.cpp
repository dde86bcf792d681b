#include "platform/vector/VectorLayer.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Ends the layer after the last test, so that the leak check finds no plan left.
class TVectorLayerEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { FinalizeVectorLayer(); }
};

[[maybe_unused]] ::testing::Environment *const VectorLayerEnvironment =
    ::testing::AddGlobalTestEnvironment(new TVectorLayerEnvironment);

} // namespace
} // namespace kelvara
