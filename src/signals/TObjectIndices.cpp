/*
 * Turns stored object positions into live sinks and sources. While loading, Add records for each
 * stored position where its object ended up; later ObjectIndexTo asks the translation for the live
 * index, fetches the sub-object and, if needed, an entry of its container. The index table must
 * therefore be filled before positions are resolved.
 */
#include "signals/TObjectIndices.h"

#include "signals/IMIMO.h"

namespace kelvara {

std::int32_t TCustomObjectIndices::GetCurrentIndex(std::int32_t nOldObjectIndex)
{
    return nOldObjectIndex;
}

std::int32_t TCustomObjectIndices::GetCurrentSubIndex(std::int32_t /*nOldObjectIndex*/,
                                                      std::int32_t nOldSubIndex)
{
    return nOldSubIndex;
}

void TObjectIndicesLoadToLive::Add(bool bPresent)
{
    // Absent objects take up an entry but no live number: Add(true), Add(false), Add(true) store
    // 0, -1, 1, so stored position 2 becomes live position 1.
    FObjectIndices.push_back(bPresent ? FObjectPresentCount++ : -1);
}

void TObjectIndicesLoadToLive::Reset()
{
    FObjectIndices.clear();
    // Cleared together with the entries, as the next load has to number its objects from 0 again.
    FObjectPresentCount = 0;
}

std::int32_t TObjectIndicesLoadToLive::GetCurrentIndex(std::int32_t nOldObjectIndex)
{
    if (nOldObjectIndex < 0
        || nOldObjectIndex >= static_cast<std::int32_t>(FObjectIndices.size())) {
        return -1;
    }
    return FObjectIndices[static_cast<std::size_t>(nOldObjectIndex)];
}

namespace {

// The shared lookup of both routines: the sub-object itself as I, or entry nSubIndex of its
// container interface C.
template <class I, class C, TComPtr<I> (C::*Get)(std::int32_t), std::int32_t (C::*Count)()>
TComPtr<I>
ObjectIndexTo(const TObjectIndices &aIndex, IMSMO *aMSMO, INewObjectIndices *aIndices) noexcept
{
    // The function is noexcept, so an exception from the interfaces called here would end the
    // program if it got out; it becomes nil instead.
    try {
        const std::int32_t index = aIndices->GetCurrentIndex(aIndex.nObjectIndex);
        if (index < 0 || index >= aMSMO->GetSubObjectCount()) {
            return nullptr;
        }
        const TComPtr<IInterface> object = aMSMO->GetSubObject(index);
        // Tests the stored sub-index, before any translation, so -1 means the object itself
        // whatever the translation does with sub-indices.
        if (aIndex.nSubIndex == -1) {
            return Query<I>(object.Get());
        }
        const TComPtr<C> container = Query<C>(object.Get());
        if (!container) {
            return nullptr;
        }
        // The translation gets the stored object index, not the live one found above.
        const std::int32_t sub =
            aIndices->GetCurrentSubIndex(aIndex.nObjectIndex, aIndex.nSubIndex);
        if (sub < 0 || sub >= (container.Get()->*Count)()) {
            return nullptr;
        }
        return (container.Get()->*Get)(sub);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

TComPtr<ISink>
ObjectIndexToSink(const TObjectIndices &aIndex, IMSMO *aMSMO, INewObjectIndices *aIndices)
{
    return ObjectIndexTo<ISink,
                         ISinkContainer,
                         &ISinkContainer::GetSink,
                         &ISinkContainer::GetSinkCount>(aIndex, aMSMO, aIndices);
}

TComPtr<ISource>
ObjectIndexToSource(const TObjectIndices &aIndex, IMSMO *aMSMO, INewObjectIndices *aIndices)
{
    return ObjectIndexTo<ISource,
                         ISourceContainer,
                         &ISourceContainer::GetOutput,
                         &ISourceContainer::GetOutputCount>(aIndex, aMSMO, aIndices);
}

} // namespace kelvara
