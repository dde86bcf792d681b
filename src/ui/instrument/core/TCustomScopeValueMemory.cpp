#include "ui/instrument/core/TCustomScopeValueMemory.h"

#include "instruments/hw/HWObjectInterfaces.h"

#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

// The memories of the running program; not owning them until FreeScopeValueMemories.
std::vector<TCustomScopeValueMemory *> *GMemories = nullptr;

std::vector<TCustomScopeValueMemory *> &Memories()
{
    if (!GMemories) {
        GMemories = new std::vector<TCustomScopeValueMemory *>;
    }
    return *GMemories;
}

} // namespace

TCustomScopeValueMemory::TCustomScopeValueMemory(IScopeHW *aScopeHW)
    : TObjectValueMemory(aScopeHW)
    , FScopeHW(aScopeHW)
{}

TScopeDataSizeMemory::~TScopeDataSizeMemory()
{
    if (GMemories) {
        std::erase(*GMemories, this);
    }
}

TScopeDataSizeMemory *FindScopeDataSizeMemory(IScopeHW *scopeHW) noexcept
{
    if (!GMemories) {
        return nullptr;
    }
    for (TCustomScopeValueMemory *memory : *GMemories) {
        auto *dataSize = dynamic_cast<TScopeDataSizeMemory *>(memory);
        if (dataSize && dataSize->ScopeHW() == scopeHW) {
            return dataSize;
        }
    }
    return nullptr;
}

TScopeDataSizeMemory &ScopeDataSizeMemoryFor(IScopeHW *scopeHW)
{
    if (TScopeDataSizeMemory *found = FindScopeDataSizeMemory(scopeHW)) {
        return *found;
    }
    auto *memory = new TScopeDataSizeMemory(scopeHW);
    Memories().push_back(memory);
    return *memory;
}

void FreeScopeValueMemories() noexcept
{
    std::vector<TCustomScopeValueMemory *> *memories = GMemories;
    GMemories = nullptr;
    if (!memories) {
        return;
    }
    for (TCustomScopeValueMemory *memory : *memories) {
        delete memory;
    }
    delete memories;
}

} // namespace kelvara
