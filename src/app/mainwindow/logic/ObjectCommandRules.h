#pragma once

#include "files/FileNameOptions.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class IInstrument;
class TMemIniFile;

// A demonstration device the user asked for.
struct TDemoDeviceRequest
{
    bool Generator = false;
    // The instrument model's short name ("CS31"); a generator is named by the instrument
    // it is built into.
    WideString ShortName;
};

// The request of a demonstration command's Tag: bits 8-15 equal to 0 ask for the
// oscilloscope of model Tag and 0xFF, equal to 1 for the generator of generator model Tag
// and 0xFF. False for any other Tag and for a model without a short name.
bool DemoDeviceOfTag(std::int32_t tag, TDemoDeviceRequest &request);

// The file-name options of a new automatic-saving sink: [AutoDisk] "Number" (default on) and
// "TimeStamp" (default off).
TFileNameOptions ReadAutoDiskFileNameOptions(TMemIniFile &ini);
TFileNameOptions ReadAutoDiskFileNameOptions();

// No channel of the instrument feeds a sink.
bool ChannelsFeedNothing(IInstrument &instrument);

} // namespace kelvara
