/*
 * Computes five sample-wise functions of one input signal: absolute value, square root, integral,
 * low pass and logarithm. Each block's SourceChanged reads the change flags, derives the output
 * range from the input's limits and, on ChangeNewData, writes the results to FData. Flags a block
 * handles itself are masked out of the call to TCustomMIMO::SourceChanged. The integrator and the
 * low pass carry one value from block to block, so their results depend on blocks arriving in
 * stream order. Setters with a changed value notify the interface item and ask for a recompute
 * through PretendInputChanges; loading goes through the same setters.
 */
#include "processing/blocks/TIOSingleInput.h"

#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "common/SeriesRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

constexpr double TwoPi = 6.283185307179586;
// The logarithm block both offers this value as a base and compares against it exactly, so the two
// uses must stay the same constant.
constexpr double EulerE = 2.718281828459045;
constexpr std::uint32_t RangeAndUnit = ChangeOutputRange | ChangeUnit;

// The same identifier serves loading and saving of a block's record, so changing one cuts the
// block off from settings already stored. An identifier has four characters, hence the trailing
// space in the last.
constexpr TFourChars ChunkIntegrate = TFourChars::FromText("INTS");
constexpr TFourChars ChunkLowPass = TFourChars::FromText("SLPF");
constexpr TFourChars ChunkLog = TFourChars::FromText("LOG ");

// True when at least one of the given flags is set, not only when all are; callers pass combined
// masks and rely on this.
bool Has(std::uint32_t changes, std::uint32_t flags) noexcept
{
    return (changes & flags) != 0;
}

} // namespace

// Absolute value

TIOABS::TIOABS(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x10004E, 0x1003DE, 669, 22);
}

TCustomSignal *TIOABS::NewInstance() const
{
    return CreateObject<TIOABS>();
}

void TIOABS::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    // The range flag is held back because the range here is not the input's; the unit flag still
    // goes through.
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~ChangeOutputRange);
    if (Has(dwChanges, ChangeOutputRange)) {
        Output()->SetMinMaxVal(0, aSource->GetMaxVal(), false);
    }
    if (Has(dwChanges, ChangeNewData)) {
        const std::span<const double> x = InputSamples(aSource);
        for (std::size_t i = 0; i < x.size(); ++i) {
            FData[i] = std::fabs(x[i]);
        }
    }
}

// Square root

TIOSqrt::TIOSqrt(IInterface *controller)
    : TCustomFloatBlock(controller)
{
    SetCatalogueEntry(0x100248, 0x1003F4, 674, 78);
}

TCustomSignal *TIOSqrt::NewInstance() const
{
    return CreateObject<TIOSqrt>();
}

void TIOSqrt::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    if (Has(dwChanges, ChangeOutputRange)) {
        const double max = aSource->GetMaxVal();
        // An input maximum of 16 gives the range 0 to 4. A maximum of 0 or less has no usable
        // root, so 1 stands in and the range keeps a width above zero.
        Output()->SetMinMaxVal(0, max > 0 ? std::sqrt(max) : 1, false);
    }
    if (Has(dwChanges, ChangeUnit)) {
        Output()->SetUnit(UnitSquareRoot(aSource->GetUnit(), true));
    }
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~RangeAndUnit);
    if (Has(dwChanges, ChangeNewData)) {
        const std::span<const double> x = InputSamples(aSource);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The test is written so that NaN fails it too and gives 0, as negative samples do.
            FData[i] = x[i] > 0 ? std::sqrt(x[i]) : 0;
        }
    }
}

// Integrator

constexpr TPublishedProperty IntegrateProperties[] = {
    PublishedProperty<&TIOIntegrate::GetPoleFrequency, &TIOIntegrate::SetPoleFrequency>(
        "PoleFrequency", TypeInfoDouble),
};
// constinit makes the compiler reject this table unless it is initialised statically, so it is
// ready before any dynamic initialiser runs. It links to the parent's table and adds the block's
// own properties.
constinit const TPublishedClass TIOIntegrate::Published{
    &TCustomMIMO::Published, IntegrateProperties, {}};

