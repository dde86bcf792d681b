#pragma once

#include "platform/system/ISoundOutput.h"
#include "signals/TCustomSink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TSinkMessageTarget;

// Plays one source (mono) or two (stereo: the first left, the second right) through a sound
// output device. Each new block becomes one sound buffer: resampled to the device's rate
// (averaging), converted to unsigned 8-bit or signed 16-bit PCM over the source's range and
// queued; a ring of three buffers lets one play while the next is prepared. With two
// sources only the time span both blocks cover is played. The buffer filled last is kept so
// that Play can repeat it.
//
// A buffer holds at most ten seconds of sound: a longer block plays its first ten seconds.
// The device is open while sources are connected and it offers one of the standard formats
// for the channel count; it is reopened whenever the device or the source count changes. A
// device that refuses to open is asked once and loses every source.
// Finished buffers come back as posted messages, so everything runs on the main thread.
class TSinkWavSnd : public TCustomSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{BB1E13BD-C284-48EE-BF01-D8C5FCE03529}")

    // Longest sound one buffer holds.
    static constexpr double MaxBufferSeconds = 10.0;

    explicit TSinkWavSnd(IInterface *controller = nullptr);
    ~TSinkWavSnd() override;

    bool Compatible(ISource *aSource) override;

    // SoundDefaultDevice, or a device number; numbers beyond the last device select the
    // default.
    std::uint32_t GetWaveOutID() const noexcept { return FWaveOutID; }
    void SetWaveOutID(std::uint32_t value);
    // Published command: plays the buffer filled last once more.
    void Play();

    // The format of the open device; empty while none is open.
    bool IsDeviceOpen() const noexcept { return FStream != nullptr; }
    const TSoundFormat &WaveFormat() const noexcept { return FWaveFormat; }
    std::uint32_t WaveDataType() const noexcept { return FWaveDataType; }

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    void SourceConnected() override;
    void SourceDisconnected() override;
    void SourcesChanged(TObject *sender) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    void OpenWaveOut();
    void CloseWaveOut() noexcept;
    void UpdateMaxSourceCount();
    void PretendNewData();
    // Fills buffer FLastWriteBufNum from the sources; false when nothing is to be played.
    bool FillBuffer();
    bool WriteBuffer(std::int32_t index);
    void BufferDone(std::uint32_t bufferId);
    std::uint32_t BufferId(std::int32_t index) const noexcept;

    std::unique_ptr<TSinkMessageTarget> FWindowHandle;
    std::uint32_t FWaveOutCount = 1;
    std::uint32_t FWaveOutID = SoundDefaultDevice;
    std::unique_ptr<ISoundStream> FStream;
    TSoundFormat FWaveFormat;
    std::uint32_t FWaveDataType = 0;
    std::array<std::vector<std::uint8_t>, 3> FWaveBuffers;
    // Prepared: the buffer holds sound to play; queued: the device has not finished it.
    std::array<bool, 3> FWaveHeaderPrepared{};
    std::array<bool, 3> FWaveHeaderQueued{};
    std::int32_t FLastWriteBufNum = 0;
    std::int32_t FLastPlayedBufNum = 0;
    // Told apart from the reports of an earlier opening of the device.
    std::uint32_t FGeneration = 0;
    // The device refused to open and the sources are being disconnected.
    bool FDeviceRefused = false;
};

} // namespace kelvara
