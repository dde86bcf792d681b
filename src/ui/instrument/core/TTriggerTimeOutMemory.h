#pragma once

#include "ui/instrument/core/TObjectValueMemory.h"

#include <cstdint>

namespace kelvara {

class ITrigger;

// A value that the commands of one trigger share, freed when the trigger hides. Made by
// TriggerTimeOutMemoryFor, which keeps it in the program's list; a command never owns one
// and looks it up again on each use. Main thread.
class TCustomTriggerValueMemory : public TObjectValueMemory
{
public:
    explicit TCustomTriggerValueMemory(ITrigger *aTrigger);

    ITrigger *Trigger() const noexcept { return FTrigger; }

private:
    // Held counted by the base.
    ITrigger *FTrigger;
};

// The time-out the three time-out buttons of one trigger return to.
class TTriggerTimeOutMemory : public TCustomTriggerValueMemory
{
public:
    using TCustomTriggerValueMemory::TCustomTriggerValueMemory;
    // Leaves the program's list, when that is still there.
    ~TTriggerTimeOutMemory() override;

    // Seconds in units of 2^-32; 0: nothing remembered.
    std::int64_t BackupTimeOut = 0;
};

// The time-out memory of `trigger` (compared by identity), made and listed when there is
// none.
TTriggerTimeOutMemory &TriggerTimeOutMemoryFor(ITrigger *trigger);
// The memory of `trigger` when there is one; nil otherwise.
TTriggerTimeOutMemory *FindTriggerTimeOutMemory(ITrigger *trigger) noexcept;
// Program end: frees the listed memories and the list; a memory that ends after this does
// not look for the list.
void FreeTriggerValueMemories() noexcept;

} // namespace kelvara
