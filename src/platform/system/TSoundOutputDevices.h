#pragma once

#include "platform/system/ISoundOutput.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class TMessageLoop;

// Sound devices without a sound card: what they play goes nowhere (null device) or into a
// WAV file. Both list the devices they were given; SoundDefaultDevice is the first of them.
// Main thread only.

// What both share: the list of the devices they were given.
class TListedSoundOutput : public ISoundOutput
{
public:
    explicit TListedSoundOutput(std::vector<TSoundDeviceCaps> devices);

    std::uint32_t DeviceCount() override;
    bool DeviceCaps(std::uint32_t device, TSoundDeviceCaps &caps) override;

private:
    std::vector<TSoundDeviceCaps> FDevices;
};

// Plays nothing and keeps the queued buffers until FinishNext reports the oldest one done,
// so a caller decides when the device has taken a buffer. Remembers every buffer queued.
class TNullSoundOutput : public TListedSoundOutput
{
public:
    struct TQueued
    {
        std::uint32_t Id = 0;
        std::vector<std::uint8_t> Bytes;
    };

    explicit TNullSoundOutput(std::vector<TSoundDeviceCaps> devices = {});
    ~TNullSoundOutput() override;

    std::unique_ptr<ISoundStream>
    Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver) override;

    // Let opening fail.
    bool RefuseOpen = false;

    // The device and format of the open stream; SoundDefaultDevice and an empty format while
    // none is open.
    bool IsOpen() const noexcept { return FOpen != nullptr; }
    std::uint32_t OpenDevice() const noexcept { return FOpenDevice; }
    const TSoundFormat &OpenFormat() const noexcept { return FOpenFormat; }
    std::int32_t OpenCount() const noexcept { return FOpenCount; }
    // Buffers queued and not yet done, oldest first.
    std::size_t PendingCount() const noexcept;
    // Every buffer ever queued, in order.
    const std::vector<TQueued> &Played() const noexcept { return FPlayed; }
    std::int32_t ResetCount() const noexcept { return FResetCount; }
    // Posts the done message of the oldest pending buffer; false when none is pending.
    bool FinishNext();

private:
    class TStream;
    friend class TStream;

    TStream *FOpen = nullptr;
    std::uint32_t FOpenDevice = SoundDefaultDevice;
    TSoundFormat FOpenFormat;
    std::int32_t FOpenCount = 0;
    std::int32_t FResetCount = 0;
    std::vector<TQueued> FPlayed;
};

// Writes every queued buffer at once into a WAV file (the format of the open stream; a new
// opening starts the file anew) and reports it done through the loop.
class TWavFileSoundOutput : public TListedSoundOutput
{
public:
    TWavFileSoundOutput(std::string fileName, std::vector<TSoundDeviceCaps> devices);
    ~TWavFileSoundOutput() override;

    std::unique_ptr<ISoundStream>
    Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver) override;

private:
    class TStream;

    std::string FFileName;
};

} // namespace kelvara
