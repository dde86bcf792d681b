/*
 * Gathers successive blocks of a time signal in a buffer of fixed size, which its output shows as
 * one piece of data. SourceConnected settles the sample type and allocates FData; SourceChanged
 * then sorts the change flags, restarts on a new stream and hands samples to NewData, which places
 * them by fill mode and full option. FData, FSamplesInBuf, FAcceptData and the output's start
 * value and pre-samples describe one state and have to move together, or samples would appear at
 * the wrong time. SaveSeriesFile writes full buffers to numbered files, and LoadData rebuilds the
 * state from a stored block.
 */
#include "processing/blocks/TIODataCollector.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/IUserPrompts.h"
#include "common/SampleRoutines.h"
#include "common/TJxFileStream.h"
#include "common/TextTable.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TFileStream.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "processing/blocks/DataCollectorSeries.h"
#include "processing/blocks/StoredSamples.h"
#include "signals/ISource.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"
#include "signals/TMarkScope.h"
#include "signals/TPositionOutput.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kelvara {

namespace {

constexpr TFourChars ChunkOptions = TFourChars::FromText("DCOO");
constexpr TFourChars ContainerGroup = TFourChars::FromText("RIFF");
constexpr TFourChars ContainerSource = TFourChars::FromText("SRC ");
constexpr std::uint32_t AcceptedTypes = 0x1FFFFF;
constexpr std::uint32_t FloatCodes = 0x1C0380;
// The least number of bytes a load may allocate for the buffer. LoadData raises the budget to
// twice the stored sample bytes when that is more: 4 MiB stored leaves it at 16 MiB, 20 MiB stored
// makes it 40 MiB.
constexpr std::int64_t LoadAllocationFloor = 16 << 20;
constexpr std::uint32_t MsgSaveFailed = 0x0400 + 1;
constexpr std::int64_t StandardSizes[] = {1000,
                                          2000,
                                          5000,
                                          10000,
                                          20000,
                                          50000,
                                          100000,
                                          200000,
                                          500000,
                                          1000000,
                                          2000000,
                                          5000000,
                                          10000000,
                                          20000000,
                                          50000000};

// Stored full-option codes by option, and back.
constexpr std::uint32_t StoredCode(TDataCollectorFullOption option) noexcept
{
    using enum TDataCollectorFullOption;
    // These numbers are what SaveData writes, so they must keep their meaning for existing files,
    // whatever order the enumeration has. A change here needs its counterpart in OptionOfCode.
    switch (option) {
    case foContinue:
        return 0;
    case foStop:
        return 1;
    case foFlush:
        return 2;
    case foSaveAndFlush:
        return 5;
    case foOverwrite:
        return 3;
    case foGrow:
        return 4;
    }
    return 0;
}

constexpr TDataCollectorFullOption OptionOfCode(std::uint32_t code) noexcept
{
    using enum TDataCollectorFullOption;
    // An unknown code turns into foContinue. LoadData detects that by converting back: 9 becomes
    // foContinue, whose code 0 differs from 9.
    switch (code) {
    case 1:
        return foStop;
    case 2:
        return foFlush;
    case 3:
        return foOverwrite;
    case 4:
        return foGrow;
    case 5:
        return foSaveAndFlush;
    default:
        return foContinue;
    }
}

bool FolderExists(const WideString &folder)
{
    // The error_code overload keeps a failed file system query from throwing; such a folder then
    // counts as missing.
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(WideToUtf8(folder), error);
}

} // namespace

// Receives the posted report of a failed series save and shows it.
class TIODataCollector::TPromptTarget final : public TMessageTarget
{
public:
    TPromptTarget(TMessageLoop &loop, TIODataCollector &owner)
        : TMessageTarget(loop)
        , FOwner(owner)
    {}
    void HandleMessage(TMessage &message) override
    {
        if (message.Msg != MsgSaveFailed) {
            return;
        }
        // Holds a reference to the block while the prompt is open, so that it cannot be destroyed
        // under this handler if others let go of it meanwhile.
        const TComPtr<IInterface> keepAlive(FOwner.Self());
        // The text is taken out before the prompt opens, so a further message that finds nothing
        // pending shows nothing.
        const WideString text = std::exchange(FOwner.FPendingPrompt, WideString());
        if (!text.empty()) {
            (void)PromptMessage(text, TPromptType::ptError, TPromptButtons::pbOK, 0);
        }
    }

private:
    TIODataCollector &FOwner;
};

