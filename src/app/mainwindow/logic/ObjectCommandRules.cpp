/*
 * Holds small rules behind commands on instruments and sinks: reading a demonstration command's
 * Tag, collecting the file-name options for automatic saving and testing whether an instrument's
 * channels are in use. None of them keeps state between calls.
 */
#include "app/mainwindow/logic/ObjectCommandRules.h"

#include "common/AppIni.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/ISource.h"

namespace kelvara {

bool DemoDeviceOfTag(std::int32_t tag, TDemoDeviceRequest &request)
{
    // Tag 0x103 gives kind 1 and model 3, the generator of type 3; bits above 15 are not looked
    // at.
    const std::int32_t kind = (tag >> 8) & 0xFF;
    const std::int32_t model = tag & 0xFF;
    TScopeType scopeType = TScopeType::stNone;
    if (kind == 0) {
        if (model <= 0 || model >= ScopeTypeCount) {
            return false;
        }
        scopeType = static_cast<TScopeType>(model);
    } else if (kind == 1) {
        if (model <= 0 || model >= GeneratorTypeCount) {
            return false;
        }
        scopeType = ScopeTypeOf(static_cast<TGeneratorType>(model));
    } else {
        return false;
    }
    const std::u16string_view name = ScopeTypeShortName(scopeType);
    if (name.empty()) {
        return false;
    }
    // The request is written only after every check has passed, so a false result leaves it as it
    // was.
    request.Generator = kind == 1;
    request.ShortName = WideString(name);
    return true;
}

TFileNameOptions ReadAutoDiskFileNameOptions(TMemIniFile &ini)
{
    TFileNameOptions options;
    if (ini.ReadBool(u"AutoDisk", u"Number", true)) {
        options.Include(TFileNameOption::fnoNumber);
    }
    if (ini.ReadBool(u"AutoDisk", u"TimeStamp", false)) {
        options.Include(TFileNameOption::fnoDateTime);
    }
    return options;
}

TFileNameOptions ReadAutoDiskFileNameOptions()
{
    // `use` has to stay in scope while the options are read through its Ini().
    TAppIniUse use;
    return ReadAutoDiskFileNameOptions(use.Ini());
}

bool ChannelsFeedNothing(IInstrument &instrument)
{
    for (std::int32_t i = 0; i < instrument.GetChannelCount(); ++i) {
        const TComPtr<ISource> channel = Query<ISource>(instrument.GetChannel(i).Get());
        // A channel that does not offer ISource is passed over, and an instrument without channels
        // counts as feeding nothing.
        if (channel && channel->GetSinkCount() > 0) {
            return false;
        }
    }
    return true;
}

} // namespace kelvara
