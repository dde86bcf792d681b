#include "ui/instrument/core/TTriggerTimeOutMemory.h"

#include "instruments/trigger/TriggerInterfaces.h"

#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

// The memories of the running program; not owning them until FreeTriggerValueMemories.
std::vector<TTriggerTimeOutMemory *> *GTimeOutMemories = nullptr;

} // namespace

TCustomTriggerValueMemory::TCustomTriggerValueMemory(ITrigger *aTrigger)
    : TObjectValueMemory(aTrigger)
    , FTrigger(aTrigger)
{}

TTriggerTimeOutMemory::~TTriggerTimeOutMemory()
{
    if (GTimeOutMemories) {
        std::erase(*GTimeOutMemories, this);
    }
}

TTriggerTimeOutMemory *FindTriggerTimeOutMemory(ITrigger *trigger) noexcept
{
    if (!GTimeOutMemories) {
        return nullptr;
    }
    const auto found = std::ranges::find_if(
        *GTimeOutMemories, [trigger](auto *memory) { return memory->Trigger() == trigger; });
    return found != GTimeOutMemories->end() ? *found : nullptr;
}

TTriggerTimeOutMemory &TriggerTimeOutMemoryFor(ITrigger *trigger)
{
    if (TTriggerTimeOutMemory *found = FindTriggerTimeOutMemory(trigger)) {
        return *found;
    }
    if (!GTimeOutMemories) {
        GTimeOutMemories = new std::vector<TTriggerTimeOutMemory *>;
    }
    auto *memory = new TTriggerTimeOutMemory(trigger);
    GTimeOutMemories->push_back(memory);
    return *memory;
}

void FreeTriggerValueMemories() noexcept
{
    std::vector<TTriggerTimeOutMemory *> *memories = GTimeOutMemories;
    GTimeOutMemories = nullptr;
    if (!memories) {
        return;
    }
    for (TTriggerTimeOutMemory *memory : *memories) {
        delete memory;
    }
    delete memories;
}

} // namespace kelvara
