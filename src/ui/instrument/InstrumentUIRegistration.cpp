#include "ui/instrument/InstrumentUIRegistration.h"

#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/TActionScopeAutoSetup.h"
#include "ui/instrument/TActionScopeDisconnectAll.h"
#include "ui/instrument/TActionScopeMeasureMode.h"
#include "ui/instrument/TCustomActionScopeStart.h"
#include "ui/instrument/core/TCustomScopeValueMemory.h"

namespace kelvara {

void RegisterInstrumentUI()
{
    TScopeActionClassList &scope = ScopeActionClasses();
    scope.push_back(ScopeActionClassOf<TActionScopeStart>("TActionScopeStart"));
    scope.push_back(ScopeActionClassOf<TActionScopeOneShot>("TActionScopeOneShot"));
    scope.push_back(ScopeActionClassOf<TActionScopeAutoSetup>("TActionScopeAutoSetup"));
    scope.push_back(ScopeActionClassOf<TActionScopeMeasureMode>("TActionScopeMeasureMode"));

    TScopeActionClassList &channel = ChannelActionClasses();
    channel.push_back(ScopeActionClassOf<TActionScopeDisconnectAll>("TActionScopeDisconnectAll"));
    channel.push_back(ScopeActionClassOf<TActionScopeCreateMeter>("TActionScopeCreateMeter"));
}

void UnregisterInstrumentUI() noexcept
{
    FreeScopeActionClasses();
    FreeScopeValueMemories();
}

} // namespace kelvara
