#include "ui/instrument/TCustomActionScopeDataSize.h"

#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/ScopeStepRules.h"
#include "ui/instrument/core/TCustomScopeValueMemory.h"

namespace kelvara {

using namespace scope_step_actions;

TCustomActionScopeDataSize::TCustomActionScopeDataSize(QObject *owner, bool up)
    : TCustomActionScopeNext(owner)
    , FUp(up)
{}

void TCustomActionScopeDataSize::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    setVisible(DataSizeStepVisible(FScopeHWNext.Get()));
}

void TCustomActionScopeDataSize::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    FollowEnabled(*this, changes, DataSizeWatchMask(), [this](ISettings &next) {
        return DataSizeStepEnabled(next, FUp);
    });
}

bool TCustomActionScopeDataSize::Execute()
{
    if (!FScopeHWNext) {
        return true;
    }
    TScopeDataSizeMemory &memory = ScopeDataSizeMemoryFor(FScopeHW.Get());
    if (const auto length = DataSizeStepValue(*FScopeHWNext, FUp, memory.BackupDataSize)) {
        (void)FScopeHWNext->Put(TSettingIndex::si15, *length);
        Trace(FUp ? u"DataSizeUp" : u"DataSizeDown");
    }
    return true;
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
