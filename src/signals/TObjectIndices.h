#pragma once

#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwnInterfacedObject.h"
#include "signals/IMSMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The translation of stored positions for data whose positions are the live ones: both
// answers are the stored values.
class TCustomObjectIndices : public TInterfaced<TInterfacedHideObject, INewObjectIndices>
{
public:
    using TInterfaced::TInterfaced;

    std::int32_t GetCurrentIndex(std::int32_t nOldObjectIndex) override;
    std::int32_t GetCurrentSubIndex(std::int32_t nOldObjectIndex,
                                    std::int32_t nOldSubIndex) override;
};

// The translation built while a container loads: one entry per sub-object chunk read, in
// file order, giving the live position of the object it made or -1 when it made none.
class TObjectIndicesLoadToLive : public TCustomObjectIndices
{
public:
    using TCustomObjectIndices::TCustomObjectIndices;

    void Add(bool bPresent);
    void Reset();
    // -1 outside the entries.
    std::int32_t GetCurrentIndex(std::int32_t nOldObjectIndex) override;

private:
    std::vector<std::int32_t> FObjectIndices;
    std::int32_t FObjectPresentCount = 0;
};

// The live sink or output a stored position names in `aMSMO`: the sub-object itself for
// sub-index -1, else the sink (output) of that sub-object's sink (source) container. Nil when
// nothing lives there.
TComPtr<ISink>
ObjectIndexToSink(const TObjectIndices &aIndex, IMSMO *aMSMO, INewObjectIndices *aIndices);
TComPtr<ISource>
ObjectIndexToSource(const TObjectIndices &aIndex, IMSMO *aMSMO, INewObjectIndices *aIndices);

} // namespace kelvara
