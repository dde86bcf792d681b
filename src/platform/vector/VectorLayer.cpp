/*
 * Shuts the vector layer down by stopping the DFT planner.
 */
#include "platform/vector/VectorLayer.h"

#include "platform/vector/RealDft_p.h"

namespace kelvara {

void FinalizeVectorLayer() noexcept
{
    real_dft::StopPlanner();
}

} // namespace kelvara
