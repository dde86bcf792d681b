/*
 * Keeps the program's list of time-out memories, through which they are found, made and freed by
 * their trigger.
 */
#include "ui/instrument/core/TTriggerTimeOutMemory.h"

#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/instrument/core/TValueMemoryList.h"

namespace kelvara {

namespace {

TValueMemoryList<TTriggerTimeOutMemory, &TTriggerTimeOutMemory::Trigger> GTimeOutMemories;

} // namespace

TCustomTriggerValueMemory::TCustomTriggerValueMemory(ITrigger *aTrigger)
    : TObjectValueMemory(aTrigger)
    , FTrigger(aTrigger)
{}

TTriggerTimeOutMemory::~TTriggerTimeOutMemory()
{
    // Runs however the memory ends, also when its trigger hides, so the list never hands out a
    // destroyed memory.
    GTimeOutMemories.Remove(this);
}

TTriggerTimeOutMemory *FindTriggerTimeOutMemory(ITrigger *trigger) noexcept
{
    return GTimeOutMemories.Find(trigger);
}

TTriggerTimeOutMemory &TriggerTimeOutMemoryFor(ITrigger *trigger)
{
    return GTimeOutMemories.For(trigger);
}

void FreeTriggerValueMemories() noexcept
{
    GTimeOutMemories.Free();
}

} // namespace kelvara
