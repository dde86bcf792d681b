#pragma once

#include "common/UnitRoutines.h"
#include "platform/com/TInterfacedObject.h"
#include "signals/IJXDataIterator.h"

#include <cstdint>
#include <vector>

namespace kelvara {

enum TDataNestedIteratorState : std::uint8_t { istBeforeFirst, istValid, istAfterLast };

// One nesting level entered by the iterator.
struct TDataNestedInteratorInfo
{
    // Position of the current child, counted from the array's first element.
    std::int32_t nCurrentIndex = 0;
    // The children of this level (the plain data's array under a scaled view).
    TComPtr<IArrayNew> Array_;
    // Raw access to Array_, held while the level is entered.
    TComPtr<IArrayNewAccessor> Access;
    const TComPtr<IJXData> *pData = nullptr;
    // A scaled view encloses the leaves below this level; the leaves' values are then
    // plain value * rGain + rOffset in Unit_ (the unit of the outermost view that names one).
    bool bScaled = false;
    double rGain = 1;
    double rOffset = 0;
    WideString Unit_ = WideString(UnknownUnitText);
};

using TDataNestedInteratorInfoDynArray = std::vector<TDataNestedInteratorInfo>;

// Walks the leaves of nested data depth first without copying samples: it reads the
// children through raw access to each entered level's array, held until the level is left
// or the iterator is rewound, wound, given new data or destroyed, and makes a scaled view
// only for a leaf under a scaled view. Counted; main thread only. Errors of the data
// objects pass through.
class TJXDataNestedIterator final : public TInterfacedObject<IJXDataIterator>
{
public:
    explicit TJXDataNestedIterator(IJXData *data);
    ~TJXDataNestedIterator() override;

    bool GetBeforeFirst() override { return FState == istBeforeFirst; }
    bool GetAfterLast() override { return FState == istAfterLast; }
    TComPtr<IJXData> GetCurrent() override { return FCurrent; }
    TInt64DynArray GetCurrentIndices() override;
    void SetData(IJXData *value) override;
    TComPtr<IJXData> GetData() override { return FData; }
    void Rewind() override;
    void Wind() override;
    bool Next() override { return StepNested(/*bForward=*/true); }
    bool Prior() override { return StepNested(/*bForward=*/false); }

private:
    TComPtr<IJXData> FData;
    TComPtr<IJXData> FCurrent;
    TDataNestedIteratorState FState = istBeforeFirst;
    TDataNestedInteratorInfoDynArray FNestedInfo;

    void ReleaseLevels() noexcept;
    // Enters levels from the current position down to a leaf or an empty nested array.
    void DescendNested(bool bForward);
    bool StepNested(bool bForward);
};

} // namespace kelvara
