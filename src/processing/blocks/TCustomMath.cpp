/*
 * Combines up to 32 inputs of one domain, with a mask bit for each input choosing between two
 * operation characters. SourcesChanged drives the work: UpdateOutputProperties picks the input
 * with the highest rate as master, UpdateSpan cuts the output to the stretch that the inputs
 * share, and Calculate then fills the samples. The set of change flags travels by reference
 * through these steps, which add or remove flags so that the output announces what really changed.
 * The master's index and rates and the last span are kept between calls to detect changes.
 */
#include "processing/blocks/TCustomMath.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "foundation/EJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"
#include "common/SampleRoutines.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

namespace kelvara {

namespace {

constexpr TFourChars ChunkMask = TFourChars::FromText("MAMA");
// What a new mask recomputes: new data, inputs, unit and range.
constexpr std::uint32_t MaskFlags = 0x90000011U;
// Start value for the searches in UpdateSpan, far outside real axis positions, so that the first
// input replaces it.
constexpr double FarAway = 1e100;

} // namespace

constexpr TPublishedProperty CustomMathProperties[] = {
    PublishedProperty<&TCustomMath::GetMask32, &TCustomMath::SetMask32>("OperationMask",
                                                                        TypeInfoCardinal),
    PublishedProperty<&TCustomMath::GetMask, &TCustomMath::SetMask>("Mask", TypeInfoWideString),
};
constinit const TPublishedClass TCustomMath::Published{
    &TCustomMIMO::Published, CustomMathProperties, {}};

TCustomMath::TCustomMath(char16_t firstOperation,
                         char16_t secondOperation,
                         IInterface *controller)
    : TCustomFloatBlock(controller)
    , FOperationChars{firstOperation, secondOperation}
{
    FMultiConnect = true;
    // SourceConnected below sets the domain itself, together with FDomain, so the base must not do
    // it as well.
    FTakeInputDomain = false;
}

TCustomMath::~TCustomMath() = default;

void TCustomMath::CreateSubObjects()
{
    TCustomFloatBlock::CreateSubObjects();
    // The limit equals the number of bits in the operation mask; a further input would have no
    // bit.
    SetMaxSourceCount(32);
    EventSink().SetWaitOnAll(true);
    InterfaceItems().RegisterInterfaceItem(this, "Mask", 0x10037A, 5500);
}

void TCustomMath::SetMask32(std::uint32_t value)
{
    // Setting the same mask again causes neither a recomputation nor a notification.
    if (value == FOperationMask) {
        return;
    }
    FOperationMask = value;
    OperationMaskChanged();
}

void TCustomMath::OperationMaskChanged()
{
    // Without inputs there is nothing to recompute, but the \"Mask\" item still has to show the
    // new text.
    if (GetSourceCount() > 0) {
        PretendInputChanges(MaskFlags);
        Changed(ChangeName);
    }
    InterfaceItems().Changed("Mask");
}

// The text reaches to the highest set bit or the last input, whichever is further. Mask 4 has bit
// 2 set and gives three characters with two inputs, but five with five inputs. Mask 0 without
// inputs gives an empty text.
WideString TCustomMath::GetMask() const
{
    std::int32_t highest = -1;
    for (std::int32_t bit = 31; bit >= 0; --bit) {
        if ((FOperationMask & (1U << static_cast<unsigned>(bit))) != 0) {
            highest = bit;
            break;
        }
    }
    const std::int32_t inputs = const_cast<TCustomMath *>(this)->GetSourceCount();
    const std::int32_t last = std::max(highest, inputs - 1);
    WideString text;
    for (std::int32_t i = 0; i <= last; ++i) {
        text += FOperationChars[Second(i) ? 1 : 0];
    }
    return text;
}

void TCustomMath::SetMask(const WideString &value)
{
    const char16_t c1 = FOperationChars[0];
    const char16_t c2 = FOperationChars[1];
    // The whole text is checked before the mask is touched, so a rejected text leaves the old mask
    // in force. The message shows a sample built from the two permitted characters.
    for (const char16_t c : value) {
        if (c > 255 || (c != c1 && c != c2)) {
            const char16_t sample[] = {c1, c2, c1, c2, c2, c1, c1, c2};
            const WideString message = WideFormat(
                UITexts.GetItem(0x1000F8), {Variant(WideString(sample, std::size(sample)))});
            throw EJXUIPropertyInvalidValue::CreateVal(Variant(value), message);
        }
    }
    // The character at place i sets bit i when it is the second operation: first, second, second
    // gives binary 110, which is 6. Inputs beyond the text get bit 0, the first operation.
    // Characters after the 32nd are checked above but otherwise ignored.
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < value.size() && i < 32; ++i) {
        if (value[i] == c2) {
            mask |= 1U << i;
        }
    }
    SetMask32(mask);
}