constexpr TPublishedProperty DataCollectorProperties[] = {
    PublishedProperty<&TIODataCollector::GetDataSize, &TIODataCollector::SetDataSize>(
        "DataSize", TypeInfoInt64),
    PublishedProperty<&TIODataCollector::GetFillMode, &TIODataCollector::SetFillMode>(
        "FillMode", TypeInfoDataCollectorFillMode),
    PublishedProperty<&TIODataCollector::GetFullOption, &TIODataCollector::SetFullOption>(
        "FullOption", TypeInfoDataCollectorFullOption),
    PublishedProperty<&TIODataCollector::GetDataSizeMax>("DataSizeMax", TypeInfoInt64),
    PublishedProperty<&TIODataCollector::GetFullOptions>("FullOptions", TypeInfoCardinal),
    PublishedProperty<&TIODataCollector::GetSeriesIndexFile>("SeriesIndexFile", TypeInfoWideString),
};
constexpr TPublishedMethod DataCollectorMethods[] = {
    PublishedMethod<&TIODataCollector::Clear>("Clear")};
constinit const TPublishedClass TIODataCollector::Published{
    &TCustomMIMO::Published, DataCollectorProperties, DataCollectorMethods};

TIODataCollector::TIODataCollector(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x10004A, 0x1003E3, 662, 31);
    FSupportedDataTypesSI = AcceptedTypes;
    FCopyDataDistribution = true;
}

TIODataCollector::~TIODataCollector() = default;

TCustomSignal *TIODataCollector::NewInstance() const
{
    return CreateObject<TIODataCollector>();
}

void TIODataCollector::CreateSubObjects()
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TInterfaced::CreateSubObjects();
    auto &items = InterfaceItems();
    // The items are registered before the setters below run, because those report changes to
    // "DataSize", "FillMode" and "FullOption" by name.
    if (auto *size = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "DataSize", 0x10006D, 5500))) {
        size->AddAttributeIntMin(1);
        size->AddAttributeJxUnit(UITexts.GetItem(0x100271), true);
    }
    items.RegisterInterfaceItem(this, "FillMode", 0x10019A, 5500);
    items.RegisterInterfaceItem(this, "FullOption", 0x10019D, 5500);
    items.RegisterInterfaceItem(this, "Clear", 0x1000D7, 5500);
    FAcceptData = true;
    FEmpty = true;
    FFullOptions = FullOptionBit(foContinue) | FullOptionBit(foStop) | FullOptionBit(foFlush)
                   | FullOptionBit(foSaveAndFlush) | FullOptionBit(foOverwrite);
    // SetDataSize, SetFillMode and Clear use FOutput without a null check, so the output must
    // exist before they are called.
    FOutput = static_cast<TPositionOutput *>(AddOutput(0, &NewCustomOutput<TPositionOutput>, -1));
    FOutput->SetColorMode(TColorMode::cmAsSource);
    SetDataSize(10000);
    // Both setters return at once when the value is already current. Presetting a different value
    // makes them run in full, so that the offered options and the change reports match the initial
    // state.
    FFillMode = fmRightToLeft;
    SetFillMode(fmLeftToRight);
    FFullOption = foContinue;
    SetFullOption(foStop);
    Clear();
}

bool TIODataCollector::Compatible(ISource *aSource)
{
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
           && TInterfaced::Compatible(aSource);
}

std::int64_t TIODataCollector::GetDataSizeMax() const noexcept
{
    using enum TDataCollectorFullOption;
    return FFullOption == foContinue ? DataSizeMaxContinue : DataSizeMaxOther;
}

