/*
 * Runs one filter call from input check to trimmed selections. Filter classifies the base, finds
 * the raw array and lets CheckInput judge its type, then opens accessors and passes the pointers
 * to FilterElements. The kernel reports accepted positions through AddSelection, which writes into
 * the selection memory and counts per output. After the accessors are gone, FilterDone runs and
 * each selection is cut to its count. The fields carry this state between the steps, so calls on
 * one object must not overlap.
 */
#include "protocols/elements/TCustomElementFilterSimple.h"

#include "data/arrays/IJXData.h"
#include "data/objects/JXDataQueries.h"

namespace kelvara {
namespace {

TCustomElementFilterSimple::TBaseType BaseTypeOf(TJXVarType type) noexcept
{
    using F = TCustomElementFilterSimple;
    switch (type) {
    case vtIndex32:
        return F::btIndex32;
    case vtIndex64:
        return F::btIndex64;
    case vtSection32:
        return F::btSection32;
    case vtSection64:
        return F::btSection64;
    case vtSectionFloat32:
        return F::btSectionFloat32;
    case vtSectionFloat64:
        return F::btSectionFloat64;
    default:
        return F::btUnknown;
    }
}

template <class T>
void WritePositions(void *pData, std::int32_t nCount) noexcept
{
    auto *positions = static_cast<T *>(pData);
    for (std::int32_t i = 0; i < nCount; ++i) {
        // Positions count from 0 whatever the array's low bound. T must be wide enough: in 8 bits
        // position 255 still fits, but 256 would be stored as 0.
        positions[i] = static_cast<T>(i);
    }
}

} // namespace

bool TCustomElementFilterSimple::Filter(IJXData *aInput, std::span<const PIJXArray> aSelections)
{
    FOutputCount = static_cast<std::int32_t>(aSelections.size());
    bool result = FOutputCount != 0;
    const TComPtr<IJXData> base = aInput->GetBase();
    TComPtr<IArrayNew> baseArray;
    if (base) {
        baseArray = base->GetArray();
        if (!baseArray) {
            result = false;
        } else {
            FBaseType = BaseTypeOf(baseArray->GetElementType());
        }
    } else {
        FBaseType = btLinear;
    }
    // A base of an unsupported type arrives here with result still true, so the caller gets empty
    // selections and success; the other cases return false.
    if (!result || FBaseType == btUnknown) {
        SelectNone(aSelections);
        return result;
    }

    const TComPtr<IJXData> unscaled = GetUnscaledData(aInput);
    const TComPtr<IArrayNew> raw = unscaled ? unscaled->GetArray() : TComPtr<IArrayNew>();
    FElementType = raw ? raw->GetElementType() : vtUndefined;
    FRecordInfo = raw ? raw->GetRecordInfo() : TComPtr<IRecordInfo>();
    CheckInput();
    // This comes after CheckInput, so an unsupported element type raises even when the output
    // count is wrong as well.
    if (FOutputCount < GetOutputCountMin() || FOutputCount > GetOutputCountMax()) {
        FRecordInfo = nullptr;
        return false;
    }
    // The first selection's type steers every write in AddSelection, so all selections of one call
    // must share it. The early return above guarantees that there is a first one.
    FSelectionType = (*aSelections[0])->GetElementType();
    FSelections.assign(aSelections.size(), nullptr);
    FSelectionLengths.assign(aSelections.size(), 0);
    FSelectionCapacities.assign(aSelections.size(), 0);

    {
        // The accessors release every data pointer when they go, also when the kernel
        // raises.
        std::vector<TComPtr<IArrayNewAccessor>> accessors;
        // Room for the raw array, the base and each selection, so adding accessors never
        // reallocates.
        accessors.reserve(aSelections.size() + 2);
        const void *pData = nullptr;
        const std::int32_t nCount = raw ? raw->GetLength() : 0;
        // Without raw elements pData stays null and the kernel is skipped, but FilterDone still
        // runs and the selections are cut to length 0.
        if (nCount > 0) {
            accessors.push_back(raw->GetAccessor());
            pData = accessors.back()->GetDataPointer();
        }
        const void *pBase = nullptr;
        if (baseArray && baseArray->GetLength() > 0) {
            accessors.push_back(baseArray->GetAccessor());
            const auto *first = static_cast<const std::uint8_t *>(accessors.back()->GetDataPointer());
            // Distance in elements from the base's start to the block's start. With raw low 100
            // and base low 96 it is 4, so with 8-byte base elements pBase lies 32 bytes in.
            const std::int64_t shift = raw ? raw->GetLow() - baseArray->GetLow() : 0;
            // A base that starts later is used from its start; one that does not reach the
            // block's first element gives no base element.
            if (shift <= 0) {
                pBase = first;
            } else if (shift < baseArray->GetLength()) {
                pBase = first + shift * baseArray->GetElementSize();
            }
        }
        for (std::size_t i = 0; i < aSelections.size(); ++i) {
            if ((*aSelections[i])->GetLength() > 0) {
                accessors.push_back((*aSelections[i])->GetAccessor());
                FSelections[i] = accessors.back()->GetDataPointer();
                FSelectionCapacities[i] = (*aSelections[i])->GetLength();
            }
        }
        try {
            if (pData) {
                FilterElements(pData, pBase, nCount);
            }
        } catch (...) {
            // The data pointers are released before FilterDone, as on the normal path. The rethrow
            // skips the slicing below, so the caller's variables keep their full-length arrays.
            accessors.clear();
            FSelections.clear();
            FRecordInfo = nullptr;
            FilterDone();
            throw;
        }
    }
    // The accessors ended with the block above, so an override of FilterDone must not call
    // AddSelection. FRecordInfo is still set here, but already null when the kernel raised.
    FilterDone();
    FSelections.clear();
    FRecordInfo = nullptr;
    for (std::size_t i = 0; i < aSelections.size(); ++i) {
        TComPtr<IArrayNew> &selection = *aSelections[i];
        // Replaces the array in the caller's variable: three added positions in an array of eight
        // slots leave a slice of length 3.
        selection = selection->Slice(selection->GetLow(), FSelectionLengths[i]);
    }
    return true;
}

void TCustomElementFilterSimple::AddSelection(std::int32_t nPosition, std::int32_t nOutput) noexcept
{
    void *pData = FSelections[nOutput];
    // A reference, so the increments below advance the output's stored count, which Filter later
    // uses as the slice length.
    std::int32_t &length = FSelectionLengths[nOutput];
    // An empty selection has capacity 0 and a null pointer; this test returns before that pointer
    // is used.
    if (length >= FSelectionCapacities[nOutput]) {
        return;
    }
    switch (FSelectionType) {
    case vtUInt8:
        static_cast<std::uint8_t *>(pData)[length++] = static_cast<std::uint8_t>(nPosition);
        break;
    case vtUInt16:
        static_cast<std::uint16_t *>(pData)[length++] = static_cast<std::uint16_t>(nPosition);
        break;
    case vtUInt32:
        static_cast<std::uint32_t *>(pData)[length++] = static_cast<std::uint32_t>(nPosition);
        break;
    default:
        break;
    }
}

// Unlike AddSelection, this goes by each selection's own element type and needs none of the state
// of a Filter call.
void TCustomElementFilterSimple::SelectAll(std::span<const PIJXArray> aSelections)
{
    for (const PIJXArray selection : aSelections) {
        const std::int32_t nCount = (*selection)->GetLength();
        const TJXVarType type = (*selection)->GetElementType();
        if (nCount == 0 || (type != vtUInt8 && type != vtUInt16 && type != vtUInt32)) {
            continue;
        }
        const TComPtr<IArrayNewAccessor> accessor = (*selection)->GetAccessor();
        void *pData = accessor->GetDataPointer();
        if (type == vtUInt8) {
            WritePositions<std::uint8_t>(pData, nCount);
        } else if (type == vtUInt16) {
            WritePositions<std::uint16_t>(pData, nCount);
        } else {
            WritePositions<std::uint32_t>(pData, nCount);
        }
    }
}

void TCustomElementFilterSimple::SelectNone(std::span<const PIJXArray> aSelections)
{
    for (const PIJXArray selection : aSelections) {
        *selection = (*selection)->Slice((*selection)->GetLow(), 0);
    }
}

} // namespace kelvara