bool TCustomMath::Compatible(ISource *aSource)
{
    if (aSource == nullptr) {
        return false;
    }
    const TDomain domain = aSource->GetDomain();
    // The domain is open only while nothing is attached on either side. Once an input or a sink is
    // connected, a new input must match FDomain, because the others already depend on it.
    if (GetSourceCount() == 0 && Output()->GetSinkCount() == 0) {
        return (domain == TDomain::dmTime || domain == TDomain::dmFrequency)
               && TCustomMIMO::Compatible(aSource);
    }
    return domain == FDomain && TCustomMIMO::Compatible(aSource);
}

void TCustomMath::SourceConnected()
{
    // The first input fixes the domain. This must precede the base call, which starts a
    // computation that already reads FDomain through Rate and UpdateSpan.
    if (GetSourceCount() == 1) {
        FDomain = GetSource(0)->GetDomain();
        Output()->SetDomain(FDomain);
    }
    TCustomFloatBlock::SourceConnected();
}

void TCustomMath::SourceDisconnecting(std::int32_t nIndex)
{
    // Clearing the cached rates along with the index makes the next search see a difference and
    // choose a new master, even if another input has the same rate.
    if (nIndex == FMasterSource) {
        FMasterSource = -1;
        FMasterSourceFreq = 0;
        FMasterSourceBin = 0;
    }
    TCustomFloatBlock::SourceDisconnecting(nIndex);
}

void TCustomMath::SourceDisconnected()
{
    // The remaining inputs are recomputed as if everything had changed, unless the sink is already
    // in the middle of handling changes.
    if (GetSourceCount() > 0 && !EventSink().IsChanging()) {
        PretendInputChanges(ChangeAllButStreamContinues);
    }
    TCustomFloatBlock::SourceDisconnected();
}

void TCustomMath::SourcesChanged(TObject * /*sender*/)
{
    TSourceEventsMultiSink &sink = EventSink();
    // Declared outside the try block, the hold is released after the catch clause too, so the
    // output's sinks hear nothing until the flags are cleared.
    const TOutputChangeHold hold(*this);
    try {
        std::uint32_t changes = sink.GetORedChanges();
        const TComPtr<ISource> first = GetSource(0);
        // The flags are combined over the inputs, so the second test makes sure that the colour
        // change came from the first input, whose colour is passed on.
        if ((changes & ChangeColor) != 0 && first && (sink.SourceChanges(0) & ChangeColor) != 0) {
            TCustomMIMO::SourceChanged(first.Get(), ChangeColor);
        }
        UpdateOutputProperties(changes);
        // This test must follow UpdateOutputProperties, because UpdateSpan may have added the
        // new-data flag. After a failed span the samples are zeros already, so the calculation is
        // skipped while the announcement still goes out.
        if ((changes & ChangeNewData) != 0) {
            if (!FSpanFailed) {
                Calculate();
            }
            if (first) {
                TCustomMIMO::SourceChanged(first.Get(), ChangeNewData);
            }
        }
        sink.ClearChanges();
        Output()->Changed(changes);
        Changed(changes & ChangeName);
    } catch (const EMathError &) {
        // The fault ends this handling; the next change starts from clear flags.
        sink.ClearChanges();
    }
}

// Removes the unit flag when the unit is already right, which spares the sinks a false report. It
// does not add the flag when the unit differs.
void TCustomMath::SetOutputUnit(const WideString &unit, std::uint32_t &changes)
{
    if (Output()->GetUnit() != unit) {
        Output()->SetUnit(unit);
    } else {
        changes &= ~ChangeUnit;
    }
}

