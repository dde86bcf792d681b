/*
 * Computes the amplitude spectrum of a time-domain input and keeps it in step with that input.
 * SourceChanged takes the input's change flags, has UpdateLength derive the transform length and
 * set up the buffer and transformer, passes a filtered set of flags to the base, and then has
 * Compute scale, window and transform the samples. Compute relies on the length, buffer and
 * pointers that UpdateLength leaves behind, so UpdateLength must come first when the record's size
 * or trigger position changes. The two length settings enter this path through
 * PretendInputChanges, while the window setting calls Compute directly. Loading uses the same
 * setters as editing.
 */
#include "processing/blocks/TIOFFT.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/IUserPrompts.h"
#include "common/SampleRoutines.h"
#include "common/TUsageStatistics.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/Variant.h"
#include "platform/vector/RealDft.h"
#include "processing/workers/SpectrumMagnitudes.h"
#include "signals/ISource.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

constexpr TFourChars ChunkWindow = TFourChars::FromText("FWND");
constexpr TFourChars ChunkLimit = TFourChars::FromText("LTTP");
constexpr TFourChars ChunkDataRange = TFourChars::FromText("MDR ");
// The length warning, formatted with the used and the wanted count.
constexpr std::uint32_t TextLengthWarning = 0x10043C;
constexpr std::int32_t HelpContext = 665;
// What the base copies to the output: not the range, data size, bins per Hz, start value
// and stream flags, which the block sets itself.
constexpr std::uint32_t PassedFlags = 0x9FFFFF9AU;
// Data size, pre-samples and new data: a setting that changes which samples are used.
constexpr std::uint32_t LengthFlags = 0x8000000CU;
constexpr std::u16string_view TraceName = u"IOFFT";

// b[i] := value(i), windowed: times the window's table value and its constant.
template <class Value>
void FillWindowed(double *b, std::int32_t n, const TPreparedWindow &window, Value value)
{
    // A null table means that just the constant is left to apply. The case is picked once, outside
    // the loops, so that no loop tests it per sample. Skipping a factor of exactly 1 does not
    // alter the result.
    const double *w = window.Table();
    const double c = window.Constant();
    if (w != nullptr && c == 1) {
        for (std::int32_t i = 0; i < n; ++i) {
            b[i] = value(i) * w[i];
        }
    } else if (w != nullptr) {
        for (std::int32_t i = 0; i < n; ++i) {
            b[i] = value(i) * w[i] * c;
        }
    } else if (c != 1) {
        for (std::int32_t i = 0; i < n; ++i) {
            b[i] = value(i) * c;
        }
    } else {
        for (std::int32_t i = 0; i < n; ++i) {
            b[i] = value(i);
        }
    }
}

} // namespace

TSpectrumLength SpectrumLength(std::int64_t wanted, bool bLimitTo2Powers) noexcept
{
    if (wanted < 1) {
        return {0, false};
    }
    std::int64_t d = wanted;
    if (bLimitTo2Powers) {
        // The cut replaces the count that bWarn is measured against. A wanted count of 1000
        // becomes 512, and if the DFT accepts 512 no warning is given, although 488 samples go
        // unused.
        d = static_cast<std::int64_t>(std::bit_floor(static_cast<std::uint64_t>(d)));
    }
    // The cap of 2^27 also keeps the casts to 32 bits below lossless, however long the record is.
    std::int64_t n = std::min(d, SpectrumMaxLength);
    TRealDftSizes sizes;
    // The sizes are looked at only after the query has succeeded, and a negative size counts as a
    // refusal. A length of 1 ends the search without being queried.
    while (n > 1
           && (RealDftGetSize(static_cast<std::int32_t>(n), sizes) != RealDftOk
               || sizes.nPlanSize < 0 || sizes.nInitBufferSize < 0
               || sizes.nWorkBufferSize < 0)) {
        --n;
    }
    return {n, n != d};
}

// These names are also used as text in RegisterInterfaceItem and in the setters' Changed calls, so
// a renamed property must be renamed in all three places.
constexpr TPublishedProperty FFTProperties[] = {
    PublishedProperty<&TIOFFT::WindowTypeValue, &TIOFFT::SetWindowType>("WindowType",
                                                                      TypeInfoWindowType),
    PublishedProperty<&TIOFFT::GetLimitTo2Powers, &TIOFFT::SetLimitTo2Powers>("LimitTo2Powers",
                                                                              TypeInfoBoolean),
    PublishedProperty<&TIOFFT::GetMeasurementDataRange, &TIOFFT::SetMeasurementDataRange>(
        "MeasurementDataRange", TypeInfoMeasurementDataRange),
};
constinit const TPublishedClass TIOFFT::Published{&TCustomMIMO::Published, FFTProperties, {}};

