#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvara {

class TMessageTarget;

// The sound output devices: their list and capabilities, and an open device that plays
// queued PCM buffers one after the other. A finished buffer ("its last byte was taken") is
// reported as message MM_WOM_DONE posted on the main loop to the receiver given at opening,
// with the buffer's id in WParam; a buffer reset or dropped by closing is not reported.
// The program installs the desktop's sound system at start-up; without it the null device
// stands in, which knows no device and opens nothing. Main thread only.

inline constexpr std::uint32_t MM_WOM_DONE = 0x3BD;
// The system's default output device.
inline constexpr std::uint32_t SoundDefaultDevice = 0xFFFFFFFF;
// Longest device name shown.
inline constexpr std::size_t SoundDeviceNameLength = 32;

// The standard formats a device may play, one bit per rate, width and channel count.
enum : std::uint32_t {
    SoundFormat1M08 = 0x1,
    SoundFormat1S08 = 0x2,
    SoundFormat1M16 = 0x4,
    SoundFormat1S16 = 0x8,
    SoundFormat2M08 = 0x10,
    SoundFormat2S08 = 0x20,
    SoundFormat2M16 = 0x40,
    SoundFormat2S16 = 0x80,
    SoundFormat4M08 = 0x100,
    SoundFormat4S08 = 0x200,
    SoundFormat4M16 = 0x400,
    SoundFormat4S16 = 0x800,
};

struct TSoundDeviceCaps
{
    WideString Name;
    std::uint16_t Channels = 0;
    std::uint32_t Formats = 0;
};

// Linear PCM: 8-bit samples unsigned, 16-bit signed little-endian, channels interleaved.
struct TSoundFormat
{
    std::uint32_t SamplesPerSec = 0;
    std::uint16_t Channels = 0;
    std::uint16_t BitsPerSample = 0;

    std::uint16_t BlockAlign() const noexcept
    {
        return static_cast<std::uint16_t>(Channels * (BitsPerSample / 8));
    }
    friend bool operator==(const TSoundFormat &, const TSoundFormat &) = default;
};

// The first standard format (44100, 22050, 11025 Hz; 16 before 8 bits) that a device's
// format mask offers for one or two channels; false when it offers none.
bool ChooseSoundFormat(std::uint32_t formats, std::uint16_t channels, TSoundFormat &format) noexcept;
// The device name as shown: at most SoundDeviceNameLength characters.
WideString SoundDeviceName(const std::string &name);

// An open device. Destroying it closes the device: playing stops and queued buffers are
// dropped without a report.
class ISoundStream
{
public:
    virtual ~ISoundStream() = default;
    // Queues a copy of `bytes` (whole sample frames) behind the buffers queued before;
    // false when the device refuses it.
    virtual bool Queue(std::uint32_t bufferId, std::span<const std::uint8_t> bytes) = 0;
    // Stops playing and drops every queued buffer without a report.
    virtual void Reset() = 0;
};

class ISoundOutput
{
public:
    virtual ~ISoundOutput() = default;
    virtual std::uint32_t DeviceCount() = 0;
    // The capabilities of device 0 ... DeviceCount() - 1 or of SoundDefaultDevice; false for
    // a device that does not exist.
    virtual bool DeviceCaps(std::uint32_t device, TSoundDeviceCaps &caps) = 0;
    // Opens a device for a format; nil when it refuses. Finished buffers go to `receiver`,
    // which must outlive the stream.
    virtual std::unique_ptr<ISoundStream>
    Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver) = 0;
};

// Installs the devices (not owned; nullptr restores the null device) and answers the ones
// before.
ISoundOutput *SetSoundOutput(ISoundOutput *output) noexcept;
ISoundOutput &SoundOutput() noexcept;

} // namespace kelvara
