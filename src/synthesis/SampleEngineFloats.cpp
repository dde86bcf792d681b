/*
 * Instantiates GenerateSamples for both floating-point outputs, so callers link to it without
 * including its definition.
 */
#include "synthesis/SampleEngineImpl_p.h"

namespace kelvara::synthesis {

template void
GenerateSamples<float>(TModulation, float *, const TSampleParams &, double &, double &, double &);
template void
GenerateSamples<double>(TModulation, double *, const TSampleParams &, double &, double &, double &);

} // namespace kelvara::synthesis
