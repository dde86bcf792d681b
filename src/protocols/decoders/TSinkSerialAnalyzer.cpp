/*
 * Decodes up to eight serial lines from sampled voltages, each with its own settings, and logs
 * their bytes merged by time. SourcesChanged runs Decode for each source with new data:
 * DetectMidLevel finds the threshold, DetectBitRate the samples per bit, and Capture queues frames
 * in the line's Data, which FlushFrames empties into the log. A line's State steers this: 0
 * without a usable rate, 1 with a rate but no good frame yet, 2 synchronised. FLines runs parallel
 * to the source list. Settings from a file wait in FIFFSerialAnalyzerSettings for their sources
 * until a posted message ends the load.
 */
#include "protocols/decoders/TSinkSerialAnalyzer.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TextFormat.h"
#include "platform/vector/SkipAheadSearch.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelvara {
namespace {

constexpr TFourChars ChunkContainer = TFourChars::FromText("RIFF");
constexpr TFourChars ChunkInput = TFourChars::FromText("INP ");
constexpr TFourChars ChunkConfig = TFourChars::FromText("SERC");

constexpr std::uint32_t SerialTextName = 0x100237;
constexpr std::uint32_t SerialTextDescription = 0x1003FC;
constexpr std::uint32_t TextDetectedRate = 0x10023E;
constexpr std::uint32_t TextRateTooHigh = 0x1001FD;
constexpr std::uint32_t TextSynchronised = 0x1001FE;
constexpr std::array<std::uint32_t, 3> TextFrameErrors{0x1001FA, 0x1001FB, 0x1001FC};
constexpr std::int32_t SerialHelpContext = 680;
constexpr std::int32_t SerialImageIndex = 76;
constexpr std::int32_t SerialMaxSources = 8;
// A bit must span more samples than this to be sampled.
constexpr double MinSamplesPerBit = 1.9;
// More crossings than this make an estimate.
constexpr std::uint32_t EstimateEdges = 25;
constexpr std::int64_t MaxEdgePosition = std::numeric_limits<std::int32_t>::max();
constexpr double Infinity = std::numeric_limits<double>::infinity();

TSerialAnalyzerWindowFactory &SerialWindowFactory()
{
    static TSerialAnalyzerWindowFactory factory;
    return factory;
}

// The character of a received code as one log character: control codes as their control
// pictures (so that no code breaks or corrupts a line), the rest as Latin-1.
char16_t ShownCharacter(std::uint8_t code) noexcept
{
    if (code < 32) {
        // A line feed, code 10, becomes U+240A.
        return static_cast<char16_t>(0x2400 + code);
    }
    // Code 127 has its picture at U+2421, outside the run that the sum above reaches.
    if (code == 127) {
        return u'\u2421';
    }
    return static_cast<char16_t>(code);
}

// Gives the rate in whole bits per second: 1000000 samples per second at 8.68 samples per bit are
// shown as 115207.
WideString RateText(double f, double samplesPerBit)
{
    const double rate = std::round(f / samplesPerBit);
    // Converting a double outside the 64-bit range to an integer is undefined, so the limits stay
    // a little below 2^63. A NaN fails both comparisons and is written by FloatToStr.
    if (rate >= -9.0e18 && rate <= 9.0e18) {
        return IntToStr(static_cast<std::int64_t>(rate));
    }
    return FloatToStr(rate);
}

WideString HexByte(std::uint8_t value)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    WideString text;
    text += Digits[value >> 4];
    text += Digits[value & 15];
    return text;
}

bool IsInputContainer(PChunkItem chunk) noexcept
{
    return chunk->sID == ChunkContainer && chunk->sTypeID == ChunkInput;
}