std::vector<std::int64_t> TIODataCollector::GetDataSizes() const
{
    std::vector<std::int64_t> sizes;
    for (const std::int64_t size : StandardSizes) {
        if (size <= GetDataSizeMax()) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

// Tells whether FData may be treated as FDataSize samples of the output's type. The methods that
// copy samples or hand out the buffer ask this first, since size and element type can be known
// while the buffer is not allocated, for instance after a load over its budget.
bool TIODataCollector::BufferReady() const noexcept
{
    // The output reads and writes the buffer in its own sample type: both sizes must agree.
    return FElementSize > 0 && FDataSize > 0
           && static_cast<std::int64_t>(FData.size()) == FDataSize * FElementSize
           && (FOutput == nullptr || DataTypeSize(FOutput->GetDataTypeSI()) == FElementSize);
}

std::int64_t TIODataCollector::GetOutputDataSize(TObject * /*sender*/)
{
    if (BufferReady()) {
        return FDataSize;
    }
    // While SaveData runs, the configured size is reported even without a buffer, so a block that
    // holds no samples is still saved with its size.
    return FSaving ? FDataSize : 0;
}

bool TIODataCollector::SetOutputDataSize(TObject * /*sender*/, std::int64_t nDataSize)
{
    SetDataSize(nDataSize);
    return FElementSize > 0;
}

void *TIODataCollector::GetOutputDataPointer(TObject * /*sender*/)
{
    return BufferReady() ? FData.data() : nullptr;
}

std::int64_t TIODataCollector::GetSampleCount()
{
    return FElementSize > 0 ? static_cast<std::int64_t>(FData.size()) / FElementSize : 0;
}

double TIODataCollector::SampleFrequency() const
{
    return FOutput != nullptr ? FOutput->GetSampleFrequency() : 0;
}

void TIODataCollector::FillSilence(std::int64_t from, std::int64_t count) noexcept
{
    // A span that does not fit the buffer is skipped as a whole, not shortened.
    if (FElementSize <= 0 || count <= 0) {
        return;
    }
    const auto begin = static_cast<std::size_t>(from * FElementSize);
    const auto bytes = static_cast<std::size_t>(count * FElementSize);
    if (begin + bytes > FData.size()) {
        return;
    }
    std::uint8_t *place = FData.data() + begin;
    // Silence in unsigned 16-bit samples is the middle of the range, 0x8000, stored low byte
    // first. The other types use zero bytes, which is why resizing with zeros is followed by a
    // call to this method.
    if (FOutput != nullptr && FOutput->GetDataTypeSI() == dtUInt16) {
        for (std::size_t i = 0; i + 1 < bytes; i += 2) {
            place[i] = 0x00;
            place[i + 1] = 0x80;
        }
    } else {
        std::memset(place, 0, bytes);
    }
}

// Accounts for n samples leaving the front of the buffer, so that the remaining ones keep their
// times. Pre-samples are used up first and the rest moves the start value: with 30 pre-samples, n
// = 100 and 1000 Hz, the pre-samples become 0 and the start value grows by 70 / 1000 = 0.07.
void TIODataCollector::AdvanceTimeOrigin(std::int64_t n)
{
    if (n <= 0) {
        return;
    }
    const std::int64_t pre = FOutput->GetPreSamples();
    if (pre >= n) {
        FOutput->SetPreSamples(pre - n);
        return;
    }
    FOutput->SetPreSamples(0);
    const TComPtr<ISource> source = GetSource(0);
    const double rate = source ? source->GetSampleFrequency() : SampleFrequency();
    if (rate > 0) {
        FOutput->SetStartVal(FOutput->GetStartVal() + static_cast<double>(n - pre) / rate);
    }
}

// Records the fill level and puts the output's position at the newest sample, using the start
// value and pre-samples as they stand at the call. Filled from the right, the newest sample sits
// at the buffer's end whatever the level; filled from the left, it sits at k. With start 0, no
// pre-samples, k = 500 and 1000 Hz the position is 0.5.
void TIODataCollector::SetSamplesInBuffer(std::int64_t k)
{
    using enum TDataCollectorFillMode;
    FSamplesInBuf = k;
    const double rate = SampleFrequency();
    if (FOutput == nullptr || !(rate > 0)) {
        return; // without a sample frequency the position stays where it was
    }
    const std::int64_t newest = FFillMode == fmRightToLeft ? FDataSize : k;
    FOutput->FPosition =
        FOutput->GetStartVal() + static_cast<double>(newest - FOutput->GetPreSamples()) / rate;
}

// Silences the buffer and opens it for data again. A positive n means a flush within a stream,
// with n samples to follow, so the time origin is kept. Zero or less also resets the origin, and a
// negative n, as Clear passes, announces the change as well.
void TIODataCollector::EmptyBuffer(std::int64_t n)
{
    using enum TDataCollectorFillMode;
    FillSilence(0, GetSampleCount());
    if (n <= 0) {
        FEmpty = true;
        FOutput->SetStartVal(0.0);
        // When filling from the right, a whole buffer of pre-samples puts time zero just behind
        // the last place, where the first sample to arrive would belong.
        FOutput->SetPreSamples(FFillMode == fmRightToLeft ? FDataSize : 0);
    }
    SetSamplesInBuffer(0);
    FAcceptData = true;
    if (n < 0) {
        FOutput->Changed(ChangeNewData | ChangePreSamples | ChangeStartValue);
    }
}

void TIODataCollector::Clear()
{
    EmptyBuffer(-1);
}

// Makes the next save begin a new series with its own time stamp, and lets a failure be shown to
// the user once more.
void TIODataCollector::ResetSeries() noexcept
{
    FSaveToDiskCounter = 0;
    FSeriesStamp.clear();
    FSeriesFailureReported = false;
}

void TIODataCollector::SetDataSize(std::int64_t value)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    // The upper limit depends on the current full option, so the same request can give different
    // sizes under foContinue and the others.
    const std::int64_t m = std::clamp<std::int64_t>(value, 1, GetDataSizeMax());
    const std::int64_t n = FDataSize;
    if (m == n) {
        return;
    }
    if (m <= DataSizeMaxContinue) {
        FFullOptions |= FullOptionBit(foContinue);
    } else {
        FFullOptions &= ~FullOptionBit(foContinue);
    }
    // Changes are held until the buffer, its size and the time origin agree again.
    FOutput->HoldChanges(false);
    const std::int64_t k = FSamplesInBuf;
    const std::int64_t es = FElementSize;
    std::int64_t d = 0;
    // During a load the size comes from the file, so memory is taken only within FLoadBudget.
    // Beyond it the size is recorded but the buffer stays empty, and BufferReady answers false.
    const bool allocate = es > 0 && (!FLoading || m * es <= FLoadBudget);
    if (allocate && BufferReady()) {
        std::uint8_t *data = FData.data();
        // Shrinking keeps the newest samples, and d records how far their indices move. Filled
        // from the left with n = 1000, k = 600 and m = 400, samples 200 to 599 move to the front
        // and d = -200. The move must come before the resize, which cuts off the end.
        if (m < n) {
            if (FFillMode == fmRightToLeft) {
                const std::int64_t kept = std::min(m, k);
                std::memmove(data + (m - kept) * es,
                             data + (n - kept) * es,
                             static_cast<std::size_t>(kept * es));
                d = m - n;
            } else if (m < k) {
                std::memmove(data, data + (k - m) * es, static_cast<std::size_t>(m * es));
                d = m - k;
            }
            FData.resize(static_cast<std::size_t>(m * es));
        } else {
            FData.resize(static_cast<std::size_t>(m * es), 0);
            data = FData.data();
            FDataSize = m;
            // Filled from the right, the samples must stay against the end of the buffer, so the
            // old contents move up by m - n and the gap in front is silenced. Filled from the
            // left, the new space at the end is silenced instead.
            if (FFillMode == fmRightToLeft) {
                d = m - n;
                std::memmove(data + d * es, data, static_cast<std::size_t>(n * es));
                FillSilence(0, d);
            } else {
                FillSilence(n, m - n);
            }
        }
    } else if (allocate) {
        FData.assign(static_cast<std::size_t>(m * es), 0);
        FDataSize = m;
        FillSilence(0, m);
    } else if (es > 0) {
        FData.clear();
    }
    FDataSize = m;
    // The time origin follows the shift d through the pre-samples as far as they reach. With no
    // pre-samples, d = -200 and 1000 Hz, p is -200 and the start value grows by 0.2, the time of
    // the first sample kept.
    if (d != 0) {
        const std::int64_t p = FOutput->GetPreSamples() + d;
        if (p >= 0) {
            FOutput->SetPreSamples(p);
        } else {
            FOutput->SetPreSamples(0);
            const double rate = SampleFrequency();
            if (rate > 0) {
                FOutput->SetStartVal(FOutput->GetStartVal() - static_cast<double>(p) / rate);
            }
        }
    }
    if (FSamplesInBuf > m) {
        SetSamplesInBuffer(m);
    }
    FOutput->Changed(ChangeDataSize | (es > 0 ? ChangeNewData : 0));
    FOutput->ReleaseChanges();
    InterfaceItems().Changed("DataSize");
}

void TIODataCollector::SetFillMode(TDataCollectorFillMode value)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    if (value == FFillMode) {
        return;
    }
    FOutput->HoldChanges(false);
    const std::int64_t n = FDataSize;
    const std::int64_t k = FSamplesInBuf;
    // A partly filled buffer has to change sides, while an empty or full one looks the same in
    // both modes. The start value moves by the same distance as the samples: with n = 1000, k =
    // 200 and 1000 Hz, index 0 becomes 800 and the start value drops by 0.8, so each sample keeps
    // its time.
    if (k > 0 && k < n && BufferReady()) {
        const std::int64_t es = FElementSize;
        const double rate = SampleFrequency();
        const double shift = rate > 0 ? static_cast<double>(n - k) / rate : 0;
        // Counts the old places the move does not cover, which must be silenced. With n = 1000, k
        // = 200 leaves 200 of them; k = 700 leaves 300, because source and target overlap.
        const std::int64_t stale = std::min(n - k, k);
        if (value == fmRightToLeft) {
            std::memmove(
                FData.data() + (n - k) * es, FData.data(), static_cast<std::size_t>(k * es));
            FillSilence(0, stale);
            FOutput->SetStartVal(FOutput->GetStartVal() - shift);
        } else {
            std::memmove(
                FData.data(), FData.data() + (n - k) * es, static_cast<std::size_t>(k * es));
            FillSilence(n - stale, stale);
            FOutput->SetStartVal(FOutput->GetStartVal() + shift);
        }
        FOutput->Changed(ChangeNewData);
    }
    FFillMode = value;
    // Overwriting and saving in series are offered only when filling from the left, and saving
    // needs its folder to exist. If the current option is one of these when the mode turns to the
    // right, it falls back to foStop.
    if (value == fmLeftToRight) {
        FFullOptions |= FullOptionBit(foOverwrite);
        if (FolderExists(GetDataCollectorSavePath())) {
            FFullOptions |= FullOptionBit(foSaveAndFlush);
        }
    } else {
        FFullOptions &= ~(FullOptionBit(foOverwrite) | FullOptionBit(foSaveAndFlush));
        if (FFullOption == foSaveAndFlush || FFullOption == foOverwrite) {
            SetFullOption(foStop);
        }
    }
    FOutput->ReleaseChanges();
    InterfaceItems().Changed("FillMode");
}

