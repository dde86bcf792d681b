/*
 * Fills two registries at start-up: the text IDs that name the items of four enumerations, and the
 * list of resampling methods that TWorkerResample offers. The steps do not depend on one another,
 * but the methods must be listed before a resampling worker needs one to hold.
 */
#include "processing/workers/ProcessingWorkersRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "processing/workers/FourierWindow.h"
#include "processing/workers/MeasurementDataRange.h"
#include "processing/workers/TWorkerEMI.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"

#include <array>
#include <cstdint>

namespace kelvara {

void RegisterProcessingWorkers()
{
    static constexpr std::array<std::uint32_t, 9> WindowTypeTextIDs{
        0x100198, 0x10036E, 0x10036F, 0x100370, 0x100371, 0x100372, 0x100373, 0x100374, 0x100375};
    RegisterEnumItemTextIDs(&TypeInfoWindowType, WindowTypeTextIDs);
    // One ID per name in MeasurementDataRangeNames; a new range needs an entry in both lists.
    static constexpr std::array<std::uint32_t, 3> MeasurementDataRangeTextIDs{
        0x10042F, 0x100430, 0x100431};
    RegisterEnumItemTextIDs(&TypeInfoMeasurementDataRange, MeasurementDataRangeTextIDs);
    // The first ID also labels the sample-and-hold method below, so changing that text affects
    // both.
    static constexpr std::array<std::uint32_t, 7> WorkerEMIModeTextIDs{
        0x1001DB, 0x100455, 0x10044D, 0x10044E, 0x10044F, 0x100450, 0x100451};
    RegisterEnumItemTextIDs(&TypeInfoWorkerEMIMode, WorkerEMIModeTextIDs);
    static constexpr std::array<std::uint32_t, 6> WorkerEMIOutputUnitTextIDs{
        0x100190, 0x100442, 0x100443, 0x100444, 0x100446, 0x100244};
    RegisterEnumItemTextIDs(&TypeInfoWorkerEMIOutputUnit, WorkerEMIOutputUnitTextIDs);

    using enum TResampleCapability;
    TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
    // Each method is entered with its class, text ID and both rcDown and rcUp, so all three are
    // listed for either direction.
    methods.Add(
        ResamplingMethodClassOf<TWorkerResamplingMethodConstant>(), 0x1001DB, {rcDown, rcUp});
    methods.Add(ResamplingMethodClassOf<TWorkerResamplingMethodLinear>(), 0x1000B0, {rcDown, rcUp});
    methods.Add(
        ResamplingMethodClassOf<TWorkerResamplingMethodAverage>(), 0x100047, {rcDown, rcUp});
}

} // namespace kelvara
