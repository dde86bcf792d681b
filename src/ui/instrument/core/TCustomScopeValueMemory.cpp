/*
 * Keeps one program-wide list of record-length memories, keyed by their ScopeHW. Lookups go
 * through the list, and a memory's destructor takes it off again, so no pointer stays behind when
 * a memory frees itself as its object hides.
 */
#include "ui/instrument/core/TCustomScopeValueMemory.h"

#include "instruments/hw/HWObjectInterfaces.h"
#include "ui/instrument/core/TValueMemoryList.h"

namespace kelvara {

namespace {

TValueMemoryList<TScopeDataSizeMemory, &TScopeDataSizeMemory::ScopeHW> GDataSizeMemories;

} // namespace

TCustomScopeValueMemory::TCustomScopeValueMemory(IScopeHW *aScopeHW)
    : TObjectValueMemory(aScopeHW)
    , FScopeHW(aScopeHW)
{}

TScopeDataSizeMemory::~TScopeDataSizeMemory()
{
    GDataSizeMemories.Remove(this);
}

TScopeDataSizeMemory *FindScopeDataSizeMemory(IScopeHW *scopeHW) noexcept
{
    return GDataSizeMemories.Find(scopeHW);
}

TScopeDataSizeMemory &ScopeDataSizeMemoryFor(IScopeHW *scopeHW)
{
    return GDataSizeMemories.For(scopeHW);
}

void FreeScopeValueMemories() noexcept
{
    GDataSizeMemories.Free();
}

} // namespace kelvara