void TIODataCollector::SetFullOption(TDataCollectorFullOption value)
{
    using enum TDataCollectorFullOption;
    // foGrow cannot be selected, so a stored code 4 leaves the option that was current before the
    // load.
    if (value == FFullOption || value == foGrow || static_cast<int>(value) > 4) {
        return;
    }
    FFullOption = value;
    // The new option may allow fewer samples than the old one, in which case the buffer shrinks to
    // its limit.
    if (GetDataSizeMax() < FDataSize) {
        SetDataSize(GetDataSizeMax());
    }
    InterfaceItems().Changed("FullOption");
}

void TIODataCollector::SourceConnected()
{
    const TComPtr<ISource> source = GetSource(0);
    if (source) {
        std::uint32_t code = source->GetDataTypeSI() & AcceptedTypes & 0x7FFFFFFF;
        std::int32_t size = DataTypeSize(code);
        // A source may offer several sample types as a bit mask, for which there is no single
        // size. `code &= ~code + 1` keeps the lowest set bit, so binary 1100 becomes 0100. If no
        // size results, the element size is 0 and the block takes no samples.
        if (size <= 0) {
            code &= ~code + 1;
            size = DataTypeSize(code);
        }
        FElementSize = std::max(size, 0);
        // The outputs get their type before the buffer is filled, because FillSilence picks its
        // bytes by the output's type. Both are ready before the pretended changes go out, as
        // handling new data depends on BufferReady.
        for (std::int32_t i = 0; i < GetOutputCount(); ++i) {
            if (auto *output = dynamic_cast<TCustomSource *>(GetOutputObj(i))) {
                output->SetDataTypeSI(code);
            }
        }
        if (FElementSize > 0
            && static_cast<std::int64_t>(FData.size()) != FElementSize * FDataSize) {
            FData.assign(static_cast<std::size_t>(FElementSize * FDataSize), 0);
            FillSilence(0, FDataSize);
        }
        EventSink().PretendChanges(source.Get(), ChangeAllProperties);
    }
    TInterfaced::SourceConnected();
}

