#pragma once

#include "ui/instrument/core/TObjectValueMemory.h"

#include <cstdint>

namespace kelvara {

class IScopeHW;

// A value that the actions of one instrument or channel share (for example the record
// length to return to), freed when the object hides. Made by the lookup functions below,
// which keep it in the program's memory list; an action never owns one and looks it up again
// on each use. Main thread.
class TCustomScopeValueMemory : public TObjectValueMemory
{
public:
    explicit TCustomScopeValueMemory(IScopeHW *aScopeHW);

    IScopeHW *ScopeHW() const noexcept { return FScopeHW; }

private:
    // Held counted by the base.
    IScopeHW *FScopeHW;
};

// The record length the record-length step actions of one object return to.
class TScopeDataSizeMemory : public TCustomScopeValueMemory
{
public:
    using TCustomScopeValueMemory::TCustomScopeValueMemory;
    // Leaves the program's memory list.
    ~TScopeDataSizeMemory() override;

    // 0: nothing remembered.
    std::int64_t BackupDataSize = 0;
};

// The record-length memory of `scopeHW` (compared by identity), made and listed when there
// is none; all callers with nil share one memory of their own.
TScopeDataSizeMemory &ScopeDataSizeMemoryFor(IScopeHW *scopeHW);
// The memory of `scopeHW` when there is one; nil otherwise.
TScopeDataSizeMemory *FindScopeDataSizeMemory(IScopeHW *scopeHW) noexcept;
// Program end: the list takes ownership of its memories and frees them; a memory that
// ends after this does not look for the list.
void FreeScopeValueMemories() noexcept;

} // namespace kelvara
