/*
 * Samples data lines at clock edges: a first pass over the clock counts the edges in the chosen
 * direction, a second copies the position and the lines' levels at each of them into arrays made
 * to that size. The clock's last level is what one call hands to the next; it is read before the
 * passes and renewed after them, and InvalidateCache or a clock that does not continue a stream
 * drops it. An input of the wrong shape ends the call without output.
 */
#include "protocols/decoders/TWorkerEdgesToBoolean.h"

#include "common/FieldReplace.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/decoders/SectionRecords.h"

#include <vector>

namespace kelvara {
namespace {

// The base is compared by object identity, not by content: a line with equal positions in a
// separate object is refused, since one index has to mean the same position in the clock and in
// the lines.
bool IsBool16Over(IJXData *data, IJXData *base)
{
    return data && data->GetBase().Get() == base && data->GetArray()
           && data->GetArray()->GetElementType() == vtBool16;
}

} // namespace

void TWorkerEdgesToBoolean::SetClockEdge(TEdgesToBooleanClockEdge value)
{
    if (!Replace(FClockEdge, value)) {
        return;
    }
    // The reset comes before the announcement, so a listener finds the worker already without its
    // old clock level.
    InvalidateCache();
    PropertyChanged("ClockEdge");
}

void TWorkerEdgesToBoolean::InvalidateCache()
{
    TJXDataWorkerMIMO::InvalidateCache();
    // Without a remembered level the next call takes its element 0 as a mere reference, even when
    // its clock is flagged as continuing.
    bHasLastClock = false;
}

TComPtr<IJXData> TWorkerEdgesToBoolean::GetEmptyResult(std::int32_t)
{
    return CreateEmptyDataOver(vtBool16, vtIndex32);
}

void TWorkerEdgesToBoolean::DoWork()
{
    const std::int32_t inputs = FInputCount;
    if (inputs < 2 || FOutputCount < 1) {
        return;
    }
    const TComPtr<IJXData> clock = GetInput(0);
    if (!clock) {
        return;
    }
    const TComPtr<IJXData> base = clock->GetBase();
    bool bIs32 = false;
    if (!IsIntegerIndexData(base.Get(), bIs32)) {
        return;
    }
    for (std::int32_t i = 0; i < inputs; ++i) {
        if (!IsBool16Over(GetInput(i).Get(), base.Get())) {
            return;
        }
    }
    // With 4 inputs and 2 outputs, inputs 1 and 2 are read and input 3 is ignored; with 2 inputs
    // and 4 outputs, slot 0 alone is filled.
    const std::int32_t lines = std::min(inputs - 1, FOutputCount);
    const TComPtr<IArrayNew> positions = base->GetArray();
    const std::int64_t n = positions->GetLength();
    if ((clock->GetFlags() & DataFlagContinues) == 0) {
        bHasLastClock = false;
    }

    const TComPtr<IArrayNewAccessor> positionAccess = positions->GetAccessor();
    const void *positionData = positionAccess->GetDataPointer();
    const TComPtr<IArrayNewAccessor> clockAccess = clock->GetArray()->GetAccessor();
    const auto *levels = static_cast<const std::uint16_t *>(clockAccess->GetDataPointer());
    std::vector<TComPtr<IArrayNewAccessor>> lineAccess;
    std::vector<const std::uint16_t *> lineData;
    for (std::int32_t d = 0; d < lines; ++d) {
        lineAccess.push_back(GetInput(d + 1)->GetArray()->GetAccessor());
        lineData.push_back(static_cast<const std::uint16_t *>(lineAccess.back()->GetDataPointer()));
    }
    const bool bRising = FClockEdge != TEdgesToBooleanClockEdge::ceFalling;
    const bool bFalling = FClockEdge != TEdgesToBooleanClockEdge::ceRising;
    // At a stream start element 0 is only the reference for element 1.
    const bool first = bHasLastClock ? bLastClock : (n > 0 && levels[0] != 0);
    // For levels 0, 1, 1, 0 and ceBoth, a stream start counts the edges at 1 and 3; continuing
    // after a remembered 1, the scan begins at 0 and counts the change there as well, three in
    // all.
    const std::int64_t from = bHasLastClock ? 0 : 1;
    const auto isEdge = [&](bool previous, bool current) {
        return current != previous && (current ? bRising : bFalling);
    };
    // The edges are counted first, so that every array is made at its size and written once.
    std::int64_t m = 0;
    {
        bool previous = first;
        for (std::int64_t j = from; j < n; ++j) {
            const bool current = levels[j] != 0;
            m += isEdge(previous, current) ? 1 : 0;
            previous = current;
        }
    }
    const auto count = static_cast<std::int32_t>(m);
    const TComPtr<IArrayNew> samplePositions = TJXArray::CreateForOverwrite(bIs32 ? vtIndex32 : vtIndex64, count, 0);
    std::vector<TComPtr<IArrayNew>> outputs;
    {
        const TComPtr<IArrayNewAccessor> sampleAccess = samplePositions->GetAccessor();
        void *sampleTarget = sampleAccess->GetDataPointer();
        std::vector<TComPtr<IArrayNewAccessor>> outputAccess;
        std::vector<std::uint16_t *> outputData;
        for (std::int32_t d = 0; d < lines; ++d) {
            outputs.push_back(TJXArray::CreateForOverwrite(vtBool16, count, 0));
            outputAccess.push_back(outputs.back()->GetAccessor());
            outputData.push_back(static_cast<std::uint16_t *>(outputAccess.back()->GetDataPointer()));
        }
        std::int64_t k = 0;
        // This pass must repeat the start level, range and test of the counting pass exactly, or k
        // would not end at the arrays' size.
        bool previous = first;
        for (std::int64_t j = from; j < n; ++j) {
            const bool current = levels[j] != 0;
            if (isEdge(previous, current)) {
                if (bIs32) {
                    static_cast<std::int32_t *>(sampleTarget)[k] = static_cast<const std::int32_t *>(positionData)[j];
                } else {
                    static_cast<std::int64_t *>(sampleTarget)[k] = static_cast<const std::int64_t *>(positionData)[j];
                }
                for (std::int32_t d = 0; d < lines; ++d) {
                    outputData[static_cast<std::size_t>(d)][k] = lineData[static_cast<std::size_t>(d)][j];
                }
                ++k;
            }
            previous = current;
        }
    }
    // An empty call has no last element to read and leaves the remembered level to the next call.
    if (n > 0) {
        bHasLastClock = true;
        bLastClock = levels[n - 1] != 0;
    }

    // The clock's place in its stream goes with the samples, so that a worker after this one
    // knows which calls continue one another.
    const std::uint32_t flags = DataFlagContinuous | (clock->GetFlags() & (DataFlagContinues | DataFlagEnds));
    TComPtr<TJXCustomData> sampleData = CreateCustomData(vtUndefined, 0);
    sampleData->SetArray(samplePositions);
    sampleData->SetBase(base->GetBase());
    sampleData->SetFlags(flags);
    const TComPtr<IJXData> sampleBase = sampleData;
    // Sharing one base object lets the outputs pass an identity check such as the one this worker
    // makes on its own inputs.
    for (std::int32_t d = 0; d < lines; ++d) {
        TComPtr<TJXCustomData> output = CreateCustomData(vtUndefined, 0);
        output->SetArray(outputs[static_cast<std::size_t>(d)]);
        output->SetBase(sampleBase);
        output->SetFlags(flags);
        if (const PIJXData slot = GetOutput(d)) {
            *slot = output;
        }
    }
}

} // namespace kelvara