TIOFFT::TIOFFT(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x100048, 0x1003E6, HelpContext, 39);
    // Compute has one branch for each of these two sample types and leaves the old spectrum in
    // place for another type, so a type added here needs a branch there.
    FSupportedDataTypesSI = dtFloat64 | dtUInt16;
    FTakeInputDomain = false;
    FSetUpOutputItems = false;
    EventSink().SetWaitOnAll(false);
}

TIOFFT::~TIOFFT() = default;

TCustomSignal *TIOFFT::NewInstance() const
{
    return CreateObject<TIOFFT>();
}

void TIOFFT::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    Output()->SetColorMode(TColorMode::cmAsSource);
    Output()->SetDomain(TDomain::dmFrequency);
    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "WindowType", 0x10037E, 5500);
    items.RegisterInterfaceItem(this, "LimitTo2Powers", 0x100273, 5500);
    items.RegisterInterfaceItem(this, "MeasurementDataRange", 0x100432, 5500);
}

// The null test comes first because the domain is read through the pointer.
bool TIOFFT::Compatible(ISource *aSource)
{
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
        && TInterfaced::Compatible(aSource);
}

void TIOFFT::Trace(std::u16string_view property, std::string_view value) const
{
    WideString name(TraceName);
    name += property;
    const WideString text = AnsiToWide(value);
    GlobalUsageStatistics().TraceValue(name, std::u16string_view(text));
}

void TIOFFT::SetWindowType(TWindowType value)
{
    const auto index = static_cast<std::size_t>(value);
    // The value is traced even when it equals the current one. An index beyond the name table
    // traces as empty text instead of reading past the table.
    Trace(u".WindowType", index < WindowTypeTraceNames.size() ? WindowTypeTraceNames[index] : "");
    if (value == FWindowType) {
        return;
    }
    FWindowType = value;
    const TComPtr<ISource> input = GetSource(0);
    // Without a length or an input the new window is just stored, and the next Compute uses it.
    // The window does not affect the transform length, so the buffer and the transformer's plan
    // stay as they are and UpdateLength is not needed.
    if (FSrcDataLength > 0 && input) {
        Compute(input.Get());
        Output()->Changed(ChangeNewData);
    }
    InterfaceItems().Changed("WindowType");
}

void TIOFFT::SetLimitTo2Powers(bool value)
{
    Trace(u".LimitTo2Powers", value ? "True" : "False");
    if (value == FLimitTo2Powers) {
        return;
    }
    FLimitTo2Powers = value;
    // The block's own SourceChanged handles these flags as if the input had changed, which derives
    // the length again and recomputes.
    PretendInputChanges(LengthFlags);
    InterfaceItems().Changed("LimitTo2Powers");
}

void TIOFFT::SetMeasurementDataRange(TMeasurementDataRange value)
{
    const auto index = static_cast<std::size_t>(value);
    Trace(u".MeasurementDataRange",
          index < MeasurementDataRangeTraceNames.size() ? MeasurementDataRangeTraceNames[index] : "");
    if (value == FMeasurementDataRange) {
        return;
    }
    FMeasurementDataRange = value;
    // The new-data flag matters here because the length can stay equal while the samples differ.
    // With 1000 samples and 500 pre-samples, both halves give 500, and only the offset in Compute
    // moves from 500 to 0.
    PretendInputChanges(LengthFlags);
    InterfaceItems().Changed("MeasurementDataRange");
}

