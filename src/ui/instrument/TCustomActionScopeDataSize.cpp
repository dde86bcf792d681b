#include "ui/instrument/TCustomActionScopeDataSize.h"

#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/TCustomScopeValueMemory.h"

namespace kelvara {

using namespace scope_step_actions;

TCustomActionScopeDataSize::TCustomActionScopeDataSize(QObject *owner, bool up)
    : TCustomActionScopeStep(owner, up, u"DataSize")
{}

bool TCustomActionScopeDataSize::Step(IScopeHWSettings &next)
{
    TScopeDataSizeMemory &memory = ScopeDataSizeMemoryFor(FScopeHW.Get());
    const std::optional<std::int64_t> length = DataSizeStepValue(next, FUp, memory.BackupDataSize);
    if (length) {
        (void)next.Put(TSettingIndex::si15, *length);
    }
    return length.has_value();
}

TActionScopeDataSizeDown::TActionScopeDataSizeDown(QObject *owner)
    : TCustomActionScopeDataSize(owner, /*up=*/false)
{
    SetCaption(*this, 0x100290);
    ImageIndex = ImageDataSizeDown;
    ShortCut = ShortCutOf(vkF1 + 10, 0);
}

TActionScopeDataSizeUp::TActionScopeDataSizeUp(QObject *owner)
    : TCustomActionScopeDataSize(owner, /*up=*/true)
{
    SetCaption(*this, 0x100291);
    ImageIndex = ImageDataSizeUp;
    ShortCut = ShortCutOf(vkF1 + 11, 0);
}

} // namespace kelvara