void TIODataCollector::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    const std::uint32_t received = dwChanges;
    std::uint32_t f = dwChanges;
    const bool newData = (f & ChangeNewData) != 0;
    // The last stream has ended, so the data arriving now starts a new one even if the source
    // calls it a continuation. Dropping that flag leads to the reset further down.
    if ((FSavedChanges & ChangeStreamEnds) != 0 && newData) {
        FSavedChanges &= ~ChangeStreamEnds;
        f &= ~ChangeStreamContinues;
    }
    // After foStop has filled the buffer, or samples were loaded, the rest of the stream is
    // ignored. Colour and name still pass; other flags are saved and merged into the next change
    // that is let through. New data that does not continue a stream gets past this test and
    // reopens the buffer.
    if (!FAcceptData && (!newData || (f & ChangeStreamContinues) != 0)) {
        TInterfaced::SourceChanged(aSource, f & (ChangeColor | ChangeName));
        FSavedChanges |= f & 0xB7FFFFFFU;
        return;
    }
    // The output's pending flags are noted so that the difference after the base call shows what
    // this change has added; the restart and the call of NewData depend on that difference.
    const std::uint32_t before = FOutput->GetPendingChanges();
    f |= FSavedChanges;
    FSavedChanges = f & ChangeStreamEnds;
    // A new sample frequency restarts the collection, and for sample types outside FloatCodes so
    // does a new range. The FloatCodes types keep what was collected and widen the range instead:
    // 0 … 1 followed by -2 … 0.5 gives -2 … 1.
    std::uint32_t reset = ChangeOutputRange | ChangeSampleFrequency;
    if ((FOutput->GetDataTypeSI() & FloatCodes) != 0) {
        reset = ChangeSampleFrequency;
        if ((f & ChangeOutputRange) != 0 && !FEmpty) {
            FOutput->SetMinMaxVal(std::min(FOutput->GetMinVal(), aSource->GetMinVal()),
                                  std::max(FOutput->GetMaxVal(), aSource->GetMaxVal()),
                                  false);
            f &= ~ChangeOutputRange;
        }
    }
    // Size, pre-samples and start value describe the source's block, not the collected buffer,
    // whose own values this class maintains. New data goes on marked with ChangeStreamEnds whether
    // or not the source said so.
    std::uint32_t passed = f & ~(ChangeDataSize | ChangePreSamples | ChangeStartValue);
    if ((f & ChangeNewData) != 0) {
        passed |= ChangeStreamEnds;
    }
    TInterfaced::SourceChanged(aSource, passed);
    const std::uint32_t d = FOutput->GetPendingChanges() & ~before;
    if ((d & reset) != 0 || ((d & ChangeNewData) != 0 && (d & ChangeStreamContinues) == 0)) {
        // Clear comes first because it sets the start value to zero and the pre-samples to their
        // empty state; the source's values then replace these. Filling from the right adds a
        // buffer length of pre-samples for the silence ahead of the first sample.
        Clear();
        ResetSeries();
        FOutput->SetMinMaxVal(aSource->GetMinVal(), aSource->GetMaxVal(), false);
        FOutput->SetPreSamples(aSource->GetPreSamples()
                               + (FFillMode == fmRightToLeft ? FDataSize : 0));
        FOutput->SetStartVal(aSource->GetStartVal());
    }
    if ((d & ChangeNewData) != 0) {
        NewData(aSource);
    }
    // The flags as received are tested, since f may also carry a saved stream end from earlier.
    // The last, partly filled buffer of a stream thus gets its file too.
    if ((received & ChangeStreamEnds) != 0 && FFullOption == foSaveAndFlush && FSamplesInBuf > 0) {
        (void)SaveSeriesFile();
    }
}