// Samples per second in the time domain and bins per hertz in the frequency domain; either way an
// axis distance times the rate gives a distance in samples.
double TCustomMath::Rate(ISource *input) const
{
    return FDomain == TDomain::dmTime ? input->GetSampleFrequency() : input->GetBinsPerHz();
}

double TCustomMath::MasterRate() const noexcept
{
    return FDomain == TDomain::dmTime ? FMasterSourceFreq : FMasterSourceBin;
}

bool TCustomMath::HoldsSamples(ISource *input)
{
    return input != nullptr && input->GetDataTypeSI() == dtFloat64
           && input->GetDataPointer() != nullptr && input->GetDataSize() > 0;
}

void TCustomMath::UpdateOutputProperties(std::uint32_t &changes)
{
    TCustomOutput *output = Output();
    const std::int32_t count = GetSourceCount();
    bool masterChanged = false;
    const bool time = FDomain == TDomain::dmTime;

    // The highest rate of one kind; the first input wins a tie, index 0 when all are 0.
    const auto highest = [&](bool frequency, double &best) {
        std::int32_t index = 0;
        best = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const TComPtr<ISource> input = GetSource(i);
            const double value =
                frequency ? input->GetSampleFrequency() : input->GetBinsPerHz();
            if (value > best) {
                best = value;
                index = i;
            }
        }
        return index;
    };

    // In the time domain the sample frequency decides the master: inputs at 1 MHz and 5 MHz make
    // the second one master. In the frequency domain it is just copied from the first input, as
    // the bin density decides there.
    if ((changes & ChangeSampleFrequency) != 0) {
        if (!time) {
            if (count > 0) {
                output->SetSampleFrequency(GetSource(0)->GetSampleFrequency());
            }
        } else {
            double best = 0;
            const std::int32_t index = highest(true, best);
            // The index counts as well as the rate, since another input of equal rate may start
            // elsewhere or have a different length, which alters the index range.
            if (best != FMasterSourceFreq || index != FMasterSource) {
                FMasterSourceFreq = best;
                FMasterSource = index;
                output->SetSampleFrequency(best);
                masterChanged = true;
            } else {
                changes &= ~ChangeSampleFrequency;
            }
        }
    }
    if ((changes & ChangeBinsPerHz) != 0) {
        if (!time) {
            double best = 0;
            const std::int32_t index = highest(false, best);
            if (best != FMasterSourceBin) {
                FMasterSourceBin = best;
                output->SetBinsPerHz(best);
                if (index != FMasterSource) {
                    FMasterSource = index;
                    masterChanged = true;
                }
            } else {
                changes &= ~ChangeBinsPerHz;
            }
        } else if (count > 0) {
            output->SetBinsPerHz(GetSource(0)->GetBinsPerHz());
        }
    }
    // The flags that make the span stale differ between the domains, hence two masks.
    const std::uint32_t spanFlags = time ? 0x4EU : 0x64U;
    // After a failed update the span is looked for again with every change.
    if (count > 0 && (masterChanged || FSpanFailed || (changes & spanFlags) != 0)) {
        if (!UpdateSpan(changes, masterChanged)) {
            return;
        }
    }
    if ((changes & ChangeResolution) != 0) {
        // The input with the lowest resolution sets that of the result: 8 and 12 give 8.
        std::int32_t lowest = 1000;
        for (std::int32_t i = 0; i < count; ++i) {
            lowest = std::min(lowest, GetSource(i)->GetResolution());
        }
        if (output->GetResolution() == lowest) {
            changes &= ~ChangeResolution;
        } else {
            output->SetResolution(lowest);
        }
    }
}