// Whether a configuration read from the first `size` bytes holds each of their values as
// stored: a rate, word, parity, stop bits, signal type, level or automatic level that the
// reader replaced by its default was not. The frame length is derived, not taken.
bool TakesStoredSettings(const TSerialAnalyzerSettings1 &config,
                         const TSerialAnalyzerSettingsBytes &stored,
                         std::size_t size) noexcept
{
    constexpr std::size_t LengthByte = 7;
    // The settings are turned back into bytes and compared with the record, so a value that was
    // replaced shows up as a differing byte.
    const TSerialAnalyzerSettingsBytes taken = SettingsToBytes(config);
    // A short record is compared over its own length; the defaults behind it were not stored and
    // cannot differ.
    for (std::size_t i = 0; i < std::min(size, stored.size()); ++i) {
        if (i != LengthByte && taken[i] != stored[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// Receives the posted end of a load; destroying it (with its sink) drops the message.
class TSinkSerialAnalyzer::THiddenWindow final : public TMessageTarget
{
public:
    THiddenWindow(TMessageLoop &loop, TSinkSerialAnalyzer &owner)
        : TMessageTarget(loop)
        , FOwner(owner)
    {}
    void HandleMessage(TMessage &message) override
    {
        if (message.Msg == MessageLoadDone) {
            // The reference keeps the sink, and with it this window, alive until EndLoad has
            // returned.
            const TComPtr<IInterface> keepAlive(FOwner.Self());
            FOwner.EndLoad();
        }
    }

private:
    TSinkSerialAnalyzer &FOwner;
};

void SetSerialAnalyzerWindowFactory(TSerialAnalyzerWindowFactory factory)
{
    SerialWindowFactory() = std::move(factory);
}

TSinkSerialAnalyzer::TSinkSerialAnalyzer(IInterface *controller)
    : TCustomAnalyzerSink(controller)
    , FPanel(*this)
{}

TSinkSerialAnalyzer::~TSinkSerialAnalyzer()
{
    // Drops a message still in the queue before the members that EndLoad uses are destroyed.
    FWindowHandle.reset();
}

TCustomSignal *TSinkSerialAnalyzer::NewInstance() const
{
    return CreateObject<TSinkSerialAnalyzer>();
}

void TSinkSerialAnalyzer::CreateSubObjects()
{
    TCustomAnalyzerSink::CreateSubObjects();
    SetUpAnalyzer(SerialTextName,
                  SerialTextDescription,
                  SerialHelpContext,
                  SerialImageIndex,
                  SerialMaxSources);
    FDefaultConfig = TSerialAnalyzerSettings1{};
    // The panel's state is filled from the selected configuration, so the defaults have to be in
    // place first.
    FPanel.ShowConfig();
    if (const TSerialAnalyzerWindowFactory &factory = SerialWindowFactory()) {
        std::unique_ptr<TSerialAnalyzerView> view = factory(*this);
        // A factory may return no view.
        if (view) {
            view->PanelChanged();
        }
        SetView(std::move(view));
    }
}

void TSinkSerialAnalyzer::BeforeDestruction() noexcept
{
    // The window goes before the base class begins its teardown, so no posted end of a load can
    // reach a sink that is being destroyed.
    FWindowHandle.reset();
    TCustomAnalyzerSink::BeforeDestruction();
}

const TSerialAnalyzerLine *TSinkSerialAnalyzer::Line(std::int32_t index) const noexcept
{
    if (index < 0 || index >= LineCount()) {
        return nullptr;
    }
    return &FLines[static_cast<std::size_t>(index)];
}

TSerialAnalyzerSettings1 *TSinkSerialAnalyzer::EntryConfig(std::int32_t entry) noexcept
{
    // Entry 0 is the defaults and entry k is line k - 1, so entry 3 edits FLines[2]. The pointer
    // is good only until a line is added or removed.
    if (entry == 0) {
        return &FDefaultConfig;
    }
    if (entry < 1 || entry > LineCount()) {
        return nullptr;
    }
    return &FLines[static_cast<std::size_t>(entry - 1)].Config;
}

// Puts a line back to the state before bit-rate detection, with its time at 0. The settings stay,
// and so do frames already queued in Data. SourcesChanged calls it ahead of Decode for a block
// that does not continue the last one.
void TSinkSerialAnalyzer::ResetLine(std::int32_t index)
{
    if (index < 0 || index >= LineCount()) {
        return;
    }
    TSerialAnalyzerLine &line = FLines[static_cast<std::size_t>(index)];
    line.State = 0;
    // The crossings collected so far are counted from the old start; without a TPLL the next
    // detection begins from nothing.
    line.Init.PLL.reset();
    line.TotalTime = 0;
    line.Capture.Frame.Clear();
    // A frame begun before the reset cannot go on: its sampling points belong to a time axis
    // that is gone.
    line.Capture.BitsDone = -1;
    // Reversed infinities mean that no extremes are known: the first finite sample range replaces
    // both.
    line.Capture.MinInput = Infinity;
    line.Capture.MaxInput = -Infinity;
}

void TSinkSerialAnalyzer::DecodeLineAgain(std::int32_t index)
{
    // Lines and sources can differ in number for a moment: a line is added after its source has
    // connected and removed while its source is still disconnecting.
    if (index < 0 || index >= LineCount() || index >= GetSourceCount()) {
        return;
    }
    if (const TComPtr<ISource> source = GetSource(index)) {
        DecodeSourceAgain(source.Get());
    }
}

WideString TSinkSerialAnalyzer::LineName(std::int32_t index) const
{
    // The source accessors are called on a non-const object; nothing is changed through it.
    auto *self = const_cast<TSinkSerialAnalyzer *>(this);
    if (index < 0 || index >= self->GetSourceCount()) {
        return {};
    }
    return SourceDisplayName(self->GetSource(index).Get());
}

void TSinkSerialAnalyzer::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    // A line is added only when the new source has none yet, which keeps line i with source i.
    if (count > 0 && LineCount() < count) {
        const std::size_t k = static_cast<std::size_t>(count);
        TSerialAnalyzerLine line;
        // Settings from a file go by position: the third source takes element 2 of the list.
        // Sources beyond the list start with the defaults entry.
        line.Config = FIFFSerialAnalyzerSettings.size() >= k ? FIFFSerialAnalyzerSettings[k - 1]
                                                             : FDefaultConfig;
        SanitizeSettings(line.Config);
        line.Capture.MinInput = Infinity;
        line.Capture.MaxInput = -Infinity;
        // The line has to be in FLines before the panel hears of the source and before decoding
        // starts, as both reach it by index.
        FLines.push_back(std::move(line));
        const TComPtr<ISource> source = GetSource(count - 1);
        FPanel.SourceAdded(SourceDisplayName(source.Get()));
        DecodeSourceAgain(source.Get());
    }
    // Tells EndLoad that the sources of the load have begun to arrive.
    FConnectedSinceLoad = true;
    if (FEndLoadAfterConnecting && FWindowHandle) {
        FEndLoadAfterConnecting = false;
        // The end is posted, not called, so sources that connect before the loop runs again still
        // find their settings in the list.
        FWindowHandle->MessageLoop().PostMessage(*FWindowHandle, MessageLoadDone);
    }
    TCustomAnalyzerSink::SourceConnected();
}

void TSinkSerialAnalyzer::SourceDisconnecting(std::int32_t nIndex)
{
    if (nIndex >= 0 && nIndex < LineCount()) {
        // The panel leaves the entry while its line still exists; only then is the line erased.
        // ShowConfig follows because the lines behind it have moved down by one.
        FPanel.SourceRemoving(nIndex);
        FLines.erase(FLines.begin() + nIndex);
        FPanel.ShowConfig();
    }
    TCustomAnalyzerSink::SourceDisconnecting(nIndex);
}

void TSinkSerialAnalyzer::SourcesChanged(TObject *sender)
{
    TSourceEventsMultiSink &events = EventSink();
    const std::uint32_t all = events.GetORedChanges();
    Changed(all & ChangeName);
    FLog.BeginUpdate();
    try {
        // The smaller count keeps both the source index and the line index valid.
        const std::int32_t count = std::min(GetSourceCount(), LineCount());
        for (std::int32_t i = 0; i < count; ++i) {
            // The flags are read per source, so a line without new data is not decoded a second
            // time. They are cleared after the loop, since clearing earlier would lose those of
            // the later sources.
            const std::uint32_t changes = events.SourceChanges(i);
            if ((changes & ChangeName) != 0) {
                FPanel.SourceRenamed(i, LineName(i));
            }
            if ((changes & ChangeNewData) != 0) {
                const bool continues = (changes & ChangeStreamContinues) != 0;
                // A block that does not continue the last one has a new time axis, and the rate is
                // detected again.
                if (!continues) {
                    ResetLine(i);
                }
                Decode(i, continues);
            }
        }
        events.ClearChanges();
        // Frames are written after all sources are decoded, because only then can they be put in
        // order across the lines.
        FlushFrames();
    } catch (...) {
        // The failing pass must leave neither pending flags nor an open log update behind.
        events.ClearChanges();
        FLog.EndUpdate();
        throw;
    }
    FLog.EndUpdate();
    PassDone();
    TCustomAnalyzerSink::SourcesChanged(sender);
}

void TSinkSerialAnalyzer::Decode(std::int32_t index, bool bContinues)
{
    const TComPtr<ISource> source = GetSource(index);
    if (!source || (source->GetDataTypeSI() & dtFloat64) == 0) {
        return;
    }
    const auto *p = static_cast<const double *>(source->GetDataPointer());
    const std::int64_t size = source->GetDataSize();
    const double f = source->GetSampleFrequency();
    // Without samples or a time axis nothing can be decoded.
    if (p == nullptr || size <= 0 || !(f > 0) || !std::isfinite(f)) {
        return;
    }
    const auto n = static_cast<std::size_t>(size);
    TSerialAnalyzerLine &line = FLines[static_cast<std::size_t>(index)];
    // The threshold comes first, since both the rate detection and the sampling compare against
    // it.
    if (line.Config.AutoMidLevel) {
        DetectMidLevel(line, p, n, bContinues);
    }
    if (line.State == 0) {
        DetectBitRate(index, p, n, f);
    }
    // The state is tested again after the detection, so the block that completes a detection is
    // also captured, from its first sample.
    if (line.State == 1 || line.State == 2) {
        Capture(index, p, n, f);
    }
    // Added after Capture, which needs the time at the beginning of the block. Blocks used up by
    // the detection count as well.
    line.TotalTime += static_cast<double>(n) / f;
}

void TSinkSerialAnalyzer::DetectMidLevel(TSerialAnalyzerLine &line,
                                         const double *p,
                                         std::size_t n,
                                         bool bContinues)
{
    double lo = Infinity;
    double hi = -Infinity;
    for (std::size_t i = 0; i < n; ++i) {
        // With the sample as second argument, std::min and std::max keep the old value when the
        // sample is NaN, so such samples are skipped.
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
    // A block without a number leaves the mid level as it was.
    if (!(lo <= hi)) {
        return;
    }
    TSerialAnalyzerCapture &capture = line.Capture;
    if (bContinues) {
        // The top follows a higher peak and also a slight fall of up to 0.5 percent: after 5.0 a
        // peak of 4.98 is above 4.975 and is taken, while a peak of 3.0 in a quiet block leaves
        // the 5.0 in place.
        if (hi > 0.995 * capture.MaxInput) {
            capture.MaxInput = hi;
        }
        if (lo < 0.995 * capture.MinInput) {
            capture.MinInput = lo;
        }
        const double mid = (capture.MaxInput + capture.MinInput) / 2;
        // Infinite samples can make the middle infinite or NaN; the threshold then stays as it
        // was.
        if (std::isfinite(mid)) {
            line.Config.MidLevel = mid;
        }
    } else {
        const double mid = (hi + lo) / 2;
        if (std::isfinite(mid)) {
            line.Config.MidLevel = mid;
        }
    }
}

void TSinkSerialAnalyzer::DetectBitRate(std::int32_t index,
                                        const double *p,
                                        std::size_t n,
                                        double f)
{
    TSerialAnalyzerLine &line = FLines[static_cast<std::size_t>(index)];
    const double mid = line.Config.MidLevel;
    // A bit rate of -1 stands for automatic detection; any other is used as given.
    if (line.Config.BitRate != -1) {
        // At 1000000 samples per second 115200 bits per second give 8.68 samples per bit. At
        // 200000 they give 1.74, too few: State stays 0, and the next block makes the check and
        // the log entry again.
        line.SamplesPerBit = f / line.Config.BitRate;
        if (line.SamplesPerBit > MinSamplesPerBit) {
            line.State = 1;
        } else {
            FLog.Add(LineName(index) + u" " + UITexts.GetItem(TextRateTooHigh));
        }
        return;
    }
    TSerialAnalyzerInit &init = line.Init;
    // Crossing positions are 32-bit numbers: a detection that would pass them starts anew.
    if (init.PLL && init.Count + static_cast<std::int64_t>(n) > MaxEdgePosition) {
        init.PLL.reset();
    }
    // Begins a detection that may run over several blocks; Init holds what has to last between
    // them.
    if (!init.PLL) {
        init.PLL = std::make_unique<TPLL>();
        init.Offset = 0;
        init.Count = 0;
        // True while the line is below the threshold, so the next crossing to look for is the one
        // upwards.
        init.CurrentLevel = mid > p[0];
        // Larger than any crossing position, so the first measured interval replaces it.
        init.SamplesPerBit = 4294967295;
        init.Started = false;
    }
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t left = n - pos;
        const std::size_t found = init.CurrentLevel ? FindFirstAbove(p + pos, left, mid)
                                                    : FindFirstBelow(p + pos, left, mid);
        if (found >= left) {
            break;
        }
        pos += found;
        // Positions count from the start of the detection: sample 25 of a block that follows 1000
        // samples is 1025.
        const std::int64_t at = init.Count + static_cast<std::int64_t>(pos);
        if (at > MaxEdgePosition) {
            break;
        }
        // The first interval starts at the first crossing: counted from the start of the
        // detection it could be a fraction of a bit on a line that is already busy.
        if (init.Started) {
            // Keeps the shortest distance between two crossings, which is passed on as the lower
            // bound for the estimate.
            init.SamplesPerBit = std::min(init.SamplesPerBit, at - init.Offset);
        }
        init.PLL->addEdge(static_cast<std::int32_t>(at), !init.CurrentLevel);
        init.CurrentLevel = !init.CurrentLevel;
        init.Offset = at;
        init.Started = true;
        ++pos;
    }
    init.Count += static_cast<std::int64_t>(n);
    // Too few crossings yet: the TPLL is kept and the next block adds to it.
    if (init.PLL->getEdgeCount() <= EstimateEdges) {
        return;
    }
    const auto lowest = static_cast<std::int32_t>(std::min(init.SamplesPerBit, MaxEdgePosition));
    // Whatever the method's name suggests, its result is used as samples per bit.
    line.SamplesPerBit = init.PLL->getFrequency(lowest);
    init.PLL.reset();
    // No estimate, or one too short to sample: the next block starts a new detection.
    if (line.SamplesPerBit > MinSamplesPerBit && std::isfinite(line.SamplesPerBit)) {
        line.State = 1;
        FLog.Add(LineName(index) + u" "
                 + WideFormat(UITexts.GetItem(TextDetectedRate),
                              {Variant(RateText(f, line.SamplesPerBit))}));
    }
}

// Finds start bits and samples the frame that follows each. BitsDone is -1 while a start is
// sought, else the number of bits sampled, so a frame can begin in one block and end in another.
// In State 1 a frame has to pass CheckFrame before anything is queued; in State 2 every complete
// frame is queued, also one with errors.
void TSinkSerialAnalyzer::Capture(std::int32_t index, const double *p, std::size_t n, double f)
{
    TSerialAnalyzerLine &line = FLines[static_cast<std::size_t>(index)];
    TSerialAnalyzerCapture &capture = line.Capture;
    const TSerialAnalyzerSettings1 &config = line.Config;
    const double mid = config.MidLevel;
    // With the normal signal type the idle line is below the threshold, a start bit rises above
    // it, and a 1 is a sample below it. The other type is the mirror image.
    const bool normal = config.SignalType == stNormal;
    const double spb = line.SamplesPerBit;
    const double blockSize = static_cast<double>(n);
    std::size_t pos = 0;
    while (pos < n) {
        if (capture.BitsDone < 0) {
            const std::size_t left = n - pos;
            const std::size_t found =
                normal ? FindFirstAbove(p + pos, left, mid) : FindFirstBelow(p + pos, left, mid);
            if (found >= left) {
                break;
            }
            const std::size_t s = pos + found;
            capture.StartSample = static_cast<std::int64_t>(s);
            capture.BitsDone = 0;
            // The first sample is taken half a bit after the edge, in the middle of the start bit.
            // With 8.68 samples per bit and an edge at 100 the positions are 104.34, 113.02,
            // 121.70; keeping the fraction stops rounding errors from adding up.
            capture.Position = static_cast<double>(s) + spb / 2;
            capture.Frame.Clear();
        }
        // Takes Length + 1 bits, the start bit included, as far as this block reaches.
        while (capture.BitsDone <= config.Length && capture.Position < blockSize) {
            const double v = p[static_cast<std::size_t>(capture.Position)];
            capture.Frame.AddBit(normal ? v < mid : v > mid);
            capture.Position += spb;
            ++capture.BitsDone;
        }
        if (capture.BitsDone <= config.Length) {
            // The frame goes on in the next block, so both positions are moved to its numbering. A
            // start at sample 95 of a 100-sample block becomes -5, and TotalTime grown by those
            // 100 samples still gives the right time.
            capture.Position -= blockSize;
            capture.StartSample -= static_cast<std::int64_t>(n);
            break;
        }
        if (line.State == 1) {
            if (CheckFrame(config, capture.Frame) == sfcOK) {
                line.State = 2;
                FLog.Add(LineName(index) + u" " + UITexts.GetItem(TextSynchronised) + u" @ "
                         + RateText(f, spb) + u" " + ConfigText(config));
            } else {
                // The edge was probably a data bit of a byte already under way. The search goes
                // back to that edge, or to the start of the block if it lay earlier, waits for the
                // idle level and tries the next edge as a start bit.
                capture.BitsDone = -1;
                const auto from =
                    static_cast<std::size_t>(std::max<std::int64_t>(capture.StartSample, 0));
                if (from >= n) {
                    break;
                }
                const std::size_t left = n - from;
                const std::size_t idle = normal ? FindFirstBelow(p + from, left, mid)
                                                : FindFirstAbove(p + from, left, mid);
                pos = from + idle;
                continue;
            }
        }
        // The frame's time is that of its start edge, in seconds since the line was last reset.
        capture.Frame.FTime = line.TotalTime + static_cast<double>(capture.StartSample) / f;
        line.Data.push_back(capture.Frame);
        capture.Frame.Clear();
        capture.BitsDone = -1;
        // The search for the next start bit begins at the last sampling point, not a whole bit
        // later, so a start edge that comes slightly early is still found. Each frame is timed
        // from its own edge, which keeps a small rate error from growing over many bytes.
        pos = static_cast<std::size_t>(capture.Position - spb);
    }
}

// Looks at the same lines that FlushFrames merges. Counting a line beyond them would keep its loop
// running with no frame to take.
bool TSinkSerialAnalyzer::HasPendingFrames() const noexcept
{
    auto *self = const_cast<TSinkSerialAnalyzer *>(this);
    const auto count = static_cast<std::size_t>(std::min(self->GetSourceCount(), LineCount()));
    return std::any_of(FLines.begin(),
                       FLines.begin() + static_cast<std::ptrdiff_t>(count),
                       [](const TSerialAnalyzerLine &line) { return !line.Data.empty(); });
}

void TSinkSerialAnalyzer::FlushFrames()
{
    const std::int32_t count = std::min(GetSourceCount(), LineCount());
    std::vector<WideString> names;
    for (std::int32_t i = 0; i < count; ++i) {
        names.push_back(LineName(i));
    }
    const WideString prefix = UITexts.GetItem(HexPrefixTextID);
    while (HasPendingFrames()) {
        std::int32_t next = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            const TSerialAnalyzerLine &line = FLines[static_cast<std::size_t>(i)];
            if (!line.Data.empty()
                && (next < 0
                    || line.Data.front().FTime
                           < FLines[static_cast<std::size_t>(next)].Data.front().FTime)) {
                next = i;
            }
        }
        TSerialAnalyzerLine &line = FLines[static_cast<std::size_t>(next)];
        const TSerialAnalyzerFrame &frame = line.Data.front();
        const std::uint8_t d = frame.GetData(line.Config.DataBits);
        const TSerialFrameCheck check = CheckFrame(line.Config, frame);
        WideString text = names[static_cast<std::size_t>(next)] + u" " + prefix + HexByte(d) + u" ";
        text += ShownCharacter(d);
        if (check != sfcOK) {
            text += u" ";
            // The table holds the errors only, so the check result less one is the index; its
            // order has to follow the error values of TSerialFrameCheck.
            text += UITexts.GetItem(TextFrameErrors[static_cast<std::size_t>(check) - 1]);
        }
        FLog.Add(std::move(text));
        // Ends the life of `frame`, so it comes after the text is built.
        line.Data.pop_front();
    }
}

std::uint32_t
TSinkSerialAnalyzer::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomAnalyzerSink::SaveData(aIFF, aChunk, dwOptions);
    SaveWindowPlace(aIFF, aChunk);
    // Containers of an earlier save go first.
    for (PChunkItem child = aChunk->pDeeper; child != nullptr;) {
        // Read before the removal, after which the child can no longer be asked for its neighbour.
        PChunkItem next = child->pLower;
        if (IsInputContainer(child)) {
            aIFF->RemoveChunk(child);
        }
        child = next;
    }
    const TSerialAnalyzerSettingsBytes defaults = SettingsToBytes(TSerialAnalyzerSettings1{});
    auto writeContainer = [&](const TSerialAnalyzerSettings1 &config) {
        PChunkItem container = aIFF->AddStdChunkIn(aChunk, ChunkContainer, ChunkInput);
        const TSerialAnalyzerSettingsBytes bytes = SettingsToBytes(config);
        // Settings equal to the defaults leave the container empty. The container itself is still
        // written, because LoadData assigns settings to sources by counting containers.
        if (bytes != defaults) {
            (void)TIFFHelper(aIFF, container).Write(ChunkConfig, bytes.data(), bytes.size(), true);
        }
    };
    // The defaults entry has to be the first container, followed by the lines in source order.
    writeContainer(FDefaultConfig);
    for (const TSerialAnalyzerLine &line : FLines) {
        writeContainer(line.Config);
    }
    return result;
}

std::uint32_t
TSinkSerialAnalyzer::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomAnalyzerSink::LoadData(aIFF, aChunk, dwOptions);
    // Posting the end of the load needs a message loop. Without one the settings stay in the list
    // until the next load.
    if (!FWindowHandle && HasCurrentMessageLoop()) {
        FWindowHandle = std::make_unique<THiddenWindow>(CurrentMessageLoop(), *this);
    }
    LoadWindowPlace(aIFF, aChunk);
    FDefaultConfig = TSerialAnalyzerSettings1{};
    FIFFSerialAnalyzerSettings.clear();
    // Both flags describe this load alone; left over from an earlier one, they would make EndLoad
    // drop the settings too early or post a second end.
    FConnectedSinceLoad = false;
    FEndLoadAfterConnecting = false;
    bool first = true;
    for (PChunkItem child = aChunk != nullptr ? aChunk->pDeeper : nullptr; child != nullptr;
         child = child->pLower) {
        if (!IsInputContainer(child)) {
            continue;
        }
        TIFFHelper fields(aIFF, child);
        // A configuration without its bit rate is short; a longer one keeps the defaults of
        // what it does not reach.
        TSerialAnalyzerSettingsBytes bytes{};
        const std::uint32_t size =
            fields.ReadRecord(ChunkConfig, bytes.data(), SerialAnalyzerSettingsSize, 4);
        const bool read = size > 0;
        // A value the configuration cannot take keeps its default, and the load names the
        // record as damaged.
        if (first) {
            // The defaults entry also takes a short record, whereas a source's settings below are
            // taken only at full size.
            if (read) {
                SettingsFromBytes(FDefaultConfig, bytes.data(), size);
                (void)NoteUnlessTaken(aIFF, TakesStoredSettings(FDefaultConfig, bytes, size));
            }
            first = false;
        } else {
            TSerialAnalyzerSettings1 config;
            if (read && size == SerialAnalyzerSettingsSize) {
                SettingsFromBytes(config, bytes.data(), size);
                (void)NoteUnlessTaken(aIFF, TakesStoredSettings(config, bytes, size));
            }
            // Added even when nothing was read, so that the settings behind it keep their
            // positions.
            FIFFSerialAnalyzerSettings.push_back(config);
        }
    }
    if (FWindowHandle) {
        // The message is handled once the loop runs again, normally after the loader has connected
        // the sources.
        FWindowHandle->MessageLoop().PostMessage(*FWindowHandle, MessageLoadDone);
    }
    return result;
}

void TSinkSerialAnalyzer::EndLoad()
{
    // A box that the load showed after this analyser (a disk writer asking about its files)
    // runs the loop before the loader connects the sources: the configurations wait for
    // them, and the load ends once they are connected.
    if (!FConnectedSinceLoad && !FIFFSerialAnalyzerSettings.empty()) {
        FEndLoadAfterConnecting = true;
        return;
    }
    // Sources connected from now on are the user's own and start with the defaults entry, not with
    // settings left from the file.
    FIFFSerialAnalyzerSettings.clear();
    FPanel.ShowConfig();
}

constinit const TPublishedClass TSinkSerialAnalyzer::Published{&TCustomSink::Published, {}, {}};

} // namespace kelvara
