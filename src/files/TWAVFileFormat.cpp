/*
 * Saves time-domain sources as one WAVE file in a single forward pass. SaveObjectData checks the
 * objects, reads the limits from the options and has PlanWAV settle width, channels, rate and
 * frames; then it writes header, samples, pad byte and time chunk in that order. The header
 * already carries the final sizes, so the plan has to be complete before the first byte goes out.
 * The stream format uses PlanWAV too, for the first block of each file.
 */
#include "files/TWAVFileFormat.h"

#include "files/ElementTimes.h"
#include "files/MATFields.h"
#include "files/StreamData.h"
#include "files/TWriteBehindSave.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>

namespace kelvara {

TWAVPlan PlanWAV(std::span<ISource *const> sources,
                 std::int32_t maxChannels,
                 std::int32_t maxBits,
                 std::int32_t frequencySetting)
{
    TWAVPlan plan;
    std::int32_t bits = 0;
    for (ISource *source : sources) {
        // The widest source decides for all channels: 12 bits round up to (12 + 7) / 8 * 8 = 16,
        // so an 8-bit source beside it is stored with 16 bits as well.
        bits = std::max(bits, (source->GetResolution() + 7) / 8 * 8);
    }
    bits = std::min(bits, maxBits);
    plan.Format.Width = static_cast<std::uint16_t>(WAVWidthOfBits(bits));
    plan.SampleType = WAVSampleType(plan.Format.Width);
    plan.Format.Channels =
        static_cast<std::uint16_t>(std::min<std::int64_t>(maxChannels, std::ssize(sources)));
    // The first source speaks for all of them in rate, length and date-time, so the list must not
    // be empty and the timing must be equal. A negative data size counts as no frames.
    plan.Format.Rate = WAVSampleRate(frequencySetting, sources[0]->GetSampleFrequency());
    plan.Frames = std::max<std::int64_t>(sources[0]->GetDataSize(), 0);
    plan.DateTime = sources[0]->GetDateTime();
    return plan;
}

TWAVFileFormat::TWAVFileFormat()
    : TDataFileFormatWithOptions(u"WAVE audio files", u"wav", 2)
{
    FSaveOptionsFrameClass = "TWAVSaveOptionsFrame";
}

void TWAVFileFormat::ReadOptions(TMemIniFile &options, const WideString &section)
{
    FOptions.MaxChannelCount = options.ReadInteger(section, u"MaxChannelCount", 2);
    FOptions.MaxResolution = options.ReadInteger(section, u"MaxResolution", 16);
    FOptions.SampleFrequency = options.ReadInteger(section, u"SampleFrequency", -2);
}

void TWAVFileFormat::WriteOptions(TMemIniFile &options, const WideString &section) const
{
    // Each setting passes through its list of choices, so a value from elsewhere is stored as one
    // the list offers. Channel entries count from 0, hence the + 1.
    options.WriteInteger(
        section, u"MaxChannelCount", WAVChannelEntry(FOptions.MaxChannelCount) + 1);
    options.WriteInteger(
        section,
        u"MaxResolution",
        WAVResolutions[static_cast<std::size_t>(WAVResolutionEntry(FOptions.MaxResolution))]);
    options.WriteInteger(section,
                         u"SampleFrequency",
                         WAVFrequencyOfEntry(WAVFrequencyEntry(FOptions.SampleFrequency)));
}

bool TWAVFileFormat::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects)
{
    if (FWriteType != TWaveType::wtStandard) {
        return false;
    }
    // Values at times of their own are taken so that the save can say why it refuses them.
    if (AreAllSourcesOrSourceContainers(objects)
        && AnySourceHasOwnElementTimes(ExpandedSourcesOf(objects))) {
        return true;
    }
    const std::vector<TComPtr<ISource>> sources = EqualTimingSourcesOf(objects, WAVMaxChannels);
    return !sources.empty() && sources[0]->GetDomain() == TDomain::dmTime;
}

bool TWAVFileFormat::SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                                    const WideString &wsFilename,
                                    TMemIniFile *options)
{
    if (!CanSaveObjectData(objects)) {
        return false;
    }
    const std::vector<TComPtr<ISource>> held = ExpandedSourcesOf(objects);
    // CanSaveObjectData let sources with times of their own pass without testing their timing or
    // domain, so they must be turned away here, before the plan relies on the first source.
    RefuseOwnElementTimes(held, Description());
    std::int32_t channels = 2;
    std::int32_t bits = 16;
    std::int32_t rate = -2;
    if (options != nullptr) {
        const WideString section = GetOptionsSection();
        channels = options->ReadInteger(section, u"MaxChannelCount", 2);
        // A channel limit of 0 or less falls back to 2, while one of 40 is cut to 32. A bit limit
        // outside 1 to 64 becomes 16.
        channels = channels <= 0 ? 2 : std::min(channels, WAVMaxChannels);
        bits = options->ReadInteger(section, u"MaxResolution", 16);
        bits = bits < 1 || bits > 64 ? 16 : bits;
        rate = options->ReadInteger(section, u"SampleFrequency", -2);
    }
    const std::vector<ISource *> all = MATRawSources(held);
    const TWAVPlan plan = PlanWAV(all, channels, bits, rate);
    const std::uint64_t data = plan.DataBytes();
    // Three frames of one 8-bit channel are 3 data bytes and need 1 pad byte; the time chunk adds
    // its size only when there is a date-time. The frame count has its own bound because it is
    // narrowed to 32 bits below.
    const std::uint64_t extra = (data & 1) + (plan.DateTime != 0 ? WAVTimeChunkSize : 0);
    if (!WAVSizesFit(data, extra) || plan.Frames > INT32_MAX) {
        throw EStreamError("The data is too large for a WAVE file.");
    }
    // Converting the samples (reading four times the bytes written for 16-bit PCM) and
    // writing the file overlap.
    TWriteBehindSave file(wsFilename);
    const auto header = WAVHeader(plan.Format, data, extra);
    file.WriteBuffer(header.data(), std::ssize(header));
    const std::span<ISource *const> channelSources(all.data(), plan.Format.Channels);
    if (!WriteStreamData(file, channelSources, 0, static_cast<std::int32_t>(plan.Frames),
                         plan.SampleType, /*clamp=*/true)) {
        return false;
    }
    if ((data & 1) != 0) {
        const std::uint8_t pad = 0;
        file.WriteBuffer(&pad, 1);
    }
    if (plan.DateTime != 0) {
        const auto time = WAVTimeChunk(plan.DateTime);
        file.WriteBuffer(time.data(), std::ssize(time));
    }
    // Reached only when everything was handed over; a failed conversion or an exception leaves
    // without it.
    file.Finish();
    return true;
}

} // namespace kelvara
