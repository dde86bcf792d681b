/*
 * Provides two channel actions: one cuts a source off from its sinks, the other creates a meter,
 * connects it to the channel and adds it to the active signals. Both set their visibility when an
 * object is bound and renew their enabled state on settings notifications. The presses work on
 * FScopeHW, the object itself, while the enabling rules read FScopeHWNext.
 */
#include "ui/instrument/TActionScopeDisconnectAll.h"

#include "common/TextTable.h"
#include "display/meters/MeterClassIDs.h"
#include "platform/rtl/CategoryLog.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <exception>

namespace kelvara {

bool ChannelSourceActionVisible(IScopeHW *value)
{
    // Both interfaces are required of a bound object: a source that is no channel hides the
    // action.
    return !value || (Supports<IChannel>(value) && Supports<ISource>(value));
}

TActionScopeDisconnectAll::TActionScopeDisconnectAll(QObject *owner)
    : TCustomActionScopeNext(owner)
{
    setText(ToQString(UITexts.GetItem(0x100025)));
    ImageIndex = ImageDisconnectAll;
}

void TActionScopeDisconnectAll::SetScopeHW(IScopeHW *value)
{
    TCustomActionScopeNext::SetScopeHW(value);
    setVisible(ChannelSourceActionVisible(value));
}

void TActionScopeDisconnectAll::NextSettingsChanged(IInterface *, TSettingMask)
{
    // With no settings bound, the enabled state stays as last set.
    if (FScopeHWNext) {
        SetEnabled(ChannelSwitchedOn(*FScopeHWNext));
    }
}

bool TActionScopeDisconnectAll::Execute()
{
    if (const TComPtr<ISource> source = Query<ISource>(FScopeHW)) {
        source->DisconnectSinks();
        Trace(u"DisconnectAll");
    }
    return true;
}

TActionScopeCreateMeter::TActionScopeCreateMeter(QObject *owner)
    : TCustomActionScopeNext(owner)
{
    setText(ToQString(UITexts.GetItem(0x1001B3)));
    ImageIndex = ImageCreateMeter;
    UpdateEnabled();
}

void TActionScopeCreateMeter::SetScopeHW(IScopeHW *value)
{
    TCustomActionScopeNext::SetScopeHW(value);
    setVisible(ChannelSourceActionVisible(value));
    // Binding renews the state as well, so it need not wait for a settings notification.
    UpdateEnabled();
}

void TActionScopeCreateMeter::NextSettingsChanged(IInterface *, TSettingMask)
{
    UpdateEnabled();
}

void TActionScopeCreateMeter::UpdateEnabled()
{
    const bool meterAvailable = GetAvailableSignals().Find(CLSID_TSinkMeter) != nullptr;
    // With no settings bound the registry alone decides; otherwise both conditions must hold. A
    // meter class registered later counts from the next call of this method.
    SetEnabled(meterAvailable && (!FScopeHWNext || CreateMeterEnabled(*FScopeHWNext)));
}

bool TActionScopeCreateMeter::Execute()
{
    const TComPtr<ISource> source = Query<ISource>(FScopeHW);
    if (!source) {
        return true;
    }
    const TComPtr<ISignal> meter = GetAvailableSignals().CreateSignal(CLSID_TSinkMeter);
    const TComPtr<ISink> sink = Query<ISink>(meter);
    // A meter that is no sink is dropped before anything is connected or added.
    if (!sink) {
        return true;
    }
    // If ConnectSource throws, Add is skipped and the meter never joins the setup; the exception
    // is logged and goes no further.
    try {
        // A refused connection is not reported: the meter joins the setup all the same.
        (void)sink->ConnectSource(source.Get());
        GetActiveSignals().Add(meter.Get());
        Trace(u"CreateMeter");
    } catch (const std::exception &e) {
        // The meter goes with its last reference.
        LogLine("devices", std::string("create meter: ") + e.what());
    }
    return true;
}

} // namespace kelvara
