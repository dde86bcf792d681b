/*
 * Compiles the sample routine for seven integer element types, so code that sees only its
 * declaration can link to it.
 */
#include "synthesis/SampleEngineImpl_p.h"

namespace kelvara::synthesis {

// The signature must match the template's declaration, or the instantiation fails to compile.
#define KELVARA_SAMPLE_ENGINE(TOutput)                                                             \
    template void GenerateSamples<TOutput>(                                                        \
        TModulation, TOutput *, const TSampleParams &, double &, double &, double &)

KELVARA_SAMPLE_ENGINE(std::uint8_t);
KELVARA_SAMPLE_ENGINE(std::uint16_t);
KELVARA_SAMPLE_ENGINE(std::uint32_t);
KELVARA_SAMPLE_ENGINE(std::int8_t);
KELVARA_SAMPLE_ENGINE(std::int16_t);
KELVARA_SAMPLE_ENGINE(std::int32_t);
KELVARA_SAMPLE_ENGINE(std::int64_t);

} // namespace kelvara::synthesis

#undef KELVARA_SAMPLE_ENGINE
