#pragma once

#include "data/objects/JXNestedData.h"

namespace kelvara {

// Walks the leaves of one data object (the innermost elements of nested data; data that is
// not nested is one leaf) forwards or backwards. Before the first step it stands before the
// first leaf; after Wind, after the last. A step that leaves the last (or, backwards, the
// first) leaf gives False and keeps Current; every further step gives False until Rewind or
// Wind.
class IJXDataIterator : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{902A6FD1-C2CC-4F23-BB13-D8070626CE5D}");

    virtual bool GetBeforeFirst() = 0;
    virtual bool GetAfterLast() = 0;
    // The current leaf with the scaling of every scaled view enclosing it; nil before the
    // first step, after Wind and for nil data.
    virtual TComPtr<IJXData> GetCurrent() = 0;
    // The position of the current leaf, one entry per nesting level from the root down,
    // each counted from the level's first element; empty for data that is not nested and
    // when no leaf is entered.
    virtual TInt64DynArray GetCurrentIndices() = 0;
    // The data to walk; rewinds.
    virtual void SetData(IJXData *value) = 0;
    virtual TComPtr<IJXData> GetData() = 0;
    virtual void Rewind() = 0;
    virtual void Wind() = 0;
    // One leaf forward; True when a leaf was reached.
    virtual bool Next() = 0;
    // One leaf backward; True when a leaf was reached.
    virtual bool Prior() = 0;

protected:
    ~IJXDataIterator() = default;
};

} // namespace kelvara