void TIODataCollector::NewData(ISource *aSource)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    const std::int64_t c = aSource->GetDataSize();
    const auto *samples = static_cast<const std::uint8_t *>(aSource->GetDataPointer());
    if (c <= 0 || samples == nullptr || !BufferReady()) {
        return;
    }
    // n is the capacity, k the samples held, r the room left and g the incoming samples that do
    // not fit. With n = 1000, k = 700 and c = 500, r is 300 and g is 200; the cases below can be
    // traced with these numbers.
    const std::int64_t n = FDataSize;
    const std::int64_t k = FSamplesInBuf;
    const std::int64_t r = n - k;
    const std::int64_t g = c - r;
    const std::int64_t es = FElementSize;
    std::uint8_t *data = FData.data();
    const auto place = [&](std::int64_t to, std::int64_t from, std::int64_t count) {
        std::memcpy(data + to * es, samples + from * es, static_cast<std::size_t>(count * es));
    };
    // Source and target may overlap within the buffer, hence memmove here and memcpy for the
    // incoming samples.
    const auto move = [&](std::int64_t to, std::int64_t from, std::int64_t count) {
        std::memmove(data + to * es, data + from * es, static_cast<std::size_t>(count * es));
    };
    // The block alone fills the buffer, so its last n samples replace everything. From the left,
    // with k = 200, c = 1500 and n = 1000, the first sample kept is number 700 counted from the
    // old front, which is k + c - n.
    if (c >= n) {
        place(0, c - n, n);
        AdvanceTimeOrigin(FFillMode == fmRightToLeft ? c : k + c - n);
        SetSamplesInBuffer(n);
        if (FFullOption == foStop) {
            FAcceptData = false;
        }
    } else if (FFillMode == fmRightToLeft) {
        // There is room, so the k samples held slide left by c and the block goes in at the end.
        // Their indices drop by c, and the time origin advances by as much.
        if (c <= r) {
            move(n - k - c, n - k, k);
            place(n - c, 0, c);
            AdvanceTimeOrigin(c);
            SetSamplesInBuffer(k + c);
        } else if (FFullOption == foContinue) {
            move(0, c, n - c);
            place(n - c, 0, c);
            AdvanceTimeOrigin(c);
            SetSamplesInBuffer(n);
        } else if (FFullOption == foStop) {
            // The samples held move from the end to the front, a shift of r, and the first r of
            // the block complete the buffer. The remaining g are dropped and the buffer closes.
            move(0, n - k, k);
            place(k, 0, r);
            FAcceptData = false;
            AdvanceTimeOrigin(r);
            SetSamplesInBuffer(n);
        } else if (FFullOption == foFlush) {
            // The part that fits would be flushed at once, so the last g samples of the block
            // alone are placed, at the right end.
            EmptyBuffer(g);
            AdvanceTimeOrigin(c);
            place(n - g, c - g, g);
            SetSamplesInBuffer(g);
        } else {
            return;
        }
    } else if (c <= r) {
        // A block that fills the buffer exactly is not yet saved or flushed. That happens when the
        // next block finds r = 0, or, for a series, when the stream ends.
        place(k, 0, c);
        SetSamplesInBuffer(k + c);
        if (k + c == n && FFullOption == foStop) {
            FAcceptData = false;
        }
    } else {
        switch (FFullOption) {
        case foContinue:
            // The oldest g samples drop out and the rest close up. In the example, samples 200 to
            // 699 move to the front, the block follows from 500 on, and the origin advances by
            // 200.
            move(0, g, n - c);
            place(n - c, 0, c);
            AdvanceTimeOrigin(g);
            SetSamplesInBuffer(n);
            break;
        case foStop:
            place(k, 0, r);
            FAcceptData = false;
            SetSamplesInBuffer(n);
            break;
        case foSaveAndFlush:
            // The buffer is completed first so that the file holds a full n samples. Once it is
            // saved, control falls into foFlush, which starts the next buffer with the remaining
            // g.
            place(k, 0, r);
            SetSamplesInBuffer(n);
            if (!SaveSeriesFile()) {
                break; // the full buffer stays; the next block tries again
            }
            [[fallthrough]];
        case foFlush:
            EmptyBuffer(g);
            place(0, c - g, g);
            SetSamplesInBuffer(g);
            AdvanceTimeOrigin(n);
            break;
        case foOverwrite:
            // The block wraps round: 300 samples go to the end and 200 to the front. Places 200 to
            // 999 keep their earlier contents, while the fill level restarts at g and marks the
            // next place to write.
            place(k, 0, r);
            place(0, r, g);
            SetSamplesInBuffer(g);
            break;
        case foGrow:
            return;
        }
    }
    FEmpty = false;
}

