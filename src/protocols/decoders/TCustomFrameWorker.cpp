/*
 * Runs the common frame of a frame stage: check the input, let the subclass make the array through
 * FramesResult, and build the data around it.
 */
#include "protocols/decoders/TCustomFrameWorker.h"

#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "protocols/decoders/SectionRecords.h"

namespace kelvara {

void TCustomFrameWorker::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FLastHigh = -1;
}

void TCustomFrameWorker::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    if (!input) {
        return;
    }
    const TComPtr<IArrayNew> array = input->GetArray();
    // Raises for an unsuitable or missing array, so FramesResult sees one of the two accepted
    // types.
    const bool bFrameArray = FrameInputType(array.Get()) == vtIJXArray;
    const TComPtr<IJXDataFactory> factory = CreateDataFactory(input.Get());
    const bool bEnds = (input->GetFlags() & DataFlagEnds) != 0;
    factory->SetArray(FramesResult(array.Get(), bFrameArray, bEnds));
    // Without an output slot the array is dropped, though the stage has done its work.
    if (const PIJXData slot = GetOutput(0)) {
        *slot = BuildFrameResult(*factory, FInStream);
    }
}

} // namespace kelvara