TIOIntegrate::TIOIntegrate(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x100050, 0x1003E8, 671, 48);
}

TCustomSignal *TIOIntegrate::NewInstance() const
{
    return CreateObject<TIOIntegrate>();
}

void TIOIntegrate::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    static constexpr std::array<double, 5> Offered{0, 0.001, 0.01, 0.1, 1};
    (void)AddFloatItem("PoleFrequency", 0x1001A6, 0, 100, Offered, UnitFrequency);
    // The field starts at 1, so this call is a real change and brings the item into line with the
    // value 0, a plain integral without leak.
    SetPoleFrequency(0);
}

void TIOIntegrate::SetPoleFrequency(double value)
{
    // The leak is defined over time only, so any value asked for in the frequency domain becomes
    // 0. Output() is tested first because the domain can only be read once there is an output.
    if (Output() != nullptr && Output()->GetDomain() == TDomain::dmFrequency) {
        value = 0;
    }
    if (Replace(FPoleFrequency, value)) {
        InterfaceItems().Changed("PoleFrequency");
        // The flags passed do not include ChangeStreamContinues, so the recompute starts from a
        // sum of 0 rather than adding the same block to the old sum.
        PretendInputChanges(ChangeNewData);
    }
}

void TIOIntegrate::SourceConnected()
{
    // The source with the highest index is taken; if there is none, domain and pole frequency stay
    // as they are.
    const TComPtr<ISource> input = GetSource(GetSourceCount() - 1);
    if (input) {
        // The domain must be set before SetPoleFrequency is called and before the inherited step,
        // since both the setter and SourceChanged choose their behaviour by the output's domain.
        Output()->SetDomain(input->GetDomain());
        const bool frequency = input->GetDomain() == TDomain::dmFrequency;
        InterfaceItems().SetEnabled("PoleFrequency", !frequency);
        if (frequency) {
            SetPoleFrequency(0);
        }
    }
    TInterfaced::SourceConnected();
}

void TIOIntegrate::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~RangeAndUnit);
    const bool newData = Has(dwChanges, ChangeNewData);
    const bool continues = Has(dwChanges, ChangeStreamContinues);
    const bool time = Output()->GetDomain() == TDomain::dmTime;
    // This reset has to come before the range below, which starts from FLastSum, and before
    // NewData, which goes on from it.
    if (newData && !continues) {
        FLastSum = 0;
    }
    // On continued blocks the range is renewed even without a range change, because the sum it is
    // centred on has moved.
    if (Has(dwChanges, 0x7) || (newData && continues)) {
        const double rate = time ? aSource->GetSampleFrequency() : aSource->GetBinsPerHz();
        const auto size = static_cast<double>(aSource->GetDataSize());
        const double span = rate != 0 ? size / rate : size;
        // The limits are those of an input resting at its minimum or maximum for the whole block.
        // With 1000 samples at 500 per second, a range of -5 to 5 and a last sum of 3, the span is
        // 2 and the output range -7 to 13.
        Output()->SetMinMaxVal(FLastSum + span * aSource->GetMinVal(),
                               FLastSum + span * aSource->GetMaxVal(), false);
    }
    if (Has(dwChanges, ChangeUnit)) {
        // Integrating multiplies the unit by that of the axis, so volts over time become volt
        // seconds.
        const WideString units[] = {aSource->GetUnit(), time ? UnitTime : UnitFrequency};
        Output()->SetUnit(UnitMultiply(units, true));
    }
    if (newData) {
        NewData(aSource);
    }
}