bool TIODataCollector::SaveSeriesFile()
{
    const WideString folder = GetDataCollectorSavePath();
    const WideString blockName = GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
    try {
        if (!FolderExists(folder)) {
            throw Exception(u"The folder does not exist.");
        }
        // Until a first file has been counted, the stamp is chosen anew on each attempt. If a file
        // 0 with that prefix exists, suffixes _1, _2 and so on are tried, so a new series does not
        // overwrite an older one with the same stamp. A failing query counts as not existing and
        // ends the search.
        if (FSeriesStamp.empty() || FSaveToDiskCounter == 0) {
            const WideString stamp = SeriesTimeStamp(FOutput->GetDateTime());
            WideString unique = stamp;
            std::error_code error;
            for (int suffix = 1; std::filesystem::exists(
                     WideToUtf8(SeriesDataFileName(folder, SeriesFilePrefix(unique, blockName), 0)),
                     error);
                 ++suffix) {
                unique = stamp + u"_" + Utf8ToWide(std::to_string(suffix));
            }
            FSeriesStamp = unique;
        }
        const WideString prefix = SeriesFilePrefix(FSeriesStamp, blockName);
        const WideString dataFile = SeriesDataFileName(folder, prefix, FSaveToDiskCounter);
        TIFFStream *iff =
            CreateObject<TIFFStream>(new TJxFileStream(dataFile, fmCreate), true, true);
        try {
            PChunkItem chunk = iff->Root();
            bool create = true;
            (void)SaveToIFFStream(iff, chunk, create, 0);
            // Closing is part of the guarded block, so an error that shows up only on closing also
            // removes the file.
            iff->Close();
        } catch (...) {
            iff->Free();
            // No broken file joins the series; the next attempt writes it anew.
            std::error_code error;
            std::filesystem::remove(WideToUtf8(dataFile), error);
            throw;
        }
        iff->Free();
        const TComPtr<ISource> source = GetSource(0);
        TSeriesIndexEntry entry;
        entry.Section = SeriesSectionName(blockName);
        entry.FileName = prefix;
        // File numbers start at 0, so the count in the index is one more than the number just
        // written.
        entry.FileCount = std::int64_t{FSaveToDiskCounter} + 1;
        entry.DataSize = FDataSize;
        entry.SampleFrequency = source ? source->GetSampleFrequency() : SampleFrequency();
        const WideString indexFile = SeriesIndexFile(folder, FSeriesStamp);
        // The index is written after the data file is complete, and the counter moves last. If the
        // index fails, the number is not used up and the next attempt does not leave a gap in the
        // series.
        WriteSeriesIndexEntry(indexFile, entry);
        FSeriesIndexFile = indexFile;
        ++FSaveToDiskCounter;
        return true;
    } catch (const Exception &error) {
        ReportSaveFailure(folder + u": " + error.Message());
    } catch (const std::exception &error) {
        ReportSaveFailure(folder + u": " + Utf8ToWide(error.what()));
    }
    return false;
}

void TIODataCollector::ReportSaveFailure(const WideString &reason)
{
    // Each failure is logged, but the user is told once per series, since a retry with every
    // incoming block would otherwise bring up a prompt each time.
    LogLine("diskwriter", "data collector series save failed: " + WideToUtf8(reason));
    if (FSeriesFailureReported) {
        return;
    }
    FSeriesFailureReported = true;
    const WideString text =
        GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort})
        + u" could not save the next file of its series. The samples stay in the buffer until "
          u"a save succeeds.\n"
        + reason;
    // Without a message loop on this thread there is nothing to post to, so the prompt opens right
    // here.
    if (!HasCurrentMessageLoop()) {
        (void)PromptMessage(text, TPromptType::ptError, TPromptButtons::pbOK, 0);
        return;
    }
    if (!FPromptTarget) {
        FPromptTarget = std::make_unique<TPromptTarget>(CurrentMessageLoop(), *this);
    }
    // The text must be in place before the message is posted. Posting lets the running data
    // handling finish before the prompt opens from the loop.
    FPendingPrompt = text;
    FPromptTarget->MessageLoop().PostMessage(*FPromptTarget, MsgSaveFailed);
}

