/*
 * Feeds a sound device from source blocks through a ring of three buffers and two cursors. A
 * new-data change reaches SourcesChanged, which lets FillBuffer prepare the slot after
 * FLastWriteBufNum and queues it if it also follows FLastPlayedBufNum. When the device finishes a
 * buffer, the message window calls BufferDone, which frees memory and queues the next waiting
 * slot. A change of device or sources closes the stream and opens it anew while sources remain;
 * each close raises FGeneration, so late reports are ignored.
 */
#include "display/meters/output/TSinkWavSnd.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "display/meters/output/TSinkMessageTarget.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TMarkScope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

constexpr TFourChars ChunkDevice = TFourChars::FromText("SSND");
constexpr std::uint32_t SoundPretendedChanges = 0x9FFFFFFF;
constexpr std::uint32_t DataTypeUInt8 = 0x4000;
constexpr std::uint32_t DataTypeInt16 = 0x800;

// Round half away from zero into a count that fits the conversion routines; NaN gives 0.
std::int64_t RoundCount(double value) noexcept
{
    // The negated test sends NaN down this path too, because ordered comparisons with NaN are
    // false.
    if (!(value > 0.0)) {
        return 0;
    }
    // The cap is applied while the value is still a double, since converting one beyond the
    // integer's range is undefined. Infinity becomes 2147483647, and 5512.5 becomes 5513.
    return static_cast<std::int64_t>(std::min(std::round(value), static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

struct TSpan
{
    double Start = 0.0;
    double End = 0.0;
};

// The pre-samples lie before the start value and the post-samples after it: a start of 0 with 100
// and 900 of them at 1000 Hz covers -0.1 to 0.9.
TSpan SpanOf(ISource &source)
{
    const double fs = source.GetSampleFrequency();
    const double start = source.GetStartVal();
    return {start - static_cast<double>(source.GetPreSamples()) / fs,
            start + static_cast<double>(source.GetPostSamples()) / fs};
}

} // namespace

TSinkWavSnd::TSinkWavSnd(IInterface *controller)
    : TCustomSink(controller)
{
    // Without a message loop nothing could deliver the finished-buffer reports, so no window is
    // made and OpenWaveOut returns early.
    if (HasCurrentMessageLoop()) {
        FWindowHandle = std::make_unique<TSinkMessageTarget>(
            CurrentMessageLoop(), *this, MM_WOM_DONE, [this](std::uint64_t wParam) {
                BufferDone(static_cast<std::uint32_t>(wParam));
            });
    }
}

// Defined here, where TSinkMessageTarget is complete: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TSinkWavSnd::~TSinkWavSnd() = default;

TCustomSignal *TSinkWavSnd::NewInstance() const
{
    return CreateObject<TSinkWavSnd>();
}

void TSinkWavSnd::CreateSubObjects()
{
    TCustomSink::CreateSubObjects();
    EventSink().SetWaitOnAll(true);
    FImageIndex = 92;
    SetSupportedDataTypesSI(0x801FFFFF);
    SetNameID(0x100256);
    SetDescriptionID(0x1003FD);
    SetHelpContext(681);

    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "Play", 0x100255, 5500);
    items.SetEnabled("Play", false);

    ISoundOutput &output = SoundOutput();
    const std::uint32_t devices = output.DeviceCount();
    FWaveOutCount = devices + 1;
    // The two lists run in parallel. A device whose capabilities cannot be read still gets an
    // empty name, so the later names stay with their numbers.
    std::vector<std::uint32_t> values{SoundDefaultDevice};
    std::vector<WideString> names{UITexts.GetItem(0x100257)};
    for (std::uint32_t i = 0; i < devices; ++i) {
        TSoundDeviceCaps caps;
        values.push_back(i);
        names.push_back(output.DeviceCaps(i, caps) ? caps.Name : WideString());
    }
    if (auto *device = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "WaveOutID", 0x100019, 5500))) {
        device->AddAttributeUserDefinedAllowed(false);
        device->AddAttributeAllowedSet(std::span<const std::uint32_t>(values));
        device->AddAttributeValueAliases(std::span<const std::uint32_t>(values),
                                         std::span<const WideString>(names));
    }
    FWaveOutID = SoundDefaultDevice;
    UpdateMaxSourceCount();
}

void TSinkWavSnd::BeforeDestruction() noexcept
{
    FWindowHandle.reset();
    CloseWaveOut();
    TCustomSink::BeforeDestruction();
}

bool TSinkWavSnd::Compatible(ISource *aSource)
{
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime && TCustomSink::Compatible(aSource);
}

// ---- device ----