void TIOIntegrate::NewData(ISource *aSource)
{
    const std::span<const double> x = InputSamples(aSource);
    const double rate = Output()->GetDomain() == TDomain::dmTime ? aSource->GetSampleFrequency()
                                                                 : aSource->GetBinsPerHz();
    // Without a rate there is no step width, so the block is filled with zeros and the next one
    // starts from 0.
    if (rate == 0) {
        std::fill_n(FData.begin(), x.size(), 0.0);
        FLastSum = 0;
        return;
    }
    const double dt = 1 / rate;
    // The leak is a first-order step: at 1000 samples per second and a pole of 1 Hz, k is 1 -
    // 0.001 * 1 * 2π, about 0.9937, so each step keeps 99.37 % of the sum. A pole of 0 gives
    // exactly 1.
    const double k = FPoleFrequency == 0 ? 1.0 : 1 - dt * FPoleFrequency * TwoPi;
    double sum = FLastSum;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum = k * sum + x[i] * dt;
        if (std::isinf(sum)) [[unlikely]] {
            RaiseOverflow();
        }
        FData[i] = sum;
    }
    // Reached only when the whole block went through; after an overflow FLastSum still holds the
    // sum from before the block.
    FLastSum = sum;
}

std::uint32_t TIOIntegrate::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // The record starts as zero bytes, which read as a double are 0, the setting without leak.
    std::array<std::uint8_t, 8> record{};
    ReadRecord(aIFF, aChunk, ChunkIntegrate, record, 8);
    SetPoleFrequency(std::bit_cast<double>(record));
    return result;
}

std::uint32_t TIOIntegrate::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    // The double is stored by its bit pattern, so LoadData gets back exactly the same value.
    WriteRecord(aIFF, aChunk, ChunkIntegrate,
                std::bit_cast<std::array<std::uint8_t, 8>>(FPoleFrequency));
    return result;
}

// Low pass

constexpr TPublishedProperty LowPassProperties[] = {
    PublishedProperty<&TIOLowPass::GetFilterFrequency, &TIOLowPass::SetFilterFrequency>(
        "FilterFrequency", TypeInfoDouble),
    PublishedProperty<&TIOLowPass::GetGain, &TIOLowPass::SetGain>("Gain", TypeInfoDouble),
};
constinit const TPublishedClass TIOLowPass::Published{
    &TCustomMIMO::Published, LowPassProperties, {}};

TIOLowPass::TIOLowPass(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x100049, 0x1003EC, 661, 42);
    FShowUnitItem = false;
    FTakeInputDomain = false;
}

TCustomSignal *TIOLowPass::NewInstance() const
{
    return CreateObject<TIOLowPass>();
}

void TIOLowPass::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    static constexpr std::array<double, 18> Frequencies{
        1,     5,      10,     50,      100,     500,      1000,     5000,     10000,
        50000, 100000, 500000, 1000000, 5000000, 10000000, 50000000, 100000000, 500000000};
    static constexpr std::array<double, 7> Gains{0.1, 0.5, 1, 5, 10, 50, 100};
    (void)AddFloatItem("FilterFrequency", 0x100103, 0.0001, 500000000, Frequencies,
                       UnitFrequency);
    (void)AddFloatItem("Gain", 0x100102, -1000000, 1000000, Gains);
    // The fields start at 1001 and 2, values that differ from these defaults, so both setters see
    // a change and update their items.
    SetFilterFrequency(1000);
    SetGain(1);
}

bool TIOLowPass::Compatible(ISource *aSource)
{
    // The null test must stay first, as the domain is read from the same pointer. Time is required
    // because NewData relates the filter frequency to the sample frequency.
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
           && TInterfaced::Compatible(aSource);
}

void TIOLowPass::SetFilterFrequency(double value)
{
    if (Replace(FFilterFrequency, value)) {
        InterfaceItems().Changed("FilterFrequency");
        // The range flag is not needed here: each output is a weighted mean of earlier output and
        // scaled input, so the frequency does not move the limits, whereas the gain does.
        PretendInputChanges(ChangeNewData);
    }
}

void TIOLowPass::SetGain(double value)
{
    if (Replace(FGain, value)) {
        InterfaceItems().Changed("Gain");
        PretendInputChanges(ChangeNewData | ChangeOutputRange);
    }
}

