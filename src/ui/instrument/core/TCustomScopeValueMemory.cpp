#include "ui/instrument/core/TCustomScopeValueMemory.h"

#include "foundation/TObjectRef.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/Exception.h"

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
    : FScopeHW(aScopeHW)
{
    if (!aScopeHW) {
        return;
    }
    try {
        FScopeHWRef = new TObjectRef(aScopeHW, /*keepAlive=*/false);
    } catch (const Exception &) {
        // An object without hide notification never hides: the memory stays to the end.
        return;
    }
    FScopeHWRef->OnObjectHiding = TNotifyEvent(this, &TCustomScopeValueMemory::ScopeHWHiding);
}

TCustomScopeValueMemory::~TCustomScopeValueMemory()
{
    if (FScopeHWRef) {
        FScopeHWRef->OnObjectHiding = {};
        FScopeHWRef->Free();
    }
}

void TCustomScopeValueMemory::ScopeHWHiding(TObject *)
{
    delete this;
}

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
