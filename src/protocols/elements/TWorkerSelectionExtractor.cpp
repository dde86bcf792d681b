/*
 * Cuts a block of data down to the elements whose positions a selection lists, or to the others
 * when inverted. DoWork strips the scaling from the selection, checks its type and settles the
 * cases where the whole block or nothing passes by count alone. Otherwise Extract cuts the raw
 * array and, for an index or section base, the base array with the same positions, so that both
 * stay aligned. Positions are validated in ExtractSelected before a byte is copied, because Copy
 * itself does no checks.
 */
#include "protocols/elements/TWorkerSelectionExtractor.h"

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/IJXData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"

#include <cmath>
#include <cstring>

namespace kelvara {
namespace {

// Strictly ascending order also rules out duplicates. With nData 5, {1, 3} passes, while {3, 3}
// and {1, 5} fail; an empty selection passes. The comparison is made in 64 bits so that large
// vtUInt32 positions do not turn negative.
template <class P>
bool PositionsValid(const P *positions, std::int32_t nSel, std::int32_t nData) noexcept
{
    for (std::int32_t k = 0; k < nSel; ++k) {
        if (static_cast<std::int64_t>(positions[k]) >= nData
            || (k > 0 && positions[k] <= positions[k - 1])) {
            return false;
        }
    }
    return true;
}

// Needs positions that PositionsValid has accepted, and room in dst for nSel elements, or nData -
// nSel when inverted.
template <class P>
void Copy(const P *positions,
          const std::uint8_t *src,
          std::uint8_t *dst,
          std::size_t size,
          std::int32_t nSel,
          std::int32_t nData,
          bool bInvert) noexcept
{
    if (!bInvert) {
        for (std::int32_t k = 0; k < nSel; ++k) {
            std::memcpy(dst, src + static_cast<std::size_t>(positions[k]) * size, size);
            dst += size;
        }
        return;
    }
    // Copies the runs between the listed positions, with one extra round for the tail up to nData.
    // For nData 6 and positions {1, 2, 4} the runs are element 0, nothing between 1 and 2, element
    // 3 and element 5, which makes 6 - 3 = 3 elements.
    std::size_t from = 0;
    for (std::int32_t k = 0; k <= nSel; ++k) {
        const std::size_t to = k < nSel ? static_cast<std::size_t>(positions[k])
                                        : static_cast<std::size_t>(nData);
        if (to > from) {
            std::memcpy(dst, src + from * size, (to - from) * size);
            dst += (to - from) * size;
        }
        from = to + 1;
    }
}

bool IsSelectionType(TJXVarType type) noexcept
{
    return type == vtUInt8 || type == vtUInt16 || type == vtUInt32;
}

// Decides which bases DoWork cuts along with the data. Extract then requires such a base to hold
// at least as many elements as the block.
bool IsIndexOrSectionType(TJXVarType type) noexcept
{
    switch (type) {
    case vtIndex32:
    case vtIndex64:
    case vtIndexFloat32:
    case vtIndexFloat64:
    case vtSection32:
    case vtSection64:
    case vtSectionFloat32:
    case vtSectionFloat64:
        return true;
    default:
        return false;
    }
}

// The raw array of a selection data object with the gain and offset that lead from it to
// the selection's values: under a scaled view and under a gain/offset view of its array.
TComPtr<IArrayNew> RawSelection(IJXData *selection, double &gain, double &offset)
{
    TComPtr<IJXData> plain(selection);
    UnwrapScaling(plain, gain, offset);
    TComPtr<IArrayNew> array = plain ? plain->GetArray() : TComPtr<IArrayNew>();
    TComPtr<IArrayNewGainOffset> view;
    if (array && Supports<IArrayNewGainOffset>(array.Get(), view)) {
        // The offset is updated first because it needs the outer gain before the view's gain is
        // multiplied in. An outer 2x + 3 over a view 4r + 5 gives 8r + 13: offset 3 + 5 * 2, gain
        // 2 * 4.
        offset += view->GetOffset() * gain;
        gain *= view->GetGain();
        array = view->GetSource();
    }
    return array;
}

// The data the factory describes. The factory builds no ranged data over elements without a
// numeric value (a range declared over records); such data keeps the kind of the data it
// was cut from, which carries those elements itself.
TComPtr<IJXData> Build(IJXDataFactory &factory, IJXData *from)
{
    if (TComPtr<IJXData> built = factory.Build()) {
        return built;
    }
    const TComPtr<TJXCustomData> like = CreateDataLike(from);
    if (!like) {
        throw EJXDUnsupportedInputData();
    }
    // Array and base are set from the factory, since these are the parts that DoWork has cut.
    like->SetArray(factory.GetArray());
    like->SetBase(factory.GetBase());
    return TComPtr<IJXData>(like.Get());
}

} // namespace

void TWorkerSelectionExtractor::ExtractSelected(const void *positions,
                                                TJXVarType selectionType,
                                                const void *pSrc,
                                                void *pDst,
                                                std::int32_t nElementSize,
                                                std::int32_t nSel,
                                                std::int32_t nData,
                                                bool bInvert)
{
    // The generic lambda gives the three position widths the same check and copy. Checking the
    // whole selection first means that a bad position leaves pDst untouched.
    const auto extract = [&](const auto *typed) {
        if (!PositionsValid(typed, nSel, nData)) {
            throw EJXDUnsupportedInputData();
        }
        Copy(typed,
             static_cast<const std::uint8_t *>(pSrc),
             static_cast<std::uint8_t *>(pDst),
             static_cast<std::size_t>(nElementSize),
             nSel,
             nData,
             bInvert);
    };
    switch (selectionType) {
    case vtUInt8:
        return extract(static_cast<const std::uint8_t *>(positions));
    case vtUInt16:
        return extract(static_cast<const std::uint16_t *>(positions));
    case vtUInt32:
        return extract(static_cast<const std::uint32_t *>(positions));
    default:
        throw EJXDUnsupportedInputData();
    }
}

void TWorkerSelectionExtractor::InvalidateCache()
{
    TJXDataWorkerMISO::InvalidateCache();
    // Extracted arrays start at FLastHigh + 1, so -1 makes them start at index 0.
    FLastHigh = -1;
}

TComPtr<IJXData> TWorkerSelectionExtractor::GetEmptyResult()
{
    return CreateEmptyData();
}

TComPtr<IArrayNew> TWorkerSelectionExtractor::Extract(IArrayNew *source,
                                                      IArrayNew *selection,
                                                      std::int32_t nData,
                                                      std::int32_t nOut) const
{
    if (!source) {
        throw EJXDUnsupportedInputData();
    }
    // A gain/offset view keeps its scaling over the cut raw values.
    TComPtr<IArrayNewGainOffset> view;
    if (Supports<IArrayNewGainOffset>(source, view)) {
        // The call repeats on the view's source, so nested views are peeled off one by one and
        // each puts its own gain and offset back on the way out.
        const TComPtr<IArrayNew> raw = Extract(view->GetSource().Get(), selection, nData, nOut);
        return CreateArrayGainOffset(raw.Get(), view->GetGain(), view->GetOffset(), false);
    }
    // Every position read lies below nData, so the source must hold that many elements.
    if (source->GetLength() < nData) {
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IArrayNew> target =
        TJXArray::CreateAs(source, nOut, FLastHigh + 1, {caoMakeExplicit, caoRemoveGainOffset});
    // The data pointers come from these accessors, which are held in locals until the copy is
    // done.
    const TComPtr<IArrayNewAccessor> positions = selection->GetAccessor();
    const TComPtr<IArrayNewAccessor> from = source->GetAccessor();
    const TComPtr<IArrayNewAccessor> to = target->GetAccessor();
    ExtractSelected(positions->GetDataPointer(),
                    selection->GetElementType(),
                    from->GetDataPointer(),
                    to->GetDataPointer(),
                    source->GetElementSize(),
                    selection->GetLength(),
                    nData,
                    FInvertSelection);
    return target;
}

void TWorkerSelectionExtractor::DoWork()
{
    if (FInputCount != 2) {
        throw EJXDUnsupportedInputCount();
    }
    const TComPtr<IJXData> data = GetInput(0);
    const TComPtr<IJXData> selectionData = GetInput(1);
    if (!data || !selectionData) {
        throw EJXDUnsupportedInputData();
    }
    double dataGain = 1;
    double dataOffset = 0;
    const TComPtr<IJXData> plainData = GetDataScalingEx(data.Get(), dataGain, dataOffset);
    double gain = 1;
    double offset = 0;
    const TComPtr<IArrayNew> selection = RawSelection(selectionData.Get(), gain, offset);
    if ((plainData->GetFlags() & DataFlagContinues) == 0) {
        InvalidateCache();
    }
    // The offset is checked but not applied. For a block that starts at index 100 the selector
    // delivers offset 100, while the raw positions still count from 0.
    if (gain != 1 || offset != std::trunc(offset)) {
        throw EJXDUnsupportedInputData();
    }
    if (!selection || !IsSelectionType(selection->GetElementType())) {
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IArrayNew> dataArray = plainData->GetArray();
    const std::int32_t nData = dataArray ? dataArray->GetLength() : 0;
    const std::int32_t nSel = selection->GetLength();
    // With 10 elements and 3 positions, 3 elements come out, or 7 when inverted.
    const std::int32_t nOut = FInvertSelection ? nData - nSel : nSel;
    const PIJXData slot = GetOutput(0);
    // Counts are enough here: as many distinct positions as there are elements must cover the
    // block, and an inverted empty selection drops nothing. The test comes before the one for
    // nothing selected, so an empty block with an empty selection is passed on as it is.
    if (nOut == nData) {
        if (slot) {
            *slot = data;
        }
        return;
    }
    // Also catches an inverted selection with more positions than the block has elements, where
    // nOut is negative.
    if (nOut <= 0) {
        return;
    }
    const TComPtr<IJXDataFactory> factory = CreateDataFactory(data.Get());
    factory->SetArray(Extract(factory->GetArray().Get(), selection.Get(), nData, nOut));
    const TComPtr<IJXData> base = factory->GetBase();
    const TComPtr<IArrayNew> baseArray = base ? base->GetArray() : TComPtr<IArrayNew>();
    if (baseArray && IsIndexOrSectionType(baseArray->GetElementType())) {
        const TComPtr<IJXDataFactory> baseFactory = CreateDataFactory(base.Get());
        baseFactory->SetArray(
            Extract(baseFactory->GetArray().Get(), selection.Get(), nData, nOut));
        // The base is rebuilt through a factory of its own, so its other fields come from the old
        // base and not from the data.
        factory->SetBase(Build(*baseFactory, base.Get()));
    }
    if (slot) {
        *slot = Build(*factory, data.Get());
    }
}

} // namespace kelvara
