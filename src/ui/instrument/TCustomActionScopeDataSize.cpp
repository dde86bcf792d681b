/*
 * Steps the record length of an instrument down or up. Both buttons share Step, which looks up the
 * memory kept for the bound instrument, lets the rule pick the next length and writes it to the
 * next settings group.
 */
#include "ui/instrument/TCustomActionScopeDataSize.h"

#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/TCustomScopeValueMemory.h"

namespace kelvara {

TCustomActionScopeDataSize::TCustomActionScopeDataSize(QObject *owner, bool up)
    : TCustomActionScopeStep(owner, up, u"DataSize")
{}

bool TCustomActionScopeDataSize::Step(IScopeHWSettings &next)
{
    // Taken by reference, as the memory lives outside the action and is found by instrument.
    TScopeDataSizeMemory &memory = ScopeDataSizeMemoryFor(FScopeHW.Get());
    const std::optional<std::int64_t> length = DataSizeStepValue(next, FUp, memory.BackupDataSize);
    if (length) {
        (void)next.Put(TSettingIndex::si15, *length);
    }
    // False tells the caller that no further length was available and nothing was written.
    return length.has_value();
}

TActionScopeDataSizeDown::TActionScopeDataSizeDown(QObject *owner)
    : TCustomActionScopeDataSize(owner, /*up=*/false)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x100290);
    ImageIndex = ImageDataSizeDown;
    // Function keys have consecutive codes, so F1 + 10 is F11 and the + 11 below is F12.
    ShortCut = ShortCutOf(vkF1 + 10, 0);
}

TActionScopeDataSizeUp::TActionScopeDataSizeUp(QObject *owner)
    : TCustomActionScopeDataSize(owner, /*up=*/true)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x100291);
    ImageIndex = ImageDataSizeUp;
    ShortCut = ShortCutOf(vkF1 + 11, 0);
}

} // namespace kelvara