void TSinkWavSnd::UpdateMaxSourceCount()
{
    TSoundDeviceCaps caps;
    const bool known = SoundOutput().DeviceCaps(FWaveOutID, caps);
    SetMaxSourceCount(known && caps.Channels >= 2 ? 2 : 1);
}

void TSinkWavSnd::SetWaveOutID(std::uint32_t value)
{
    // FWaveOutCount includes the default entry: with two devices it is 3, so 0 and 1 pass and 2
    // becomes the default.
    if (value != SoundDefaultDevice && value >= FWaveOutCount - 1) {
        value = SoundDefaultDevice;
    }
    if (value == FWaveOutID) {
        return;
    }
    CloseWaveOut();
    FWaveOutID = value;
    UpdateMaxSourceCount();
    if (GetSourceCount() > 0) {
        OpenWaveOut();
    }
    InterfaceItems().Changed("WaveOutID");
}

void TSinkWavSnd::CloseWaveOut() noexcept
{
    if (FStream) {
        FStream->Reset();
        FStream.reset();
    }
    for (std::size_t i = 0; i < 3; ++i) {
        FWaveHeaderPrepared[i] = false;
        FWaveHeaderQueued[i] = false;
        FWaveBuffers[i].clear();
        FWaveBuffers[i].shrink_to_fit();
    }
    FWaveFormat = {};
    // Reports already posted by the closed stream carry the old number. Without this step
    // BufferDone would take them for buffers of the next stream.
    ++FGeneration;
    try {
        InterfaceItems().SetEnabled("Play", false);
    } catch (...) {
        // The item list is gone while the sink ends.
    }
}

void TSinkWavSnd::OpenWaveOut()
{
    CloseWaveOut();
    const std::int32_t sources = GetSourceCount();
    if (sources < 1 || !FWindowHandle) {
        return;
    }
    TSoundDeviceCaps caps;
    TSoundFormat format;
    // Without a suitable format the sources stay connected and nothing plays, unlike a refusal to
    // open, which disconnects them.
    if (!SoundOutput().DeviceCaps(FWaveOutID, caps)
        || !ChooseSoundFormat(caps.Formats, static_cast<std::uint16_t>(sources), format)) {
        return;
    }
    FStream = SoundOutput().Open(FWaveOutID, format, *FWindowHandle);
    if (!FStream) {
        // A refusing device loses every source; it is not asked again for the fewer
        // sources left on the way.
        const TMarkScope refused(FDeviceRefused);
        (void)DisconnectSources();
        return;
    }
    FWaveFormat = format;
    // FillBuffer converts to this type but sizes the buffer by BitsPerSample, so the two have to
    // agree.
    FWaveDataType = format.BitsPerSample == 8 ? DataTypeUInt8 : DataTypeInt16;
}

// Packs the generation above a two-bit slot number: generation 5 and slot 2 give 22, from which
// BufferDone regains 22 >> 2 = 5 and 22 & 3 = 2.
std::uint32_t TSinkWavSnd::BufferId(std::int32_t index) const noexcept
{
    return (FGeneration << 2) | static_cast<std::uint32_t>(index);
}

// ---- sources ----

void TSinkWavSnd::PretendNewData()
{
    const std::int32_t count = GetSourceCount();
    if (count > 0) {
        EventSink().PretendChanges(GetSource(count - 1).Get(), SoundPretendedChanges);
    }
}

void TSinkWavSnd::SourceConnected()
{
    CloseWaveOut();
    TCustomSink::SourceConnected();
    OpenWaveOut();
    PretendNewData();
}

void TSinkWavSnd::SourceDisconnected()
{
    CloseWaveOut();
    // Losing a source may release the last outside reference; this one keeps the sink alive while
    // its members are still used below.
    const TComPtr<IInterface> keepAlive(Self());
    TCustomSink::SourceDisconnected();
    if (GetSourceCount() > 0 && !FDeviceRefused) {
        OpenWaveOut();
        PretendNewData();
    }
}

void TSinkWavSnd::SourcesChanged(TObject *sender)
{
    TSourceEventsMultiSink &events = EventSink();
    // The event sink's own flags: a source that leaves in the middle of its change is no
    // longer among them while this sink still lists it.
    if ((events.GetORedChanges() & ChangeNewData) != 0) {
        bool filled = false;
        try {
            filled = FillBuffer();
        } catch (...) {
            // A source that cannot be read plays nothing this time.
            filled = false;
        }
        // Cleared after a failed fill as well, or the same change would be seen again on the next
        // call.
        events.ClearChanges();
        if (filled) {
            const std::int32_t next = (FLastPlayedBufNum + 1) % 3;
            // Holds when no earlier buffer is waiting. With both cursors at 0, a fill moves the
            // write cursor to 1, next is 1 too, and the buffer is queued at once. Otherwise it
            // waits until BufferDone reaches it.
            if (next == FLastWriteBufNum) {
                // While sources come or go the buffer counts as played without being queued:
                // nothing sounds, yet Play finds it ready.
                if (IsConnecting() || IsDisconnecting()) {
                    FLastPlayedBufNum = next;
                } else if (WriteBuffer(FLastWriteBufNum)) {
                    FLastPlayedBufNum = next;
                }
            }
        }
    }
    TCustomSink::SourcesChanged(sender);
}

