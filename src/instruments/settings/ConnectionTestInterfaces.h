#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/UIEnumerations.h"

#include <cstdint>

namespace kelvara {

// Setting indices of the connection-test settings of an instrument.
namespace contest_index {
inline constexpr TSettingIndex CanRead = TSettingIndex::si0;
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
// Every how many measurements a connection test runs; 0 switches the automatic test off.
inline constexpr TSettingIndex Interval = TSettingIndex::si2;
// Whether the test covers every channel (0 or not 0).
inline constexpr TSettingIndex AllChannels = TSettingIndex::si4;
} // namespace contest_index

// Setting indices of the connection-test settings of a channel.
namespace contest_channel_index {
inline constexpr TSettingIndex CanRead = TSettingIndex::si0;
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
// The last result as TTriState: 0 not tested, 1 not connected, 2 connected.
inline constexpr TSettingIndex Connected = TSettingIndex::si3;
} // namespace contest_channel_index

// How often an instrument tests whether its channels' leads are connected.
class IInstrumentConnectionTest : public ISettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{8DCD5F35-5ABC-4543-86DC-A1259CFF1C3F}");

    // Index 2; 0 when the read fails.
    virtual std::int32_t GetTestInterval() = 0;
    virtual void SetTestInterval(std::int32_t value) = 0;
    // Index 4 read as not 0.
    virtual bool GetTestAllChannels() = 0;
    virtual void SetTestAllChannels(bool value) = 0;

protected:
    ~IInstrumentConnectionTest() = default;
};

// The last connection-test result of a channel.
class IChannelConnectionTest : public ISettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{68F79EE5-311F-4019-865D-368AE8AD3B1F}");

    // Index 3 when it reads as tsFalse or tsTrue; tsUndefined otherwise, also when the read
    // fails.
    virtual TTriState GetConnectionState() = 0;

protected:
    ~IChannelConnectionTest() = default;
};

} // namespace kelvara