// Intersects the inputs' spans. Take two time inputs of 1000 samples at rate 1000: one starts at 0
// without pre-samples and covers 0 to 1, the other has start value 0.5 and 250 pre-samples and
// covers 0.25 to 1.25. The shared span is 0.25 to 1 and the trigger the later start value, 0.5.
// Returns false when an input has rate 0.
bool TCustomMath::UpdateSpan(std::uint32_t &changes, bool masterChanged)
{
    TCustomOutput *output = Output();
    const std::int32_t count = GetSourceCount();
    const bool time = FDomain == TDomain::dmTime;
    // Set before the loop, so that the failure exit below also reports new data.
    changes |= ChangeNewData;
    double trigger = -FarAway;
    double start = -FarAway;
    double end = FarAway;
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<ISource> input = GetSource(i);
        const double rate = Rate(input.Get());
        if (rate == 0) {
            // No span without a rate: the output reads zeros until the rates are back, and
            // its sinks hear of them as new data.
            ZeroData();
            FSpanFailed = true;
            return false;
        }
        const double startVal = input->GetStartVal();
        const auto size = static_cast<double>(input->GetDataSize());
        const auto pre = time ? static_cast<double>(input->GetPreSamples()) : 0.0;
        trigger = std::max(trigger, startVal);
        start = std::max(start, startVal - pre / rate);
        end = std::min(end, startVal + (size - pre) / rate);
    }
    FSpanFailed = false;
    if (output->GetStartVal() != trigger) {
        output->SetStartVal(trigger);
        changes |= ChangeStartValue;
    } else {
        changes &= ~ChangeStartValue;
    }
    // The index may be -1 after the master was disconnected, or too high after inputs went away;
    // the first input then steps in, before the index is used.
    if (FMasterSource < 0 || FMasterSource >= count) {
        FMasterSource = 0;
    }
    const TComPtr<ISource> master = GetSource(FMasterSource);
    std::int64_t length = static_cast<std::int64_t>(FData.size());
    // A change of the master's length or pre-samples shifts its sample indices even when the
    // shared span stays the same, so they must be computed again.
    const bool masterResized =
        (EventSink().SourceChanges(FMasterSource) & (ChangeDataSize | ChangePreSamples)) != 0;
    if (start != FHMinVal || end != FHMaxVal || masterChanged || masterResized) {
        FHMinVal = start;
        FHMaxVal = end;
        if (end > start) {
            const double rate = Rate(master.Get());
            const double v = master->GetStartVal();
            const double pre = time ? static_cast<double>(master->GetPreSamples()) : 0.0;
            // Converts the span ends to sample indices of the master. In the example above, a is
            // 250 and b is 1000; b is cut to the last index, 999.
            const double a = (start - v) * rate + pre;
            const double b = (end - v) * rate + pre;
            const std::int64_t masterSize = master->GetDataSize();
            FDataMin = std::max<std::int64_t>(TruncOrZero(a), 0);
            FDataMax = TruncOrZero(b);
            if (FDataMax >= masterSize) {
                FDataMax = masterSize - 1;
            }
            // Both indices are inclusive, hence the added 1: 999 - 250 + 1 = 750 samples.
            length = std::max<std::int64_t>(FDataMax - FDataMin + 1, 0);
        } else {
            // Inputs that do not overlap leave an empty output, which is not treated as a failure.
            length = 0;
        }
        // The size flag follows what ResizeData did, not what was asked for.
        if (ResizeData(length)) {
            changes |= ChangeDataSize;
        } else {
            changes &= ~ChangeDataSize;
        }
    }
    if (time) {
        const double width = end - start;
        const std::int64_t pre =
            width > 0
                ? Round(static_cast<double>(length) * (output->GetStartVal() - start) / width)
                : 0;
        if (output->GetPreSamples() != pre) {
            output->SetPreSamples(pre);
            changes |= ChangePreSamples;
        } else {
            changes &= ~ChangePreSamples;
        }
    }
    return true;
}

std::uint32_t TCustomMath::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomFloatBlock::LoadData(aIFF, aChunk, dwOptions);
    // The default 0 selects the first operation for each input and must agree with the default
    // that SaveData passes. Just the low 32 bits of the stored number are used, the width of the
    // mask.
    const std::int64_t mask = TIFFHelper(aIFF, aChunk).ReadInt64(ChunkMask, 0);
    SetMask32(static_cast<std::uint32_t>(mask & 0xFFFFFFFF));
    return result;
}

std::uint32_t TCustomMath::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomFloatBlock::SaveData(aIFF, aChunk, dwOptions);
    (void)TIFFHelper(aIFF, aChunk).WriteInt64Def(ChunkMask, FOperationMask, 0);
    return result;
}

} // namespace kelvara