bool TSinkWavSnd::FillBuffer()
{
    const std::int32_t sources = GetSourceCount();
    // Samples are interleaved by source count, so a stream opened for another number of channels
    // must not receive them.
    if (!FStream || sources < 1 || sources != FWaveFormat.Channels) {
        return false;
    }
    const double rate = FWaveFormat.SamplesPerSec;
    const double maxSeconds = MaxBufferSeconds;
    std::int64_t samples = 0;
    TSpan window;
    if (sources == 2) {
        const TSpan a = SpanOf(*GetSource(0));
        const TSpan b = SpanOf(*GetSource(1));
        // The overlap of both blocks: 0 to 2 s and 0.5 to 3 s give 0.5 to 2 s, which is 66150
        // samples per channel at a device rate of 44100.
        window = {std::max(a.Start, b.Start), std::min(a.End, b.End)};
        if (!(window.End > window.Start)) {
            return false;
        }
        window.End = std::min(window.End, window.Start + maxSeconds);
        samples = RoundCount((window.End - window.Start) * rate);
    } else {
        const TComPtr<ISource> source = GetSource(0);
        const double fs = source->GetSampleFrequency();
        // Keeps the duration: 1000 samples at 8000 Hz become 5513 at a device rate of 44100.
        samples = RoundCount(static_cast<double>(source->GetDataSize()) * rate / fs);
    }
    samples = std::min<std::int64_t>(samples, RoundCount(maxSeconds * rate));

    // The buffer after the one filled last, unless the device still plays it.
    const std::int32_t index = (FLastWriteBufNum + 1) % 3;
    const auto slot = static_cast<std::size_t>(index);
    // A slot still with the device makes this block get dropped; a finished one is simply reused.
    if (FWaveHeaderPrepared[slot]) {
        if (FWaveHeaderQueued[slot]) {
            return false;
        }
        FWaveHeaderPrepared[slot] = false;
    }
    if (samples <= 0) {
        return false;
    }
    const std::size_t bytesPerSample = FWaveFormat.BitsPerSample / 8;
    std::vector<std::uint8_t> &buffer = FWaveBuffers[slot];
    buffer.assign(static_cast<std::size_t>(samples) * static_cast<std::size_t>(sources) * bytesPerSample, 0);
    const auto count = static_cast<std::int32_t>(samples);

    if (sources == 1) {
        const TComPtr<ISource> source = GetSource(0);
        const double fs = source->GetSampleFrequency();
        const std::int64_t size = source->GetDataSize();
        // Takes only the input that fits the time limit, but at least one sample: at 0.01 Hz ten
        // seconds would round to none.
        const std::int64_t used = std::min(size, std::max<std::int64_t>(RoundCount(maxSeconds * fs), 1));
        if (used < 1 || source->GetDataPointer() == nullptr
            || !ResampleConvertSamples(source->GetDataPointer(), buffer.data(), source->GetDataTypeSI(),
                                       FWaveDataType, static_cast<std::int32_t>(used), count,
                                       source->GetMinVal(), source->GetMaxVal(), rmAverage)) {
            return false;
        }
    } else {
        std::vector<std::uint8_t> scratch(static_cast<std::size_t>(samples) * bytesPerSample);
        for (std::int32_t s = 0; s < 2; ++s) {
            const TComPtr<ISource> source = GetSource(s);
            const double fs = source->GetSampleFrequency();
            const std::int64_t size = source->GetDataSize();
            // Index of the sample at the window's start, counted from the block's first. With a
            // start value of 0, 100 pre-samples and 1000 Hz, a window starting at -0.05 gives 50.
            const std::int64_t first = std::clamp<std::int64_t>(
                std::llround((window.Start - source->GetStartVal()) * fs
                             + static_cast<double>(source->GetPreSamples())),
                0, size);
            // Rounding may ask for a sample past the block's end, hence the limit by what remains
            // after `first`.
            const std::int64_t length =
                std::min(RoundCount((window.End - window.Start) * fs), size - first);
            const auto *data = static_cast<const std::uint8_t *>(source->GetDataPointer());
            if (length < 1 || data == nullptr
                || !ResampleConvertSamples(data + first * DataTypeSize(source->GetDataTypeSI()), scratch.data(),
                                           source->GetDataTypeSI(), FWaveDataType,
                                           static_cast<std::int32_t>(length), count, source->GetMinVal(),
                                           source->GetMaxVal(), rmAverage)) {
                return false;
            }
            // Interleaves the channels: sample i of source s goes to place 2 * i + s. With 16-bit
            // samples, sample 3 of the second source starts at byte 14.
            for (std::size_t i = 0; i < static_cast<std::size_t>(samples); ++i) {
                std::copy_n(scratch.data() + i * bytesPerSample, bytesPerSample,
                            buffer.data() + (2 * i + static_cast<std::size_t>(s)) * bytesPerSample);
            }
        }
    }
    // The cursor moves only after a complete fill. The early returns above leave it on the
    // previous buffer, which was not touched, so Play can still repeat that one.
    FLastWriteBufNum = index;
    FWaveHeaderPrepared[slot] = true;
    InterfaceItems().SetEnabled("Play", true);
    return true;
}

