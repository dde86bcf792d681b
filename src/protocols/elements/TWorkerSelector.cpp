/*
 * Runs an element filter over a block and delivers, per output, the array of selected positions as
 * numeric data. Blocks may form a stream: FOutputInStream and FLastHigh remember for each output
 * whether it has started and where its last selection ended, so that the next one continues the
 * numbering. A block without the continues flag resets this state and the filter before filtering,
 * and one with the ends flag resets it after the outputs are written.
 */
#include "protocols/elements/TWorkerSelector.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataNumeric.h"

#include <cstring>

namespace kelvara {
namespace {

TJXVarType SelectionTypeFor(std::int32_t nCount) noexcept
{
    // The count, not the highest position, picks the type: 255 elements use vtUInt8, 256 use
    // vtUInt16 and 65536 use vtUInt32.
    if (nCount <= 0xFF) {
        return vtUInt8;
    }
    return nCount <= 0xFFFF ? vtUInt16 : vtUInt32;
}

// The selection in storage of its own length: the filter leaves a slice of storage with one
// slot per element of the block, which would stay pinned while the selection lives.
TComPtr<IArrayNew> Compact(const TComPtr<IArrayNew> &selection, std::int32_t nCapacity)
{
    const std::int32_t n = selection->GetLength();
    if (n == nCapacity) {
        return selection;
    }
    // The copy keeps the low index, from which DoWork later takes FLastHigh.
    const TComPtr<IArrayNew> result =
        TJXArray::Create(selection->GetElementType(), n, selection->GetLow());
    if (n > 0) {
        const TComPtr<IArrayNewAccessor> source = selection->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = result->GetAccessor();
        std::memcpy(target->GetDataPointer(),
                    source->GetDataPointer(),
                    static_cast<std::size_t>(n) * static_cast<std::size_t>(selection->GetElementSize()));
    }
    return result;
}

} // namespace

void TWorkerSelector::SetElementFilter(TComPtr<IElementFilter> value)
{
    if (value.Get() == FElementFilter.Get()) {
        return;
    }
    FElementFilter = std::move(value);
    // Comes after the assignment so that the new filter is the one reset, and before the callback
    // so that the listener meets a cleared state. A null filter can be set, but DoWork then raises
    // an exception.
    InvalidateCache();
    if (FOnElementFilterChanged) {
        FOnElementFilterChanged(this);
    }
}

void TWorkerSelector::InvalidateCache()
{
    TJXDataWorkerSIMO::InvalidateCache();
    if (FElementFilter) {
        FElementFilter->Reset();
    }
    // assign keeps the lengths, so DoWork can reset after resizing and still index both vectors by
    // output.
    FOutputInStream.assign(FOutputInStream.size(), false);
    FLastHigh.assign(FLastHigh.size(), -1);
}

TComPtr<IJXData> TWorkerSelector::GetEmptyResult(std::int32_t /*nOutputIndex*/)
{
    return CreateNumericData(vtFloat32, u"?", 0);
}

void TWorkerSelector::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    if (!input || !FElementFilter) {
        throw EJXDUnsupportedInputData();
    }
    const auto outputs = static_cast<std::size_t>(FOutput.size());
    FOutputInStream.resize(outputs, false);
    FLastHigh.resize(outputs, -1);
    const std::uint32_t flags = input->GetFlags();
    if ((flags & DataFlagContinues) == 0) {
        InvalidateCache();
    }
    if (outputs == 0) {
        return;
    }
    const TComPtr<IArrayNew> array = input->GetArray();
    const std::int64_t low = array ? array->GetLow() : 0;
    const std::int32_t n = array ? array->GetLength() : 0;
    const TJXVarType type = SelectionTypeFor(n);
    std::vector<TComPtr<IArrayNew>> selections(outputs);
    std::vector<PIJXArray> pointers(outputs);
    for (std::size_t i = 0; i < outputs; ++i) {
        // Sized for the case that the whole block is selected. If an output's last selection ended
        // at index 2, this one starts at 3.
        selections[i] = TJXArray::Create(type, n, FLastHigh[i] + 1);
        pointers[i] = &selections[i];
    }
    if (!FElementFilter->Filter(input.Get(), pointers)) {
        throw EJXDUnsupportedInputData();
    }
    for (std::size_t i = 0; i < outputs; ++i) {
        selections[i] = Compact(selections[i], n);
        if (const PIJXData slot = GetOutput(static_cast<std::int32_t>(i))) {
            const TComPtr<TJXDataNumeric> selection = CreateNumericData(u"?");
            selection->SetArray(selections[i]);
            // The continues flag depends on this output's own history, not on the input's flag, so
            // the first selection after a reset does not carry it.
            selection->SetFlags((flags & DataFlagEnds)
                                | (FOutputInStream[i] ? DataFlagContinues : 0));
            *slot = low == 0 ? TComPtr<IJXData>(selection)
                             : ScaleData(selection.Get(), 1, static_cast<double>(low), u"?");
        }
    }
    if ((flags & DataFlagEnds) != 0) {
        InvalidateCache();
        return;
    }
    // Reached only after filtering succeeded, so a failed block does not advance the stream. An
    // empty selection leaves FLastHigh as it was.
    for (std::size_t i = 0; i < outputs; ++i) {
        FOutputInStream[i] = true;
        if (selections[i]->GetLength() > 0) {
            FLastHigh[i] = selections[i]->GetHigh();
        }
    }
}

} // namespace kelvara