void TIOLowPass::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~ChangeOutputRange);
    if (Has(dwChanges, ChangeOutputRange)) {
        const double low = FGain * aSource->GetMinVal();
        const double high = FGain * aSource->GetMaxVal();
        // A negative gain swaps the limits. An input of -1 to 3 with gain -2 gives low 2 and high
        // -6, which are passed as -6 to 2.
        if (FGain >= 0) {
            Output()->SetMinMaxVal(low, high, false);
        } else {
            Output()->SetMinMaxVal(high, low, false);
        }
    }
    if (Has(dwChanges, ChangeNewData)) {
        NewData(aSource, dwChanges);
    }
}

void TIOLowPass::NewData(ISource *aSource, std::uint32_t dwChanges)
{
    const std::span<const double> x = InputSamples(aSource);
    // Returning here protects the read of x[0] below and leaves FLastValue for the next block of
    // the stream.
    if (x.empty()) {
        return;
    }
    // The share of the old output kept per sample. A filter frequency of 1000 at 100000 samples
    // per second gives exp(-0.0628), about 0.939; b then takes the remaining 0.061 times the gain,
    // so a constant input settles at gain times its value.
    const double a = std::exp(-CheckedDivide(TwoPi * FFilterFrequency, aSource->GetSampleFrequency()));
    const double b = FGain * (1 - a);
    // Starting from FGain * x[0] makes the first output exactly that value, since a and 1 - a add
    // up to 1; there is no rise from 0. FLastValue already includes the gain and is not scaled
    // again.
    double y = Has(dwChanges, ChangeStreamContinues) ? FLastValue : FGain * x[0];
    double *out = FData.data();
    for (std::size_t i = 0; i < x.size(); ++i) {
        y = y * a + b * x[i];
        out[i] = y;
    }
    FLastValue = y;
}

std::uint32_t TIOLowPass::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // The fallback pair repeats the defaults of CreateSubObjects, and its order, frequency then
    // gain, must match SaveData.
    const auto [frequency, gain] = ReadDoublePair(aIFF, aChunk, ChunkLowPass, {1000.0, 1.0}, 8);
    SetFilterFrequency(frequency);
    SetGain(gain);
    return result;
}

std::uint32_t TIOLowPass::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    WriteDoublePair(aIFF, aChunk, ChunkLowPass, {FFilterFrequency, FGain});
    return result;
}

// Logarithm

constexpr TPublishedProperty LogProperties[] = {
    PublishedProperty<&TIOLog::GetGain, &TIOLog::SetGain>("Gain", TypeInfoDouble),
    PublishedProperty<&TIOLog::GetBase, &TIOLog::SetBase>("Base", TypeInfoDouble),
};
constinit const TPublishedClass TIOLog::Published{&TCustomMIMO::Published, LogProperties, {}};

TIOLog::TIOLog(IInterface *controller)
    : TInterfaced(controller)
{
    SetDescriptionID(0x1003EB);
    SetHelpContext(675);
    FImageIndex = 55;
    FShowUnitItem = false;
    FSnapRangeToStd = false;
    FCopyDataDistribution = false;
    FSupportedDataTypesSI = dtFloat64 | dtUInt16;
}

TCustomSignal *TIOLog::NewInstance() const
{
    return CreateObject<TIOLog>();
}

void TIOLog::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    static constexpr std::array<double, 3> Gains{1, 10, 20};
    static constexpr std::array<double, 3> Bases{2, EulerE, 10};
    (void)AddFloatItem("Gain", 0x100102, 0, 1000000, Gains);
    (void)AddFloatItem("Base", 0x1002A3, 0, 1000000, Bases);
    Output()->SetColorMode(TColorMode::cmAsSource);
    Output()->SetDataDistribution(2);
    // SetGain already composes a name while the base is still 0; the calls that follow replace it
    // with the final one.
    SetGain(20);
    SetBase(10);
    ComposeName();
}

void TIOLog::ComposeName()
{
    const auto number = [](double value) {
        return WideString(Trim(FloatToStrSI(value, 6, 3, false)));
    };
    WideString name = number(FGain) + u"*";
    // An exact comparison: the natural form of the name appears only for the offered constant,
    // while a typed 2.718 is shown as a number.
    if (FBase != EulerE) {
        name += UITexts.GetItem(0x1002A0) + number(FBase);
    } else {
        name += UITexts.GetItem(0x1002A1);
    }
    SetName(name);
}