bool TSinkWavSnd::WriteBuffer(std::int32_t index)
{
    const auto slot = static_cast<std::size_t>(index);
    if (!FStream || !FWaveHeaderPrepared[slot]) {
        return false;
    }
    if (!FStream->Queue(BufferId(index), FWaveBuffers[slot])) {
        return false;
    }
    // Marked only once the device has accepted the buffer; after a refusal no report would come to
    // free the slot.
    FWaveHeaderQueued[slot] = true;
    return true;
}

// Interrupts the current sound and skips any waiting buffers, since the played cursor jumps
// straight to the buffer filled last.
void TSinkWavSnd::Play()
{
    const auto slot = static_cast<std::size_t>(FLastWriteBufNum);
    if (!FStream || !FWaveHeaderPrepared[slot]) {
        return;
    }
    FStream->Reset();
    FWaveHeaderQueued = {};
    // Reports of buffers queued before the reset no longer count.
    ++FGeneration;
    if (WriteBuffer(FLastWriteBufNum)) {
        FLastPlayedBufNum = FLastWriteBufNum;
    }
}

void TSinkWavSnd::BufferDone(std::uint32_t bufferId)
{
    // The mask keeps the 30 generation bits that survive the shift in BufferId. A slot value of 3
    // names no buffer.
    if ((bufferId >> 2) != (FGeneration & 0x3FFFFFFF) || (bufferId & 3) > 2 || !FStream) {
        return;
    }
    const auto done = static_cast<std::int32_t>(bufferId & 3);
    FWaveHeaderQueued[static_cast<std::size_t>(done)] = false;
    // The buffer filled last stays for Play; the one before it goes instead.
    const std::int32_t released = done == FLastWriteBufNum ? (FLastWriteBufNum + 2) % 3 : done;
    const auto slot = static_cast<std::size_t>(released);
    if (FWaveHeaderPrepared[slot] && !FWaveHeaderQueued[slot]) {
        FWaveHeaderPrepared[slot] = false;
        FWaveBuffers[slot].clear();
        FWaveBuffers[slot].shrink_to_fit();
    }
    // The cursors differ while filled buffers wait for their turn; one of them is queued per
    // report.
    if (FLastWriteBufNum != FLastPlayedBufNum) {
        const std::int32_t next = (FLastPlayedBufNum + 1) % 3;
        if (WriteBuffer(next)) {
            FLastPlayedBufNum = next;
        }
    }
}

// ---- settings chunk ----

std::uint32_t TSinkWavSnd::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    // Going through the setter turns a number stored where more devices existed into the default,
    // and reopens the device if it changes while sources are connected.
    SetWaveOutID(helper.ReadDWORD(ChunkDevice, SoundDefaultDevice));
    return result;
}

std::uint32_t TSinkWavSnd::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    // Stored as chosen, so a default selection stays the default instead of becoming a particular
    // device number.
    helper.WriteDWORD(ChunkDevice, FWaveOutID, true);
    return result;
}

namespace {

constexpr TPublishedProperty WavSndProperties[] = {
    PublishedProperty<&TSinkWavSnd::GetWaveOutID, &TSinkWavSnd::SetWaveOutID>("WaveOutID", TypeInfoCardinal),
};
constexpr TPublishedMethod WavSndMethods[] = {PublishedMethod<&TSinkWavSnd::Play>("Play")};

} // namespace

constinit const TPublishedClass TSinkWavSnd::Published{&TCustomSink::Published, WavSndProperties,
                                                       WavSndMethods};

} // namespace kelvara