void TIODataCollector::LoadDataArray(const void *pData,
                                     std::uint32_t dwType,
                                     std::uint32_t dwCount,
                                     std::uint32_t dwFromSample,
                                     double rMinRange,
                                     double rMaxRange)
{
    if (pData == nullptr || !BufferReady() || dwFromSample >= FDataSize) {
        return;
    }
    // Samples beyond the end of the buffer are cut off: with 1000 places, 300 samples from
    // position 900 on yield 100. The fill level only rises, so parts may arrive in separate calls.
    const std::int64_t b = std::min<std::int64_t>(dwCount, FDataSize - dwFromSample);
    if (!ConvertSamples(pData,
                        FData.data() + std::int64_t{dwFromSample} * FElementSize,
                        dwType,
                        FOutput->GetDataTypeSI(),
                        static_cast<std::uint32_t>(b),
                        rMinRange,
                        rMaxRange)) {
        return;
    }
    SetSamplesInBuffer(std::max<std::int64_t>(FSamplesInBuf, dwFromSample + b));
    FEmpty = false;
    FOutput->Changed(ChangeNewData);
}

bool TIODataCollector::SavesOutputsWithoutData(std::uint32_t /*dwOptions*/)
{
    // With nothing collected the buffer holds just silence, so the outputs are stored without
    // samples.
    return FEmpty || !BufferReady();
}

std::uint32_t
TIODataCollector::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The mark must cover the base class call, during which GetOutputDataSize may be asked for a
    // size without a buffer.
    const TMarkScope saving(FSaving);
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    const std::uint32_t record[2] = {static_cast<std::uint32_t>(FFillMode),
                                     StoredCode(FFullOption)};
    (void)TIFFHelper(aIFF, aChunk).Write(ChunkOptions, record, sizeof record, true);
    return result;
}

std::uint32_t
TIODataCollector::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    using enum TDataCollectorFillMode;
    // The output's own container is looked up ahead of the base class load because the sample type
    // is stored there. LoadDataArray discards samples while no buffer of the right element size
    // exists, so the buffer has to be prepared first.
    PChunkItem output = nullptr;
    for (PChunkItem child = aChunk != nullptr ? aChunk->pDeeper : nullptr; child != nullptr;
         child = child->pLower) {
        if (child->sID == ContainerGroup && child->sTypeID == ContainerSource) {
            output = child;
            break;
        }
    }
    bool samplesStored = false;
    FLoadBudget = LoadAllocationFloor;
    if (output == nullptr) {
        Clear();
    } else {
        TIFFHelper fields(aIFF, output);
        if (fields.Contains(SourceChunkDataType)) {
            const std::uint16_t varType = fields.ReadWord(SourceChunkDataType, 0);
            const std::int32_t size = DataTypeSize(VarTypeToDataType(varType));
            if (size > 0) {
                FElementSize = size;
                FData.clear();
            }
        }
        const std::int64_t stored = StoredSampleBytes(aIFF, aChunk);
        samplesStored = stored > 0 && (dwOptions & LoadSaveWithoutData) == 0;
        // Ties memory to the samples really present, so that a huge size stated in the file does
        // not by itself cause a huge allocation.
        FLoadBudget = std::max(LoadAllocationFloor, 2 * stored);
        if (FElementSize > 0) {
            const std::int64_t bytes = FDataSize * FElementSize;
            if (bytes <= FLoadBudget) {
                FData.assign(static_cast<std::size_t>(bytes), 0);
                FillSilence(0, FDataSize);
            }
        }
    }
    std::uint32_t result = 0;
    // FLoading makes SetDataSize respect the budget. It is cleared on both ways out, as it would
    // otherwise keep limiting sizes set later.
    FLoading = true;
    try {
        result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
    FEmpty = !samplesStored || !BufferReady();
    if (!FEmpty) {
        // The record read below has no fill level, so loaded samples count as a full buffer. This
        // also keeps SetFillMode from moving them, since it shifts only partly filled buffers.
        SetSamplesInBuffer(FDataSize);
    }
    std::uint32_t record[2] = {1, 0};
    TIFFHelper fields(aIFF, aChunk);
    // A record of the wrong length may have been read in part, so both fields return to their
    // defaults: filling from the right, and foContinue.
    if (fields.ReadRecord(ChunkOptions, record, sizeof record, sizeof record) != sizeof record) {
        record[0] = 1;
        record[1] = 0;
    }
    // A fill mode or full option this block does not know loads as the one of a record
    // without it, and the load names the record as damaged.
    (void)StoredInRange(aIFF, record[0], 0, 1);
    (void)NoteUnlessTaken(aIFF, StoredCode(OptionOfCode(record[1])) == record[1]);
    // The fill mode goes first because SetFillMode may replace the full option by foStop; the
    // stored option is applied after that.
    SetFillMode(record[0] == 0 ? fmLeftToRight : fmRightToLeft);
    SetFullOption(OptionOfCode(record[1]));
    // Loaded samples are protected from a continuing stream, while an empty block accepts data at
    // once. The saved stream end makes the next new data count as the start of a stream, which
    // clears the buffer and begins collecting again.
    FAcceptData = FEmpty;
    FSavedChanges = ChangeStreamEnds;
    return result;
}

} // namespace kelvara