bool TIOFFT::UpdateLength(ISource *aSource)
{
    const std::int64_t size = aSource->GetDataSize();
    const std::int64_t pre = aSource->GetPreSamples();
    std::int64_t wanted = size;
    switch (FMeasurementDataRange) {
    case TMeasurementDataRange::mdrAllSamples:
        break;
    case TMeasurementDataRange::mdrPostSamplesOnly:
        wanted = size - pre;
        break;
    case TMeasurementDataRange::mdrPreSamplesOnly:
        wanted = pre;
        break;
    }
    const TSpectrumLength length = SpectrumLength(wanted, FLimitTo2Powers);
    // This stands before the test for an unchanged length, so a shortened record asks for the
    // warning on each call, not just when the length changes.
    if (length.bWarn) {
        const std::array<std::uint32_t, 1> ids{TextLengthWarning};
        const std::array<Variant, 2> args{Variant(length.nLength), Variant(wanted)};
        (void)PromptRememberedMessage(
            ids, TPromptType::ptWarning, TPromptButtons::pbOK, HelpContext, args, false);
    }
    const std::int64_t n = length.nLength;
    // An unchanged length keeps the buffer, the pointers and the plan. The caller then recomputes
    // only if it has another reason to.
    if (n == FSrcDataLength) {
        return false;
    }
    FSrcDataLength = n;
    (void)Output()->SetDataSize(n / 2);
    const auto count = static_cast<std::int32_t>(n);
    FTransformer.SetCount(count);
    // The transform runs in place, so the one buffer must hold both the real input and the complex
    // result, two doubles per complex value. The larger need decides. The count has to be set
    // before the transformer is asked for its minimum.
    FFFTData.SetLength(n > 0 ? std::max(count, 2 * FTransformer.GetDestComplexLengthMinimum()) : 0);
    // The pointer is fetched after SetLength because resizing may move the data. With a length of
    // 0 the transformer gets null pointers.
    double *buffer = n > 0 ? FFFTData.Data().data() : nullptr;
    FTransformer.SetSrcReal(buffer);
    FTransformer.SetDestComplex(reinterpret_cast<TComplexDouble *>(buffer));
    if (n > 0) {
        // The layer plans the new length in the background while the samples are copied.
        FTransformer.Prepare();
    }
    return true;
}

void TIOFFT::Compute(ISource *aSource)
{
    const std::int64_t n = FSrcDataLength;
    if (n <= 0) {
        return;
    }
    // Pre-samples lie at the start of the record, so the other two ranges both begin at 0.
    const std::int64_t offset =
        FMeasurementDataRange == TMeasurementDataRange::mdrPostSamplesOnly
            ? aSource->GetPreSamples()
            : 0;
    const void *samples = aSource->GetDataPointer();
    // The record may hold fewer samples than the length was derived from. In that case the
    // previous spectrum stays untouched.
    if (samples == nullptr || offset < 0 || offset + n > aSource->GetDataSize()) {
        return;
    }
    double *b = FFFTData.Data().data();
    // A sine of amplitude A on a bin sums to A * n / 2 in the transform, which this factor brings
    // back to A. A constant c sums to n * c and comes out as 2 * c, which is why the magnitude
    // step at the end halves bin 0.
    const double scale = 2.0 / static_cast<double>(n);
    const auto count = static_cast<std::int32_t>(n);
    // The window (gain 1) is applied in the same pass as the scaled copy, in the order of
    // ApplyWindow: the scaled sample, times the table's value, times the constant.
    const TPreparedWindow window(FWindowType, count, 1.0);
    if (aSource->GetDataTypeSI() == dtUInt16) {
        // Code 0 stands for the input's minimum and code 65535 for its maximum. For a range of -1
        // to 1, q is 2 / 65535 and code 65535 gives -1 + 2 = 1. Offset and step are scaled up
        // front, rounded to single precision, so each sample costs one multiplication and one
        // addition.
        const auto m = static_cast<float>(aSource->GetMinVal());
        const auto q = static_cast<float>((aSource->GetMaxVal() - m) / 65535.0);
        const auto a = static_cast<double>(static_cast<float>(m * scale));
        const auto c = static_cast<double>(static_cast<float>(q * scale));
        const auto *codes = static_cast<const std::uint16_t *>(samples) + offset;
        FillWindowed(b, count, window, [&](std::int32_t i) { return a + c * codes[i]; });
    } else if (aSource->GetDataTypeSI() == dtFloat64) {
        const auto s = static_cast<double>(static_cast<float>(scale));
        const auto *x = static_cast<const double *>(samples) + offset;
        FillWindowed(b, count, window, [&](std::int32_t i) { return s * x[i]; });
    } else {
        return;
    }
    FTransformer.Execute();
    HalvedZeroBinMagnitudes(b, FData.data(), static_cast<std::int32_t>(FData.size()));
}

