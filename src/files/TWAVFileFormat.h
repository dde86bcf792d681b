#pragma once

#include "files/TDataFileFormatWithOptions.h"
#include "files/WAVLayout.h"

#include <span>

namespace kelvara {

class ISource;
class TStream;

enum class TWaveType : std::uint8_t { wtStandard, wtCustom };

// The sources of a WAVE file and how they are written.
struct TWAVPlan
{
    TWAVFormat Format;
    std::uint32_t SampleType = 0;
    std::int64_t Frames = 0;
    double DateTime = 0;
    std::uint64_t DataBytes() const noexcept
    {
        return static_cast<std::uint64_t>(Frames) * Format.BlockAlign();
    }
};

// The plan for `sources` (1 to 32 of them) with a channel limit, a bit limit and a rate
// setting; the channels are the first sources up to the limit.
TWAVPlan PlanWAV(std::span<ISource *const> sources,
                 std::int32_t maxChannels,
                 std::int32_t maxBits,
                 std::int32_t frequencySetting);

// The "WAVE audio files" format (*.wav, file type 2): 1 to 32 time-domain sources of equal
// timing as PCM of 8 (unsigned), 16, 32 or 64 bits, with a "TIME" chunk after the samples
// when the first source has a date-time. A file whose sizes would pass 4 GiB - 1 is refused
// with an EStreamError before anything is written. Options "MaxChannelCount",
// "MaxResolution" and "SampleFrequency". Main thread.
class TWAVFileFormat : public TDataFileFormatWithOptions<TWAVOptions>
{
public:
    TWAVFileFormat();

    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) override;
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        TMemIniFile *options) override;

private:
    void ReadOptions(TMemIniFile &options, const WideString &section) override;
    void WriteOptions(TMemIniFile &options, const WideString &section) const override;
    TWaveType FWriteType = TWaveType::wtStandard;
};

} // namespace kelvara