void TIOLog::SetGain(double value)
{
    if (Replace(FGain, value)) {
        InterfaceItems().Changed("Gain");
        PretendInputChanges(0xA0000001U);
        ComposeName();
    }
}

void TIOLog::SetBase(double value)
{
    if (Replace(FBase, value)) {
        InterfaceItems().Changed("Base");
        PretendInputChanges(0xA0000001U);
        ComposeName();
    }
}

// The three common bases have their own functions because a quotient of logarithms can miss whole
// results: log10(1000) is 3, while log(1000) / log(10) may come out just below it.
double TIOLog::Log(double value) const noexcept
{
    if (FBase == 2) {
        return std::log2(value);
    }
    if (FBase == EulerE) {
        return std::log(value);
    }
    if (FBase == 10) {
        return std::log10(value);
    }
    return std::log(value) / std::log(FBase);
}

void TIOLog::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~ChangeOutputRange);
    // Resolution counts as well, because the lower limit below is derived from it when the input
    // range reaches 0 or less.
    if (Has(dwChanges, ChangeOutputRange | ChangeResolution)) {
        const double m = aSource->GetMinVal();
        const double max = aSource->GetMaxVal();
        // Where the minimum has no logarithm, the lower limit is set 4 bits below the input's
        // resolution. For -10 to 10 at 12 bits it is 10 / 65536, about 0.000153, or roughly -76
        // with gain 20 and base 10; the upper limit is 20. NiceSpanForDivisions may then adjust
        // both.
        const double bottom =
            m > 0 ? m : max / std::exp2(static_cast<double>(aSource->GetResolution()) + 4);
        double low = FGain * Log(bottom);
        double high = FGain * Log(max);
        if (!std::isfinite(low)) {
            low = -70;
        }
        if (!std::isfinite(high)) {
            high = -200;
        }
        (void)NiceSpanForDivisions(low, high);
        Output()->SetMinMaxVal(low, high, false);
    }
    if (Has(dwChanges, ChangeNewData)) {
        NewData(aSource);
    }
}

void TIOLog::NewData(ISource *aSource)
{
    const void *data = aSource->GetDataPointer();
    const std::int64_t size = aSource->GetDataSize();
    if (data == nullptr || size <= 0) {
        return;
    }
    // The smaller of the two sizes bounds the loops, so neither the input nor FData is overrun.
    const std::size_t n = std::min(FData.size(), static_cast<std::size_t>(size));
    // NaN fails the test as well and gets the fixed floor of -1000, which the gain does not scale.
    const auto put = [this](std::size_t i, double v) {
        FData[i] = v > 0 ? FGain * Log(v) : -1000;
    };
    switch (aSource->GetDataTypeSI()) {
    case dtFloat64: {
        const auto *x = static_cast<const double *>(data);
        for (std::size_t i = 0; i < n; ++i) {
            put(i, x[i]);
        }
        break;
    }
    case dtUInt16: {
        const auto *codes = static_cast<const std::uint16_t *>(data);
        const double m = aSource->GetMinVal();
        // Code 0 stands for the input minimum and 65535 for the maximum. With a range of 0 to 10,
        // code 6553 gives about 1.0, whose logarithm is close to 0.
        const double step = (aSource->GetMaxVal() - m) / 65535;
        for (std::size_t i = 0; i < n; ++i) {
            put(i, m + codes[i] * step);
        }
        break;
    }
    // For other data types FData keeps its previous contents.
    default:
        break;
    }
}

std::uint32_t TIOLog::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    const auto [gain, base] = ReadDoublePair(aIFF, aChunk, ChunkLog, {20.0, 10.0}, 8);
    SetGain(gain);
    SetBase(base);
    return result;
}

std::uint32_t TIOLog::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    // Gain comes first and base second, the order in which LoadData takes the pair apart.
    WriteDoublePair(aIFF, aChunk, ChunkLog, {FGain, FBase});
    return result;
}

} // namespace kelvara