void TIOFFT::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomBaseOutput *output = Output();
    if ((dwChanges & ChangeOutputRange) != 0) {
        // The larger absolute limit counts because magnitudes have no sign. An input range of -1
        // to 3 gives an output range of 0 to 4.5.
        const double r = std::max(std::fabs(aSource->GetMinVal()), std::fabs(aSource->GetMaxVal()));
        output->SetMinMaxVal(0, 1.5 * r, false);
    }
    if ((dwChanges & (ChangeDataSize | ChangePreSamples)) != 0) {
        // Moved pre-samples force a recompute even at the same length. Going from 1000 samples
        // with 400 pre-samples to 1200 with 600 leaves 600 post-samples, but they start elsewhere.
        if (UpdateLength(aSource) || (dwChanges & ChangePreSamples) != 0) {
            dwChanges |= ChangeNewData;
        }
    }
    // The call names TCustomMIMO, so a handler of a class between it and this block does not run.
    // The mask keeps the input's own size, range and frequency scale from replacing those of the
    // spectrum.
    TCustomMIMO::SourceChanged(aSource, dwChanges & PassedFlags);
    // The pending size change covers a length that UpdateLength has just altered while the sample
    // frequency stayed the same.
    if ((dwChanges & ChangeSampleFrequency) != 0
        || (output->GetPendingChanges() & ChangeDataSize) != 0) {
        const double rate = aSource->GetSampleFrequency();
        if (rate == 0) {
            throw EZeroDivide();
        }
        // The output holds half the transform length, hence the factor 2. With 1000 samples at
        // 10000 Hz there are 500 bins and 2 * 500 / 10000 = 0.1 bins per Hz, which is one bin
        // every 10 Hz.
        output->SetBinsPerHz(2.0 * static_cast<double>(output->GetDataSize()) / rate);
    }
    if ((dwChanges & ChangeNewData) != 0) {
        Compute(aSource);
        output->Changed(ChangeStreamEnds);
    }
}

std::uint32_t TIOFFT::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    TUsageStatistics &statistics = GlobalUsageStatistics();
    WideString prefix(TraceName);
    prefix += u".Load";
    statistics.TracePrefixPush(prefix);
    // The destructor takes the prefix off again when the load throws as well, so later traces do
    // not carry it.
    struct TPop
    {
        TUsageStatistics &Statistics;
        ~TPop() { Statistics.TracePrefixPop(); }
    } pop{statistics};

    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // A window or range this block does not know loads as the default, and the load names
    // the field as damaged.
    const std::int32_t window = fields.ReadLongInt(ChunkWindow, 0);
    SetWindowType(StoredInRange(aIFF, window, 0, std::ssize(WindowTypeNames) - 1)
                      ? static_cast<TWindowType>(window)
                      : TWindowType::wtRectangle);
    // A missing field reads as -1 and so turns the limit on. This must match SaveData, which
    // leaves the field out in that case.
    SetLimitTo2Powers(fields.ReadLongInt(ChunkLimit, -1) != 0);
    const std::int32_t range = fields.ReadLongInt(ChunkDataRange, 1);
    SetMeasurementDataRange(
        StoredInRange(
            aIFF, range, 0, static_cast<std::int32_t>(TMeasurementDataRange::mdrPreSamplesOnly))
            ? static_cast<TMeasurementDataRange>(range)
            : TMeasurementDataRange::mdrPostSamplesOnly);
    if (const PChunkItem container = FirstOutputChunk(aChunk)) {
        TIFFHelper outputFields(aIFF, container);
        // The colour is read only when its field holds at least the four bytes of the integer.
        if (outputFields.Contains(SourceChunkColor)
            && outputFields.GetSize(SourceChunkColor) >= 4) {
            Output()->SetColor(outputFields.ReadLongInt(SourceChunkColor, 0));
        }
    }
    return result;
}

std::uint32_t TIOFFT::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    if (FWindowType != TWindowType::wtRectangle) {
        (void)fields.WriteLongInt(ChunkWindow, static_cast<std::int32_t>(FWindowType), true);
    } else {
        // A field left from an earlier save has to go, or the next load would bring the old window
        // back.
        fields.Remove(ChunkWindow);
    }
    if (!FLimitTo2Powers) {
        (void)fields.WriteLongInt(ChunkLimit, 0, true);
    } else {
        fields.Remove(ChunkLimit);
    }
    (void)fields.WriteLongInt(ChunkDataRange, static_cast<std::int32_t>(FMeasurementDataRange), true);
    return result;
}

} // namespace kelvara
