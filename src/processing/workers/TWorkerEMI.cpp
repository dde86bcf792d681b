#include "processing/workers/TWorkerEMI.h"

#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {
namespace {

struct TUnitRow
{
    // Added to the spectrum's dB of the input's peak amplitude.
    double Offset;
    // The display range before the shift by the input range.
    double Max;
    double Min;
};

// By TWorkerEMIOutputUnit.
constexpr std::array<TUnitRow, 6> UnitRows{{{0, -20, -120},
                                            {-3.010299957, -20, -120},
                                            {56.989700043, 40, -60},
                                            {116.989700043, 100, 0},
                                            {94.769700043, 80, -20},
                                            {9.999700043, -10, -110}}};

// The limit lines: the axis from the first band edge in steps of 10 MHz, the band edges on
// it and the levels of each class below and above 230 MHz in the spectrum's own dB.
constexpr double LimitAxisStart = 30000000;
constexpr double LimitAxisStep = 10000000;
constexpr std::array<double, 3> LimitBandEdges{30000000, 230000000, 1000000000};
constexpr std::array<double, 2> ClassALevels{-54.769700043, -47.769700043};
constexpr std::array<double, 2> ClassBLevels{-64.769700043, -57.769700043};

// Flags of the limit-line objects: continuous, a whole block.
constexpr std::uint32_t LimitFlags = DataFlagContinuous | DataFlagEnds;

// The row of a unit; the dB row for an ordinal outside the enumeration.
const TUnitRow &RowOf(TWorkerEMIOutputUnit unit) noexcept
{
    const auto index = static_cast<std::size_t>(unit);
    return index < UnitRows.size() ? UnitRows[index] : UnitRows[0];
}

// The input range in dB relative to 0.2, rounded to a multiple of 10; 0 without a range.
double RangeShift(double inputRange)
{
    if (!(inputRange > 0) || !std::isfinite(inputRange)) {
        return 0;
    }
    return 10.0 * static_cast<double>(Round(2 * std::log10(inputRange / 0.2)));
}

// A linear axis from start in steps of delta with `count` points.
TComPtr<IJXData> LinearAxis(double start, double delta, std::int32_t count, const WideString &unit)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(start);
    axis->SetDelta(delta);
    axis->SetArray(axis->GetArray()->Slice(0, count));
    axis->SetUnit(unit);
    return axis;
}

// Data of `values` on base, built by the factory.
TComPtr<IJXData> BuildOnBase(IJXData *base, TComPtr<IArrayNew> values)
{
    const TComPtr<IJXDataFactory> factory = CreateDataFactory(nullptr);
    factory->SetBase(TComPtr<IJXData>(base));
    factory->SetArray(std::move(values));
    factory->SetFlags(LimitFlags);
    return factory->Build();
}

// The index data of the band edges on the limit axis.
TComPtr<IJXData> BandEdges(IJXData *limitAxis)
{
    // The edges lie on whole axis positions; the array layer makes no fractional index
    // arrays.
    std::array<TIndex32, LimitBandEdges.size()> positions{};
    for (std::size_t i = 0; i < LimitBandEdges.size(); ++i) {
        positions[i].nIndex =
            static_cast<std::int32_t>((LimitBandEdges[i] - LimitAxisStart) / LimitAxisStep);
    }
    return BuildOnBase(
        limitAxis,
        TJXArray::CreateOfRaw(
            vtIndex32, positions.data(), static_cast<std::int32_t>(positions.size()), 0));
}

TComPtr<IJXData> LimitLine(IJXData *bandEdges, const std::array<double, 2> &levels)
{
    return BuildOnBase(bandEdges,
                       TJXArray::CreateOfRaw(
                           vtFloat64, levels.data(), static_cast<std::int32_t>(levels.size()), 0));
}

} // namespace

constexpr TPublishedProperty WorkerEMIProperties[] = {
    PublishedProperty<&TWorkerEMI::GetMode, &TWorkerEMI::SetMode>("Mode", TypeInfoWorkerEMIMode),
    PublishedProperty<&TWorkerEMI::GetAntennaAttenuation, &TWorkerEMI::SetAntennaAttenuation>(
        "AntennaAttenuation", TypeInfoDouble),
    PublishedProperty<&TWorkerEMI::GetProbeAttenuation, &TWorkerEMI::SetProbeAttenuation>(
        "ProbeAttenuation", TypeInfoDouble),
    PublishedProperty<&TWorkerEMI::GetADCSpurCompensation, &TWorkerEMI::SetADCSpurCompensation>(
        "ADCSpurCompensation", TypeInfoBoolean),
    PublishedProperty<&TWorkerEMI::GetOutputUnit, &TWorkerEMI::SetOutputUnit>(
        "OutputUnit", TypeInfoWorkerEMIOutputUnit),
    PublishedProperty<&TWorkerEMI::GetFrequencyMin, &TWorkerEMI::SetFrequencyMin>("FrequencyMin",
                                                                                  TypeInfoDouble),
};
constexpr TPublishedMethod WorkerEMIMethods[] = {PublishedMethod<&TWorkerEMI::Clear>("Clear")};
constinit const TPublishedClass TWorkerEMI::Published{
    &TJXDataWorkerSIMO::Published, WorkerEMIProperties, WorkerEMIMethods};

TWorkerEMI::TWorkerEMI()
    : FWorkerFourier(NewWorker<TWorkerFourier>())
    , FWorkerMaxHold(NewWorker<TWorkerMaxDetector>())
    , FWorkerAverage(NewWorker<TWorkerAverage>())
{
    FWorkerFourier->SetWindowType(TWindowType::wtFlatTop);
    FWorkerFourier->SetDecibels(true);
    FWorkerFourier->FOnPropertyChanged =
        TOnPropertyChanged(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
}

TWorkerEMI::~TWorkerEMI()
{
    FWorkerFourier->FOnPropertyChanged = {};
    FWorkerFourier->Free();
    FWorkerMaxHold->Free();
    FWorkerAverage->Free();
}

void TWorkerEMI::Clear()
{
    FWorkerMaxHold->Clear();
    FWorkerAverage->Clear();
}

void TWorkerEMI::SetMode(TWorkerEMIMode value)
{
    if (value == FMode) {
        return;
    }
    FMode = value;
    Clear();
    // The averaging modes stand in the order of their counts 2, 4, … 32.
    const int averaging =
        static_cast<int>(value) - static_cast<int>(TWorkerEMIMode::WorkerEMIMode_Average2);
    if (averaging >= 0 && averaging < 5) {
        FWorkerAverage->SetCount(TSaverCount{2} << averaging);
    }
    PropertyChanged("Mode");
}

void TWorkerEMI::SetAntennaAttenuation(double value)
{
    ChangeProperty(FAntennaAttenuation, value, "AntennaAttenuation");
}

void TWorkerEMI::SetProbeAttenuation(double value)
{
    ChangeProperty(FProbeAttenuation, value, "ProbeAttenuation");
}

void TWorkerEMI::SetADCSpurCompensation(bool value)
{
    if (value != FADCSpurCompensation) {
        FADCSpurCompensation = value;
        Clear();
        PropertyChanged("ADCSpurCompensation");
    }
}

void TWorkerEMI::SetOutputUnit(TWorkerEMIOutputUnit value)
{
    ChangeProperty(FOutputUnit, value, "OutputUnit");
}

void TWorkerEMI::SetFrequencyMin(double value)
{
    ChangeProperty(FFrequencyMin, value, "FrequencyMin");
}

TComPtr<IJXData> TWorkerEMI::GetEmptyResult(std::int32_t)
{
    TComPtr<TJXDataRanged> result = CreateRangedData(vtFloat64, -120, 0, UnitDecibel, 0);
    result->SetBase(SubData(LinearAxis(0, 1, 1, UnitFrequency).Get(), 0, 0));
    return result;
}

WideString TWorkerEMI::EMIOutputUnitText(TWorkerEMIOutputUnit unit)
{
    const WideString &volt = GlobalUnitText(0x1000A4);
    switch (unit) {
    case TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dB:
        return UnitDecibel;
    case TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBV:
        return UnitDecibel + volt;
    case TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBmV:
        return UnitDecibel + u"m" + volt;
    case TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBuV:
        return UnitDecibel + u"µ" + volt;
    case TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBuVdivm_at10m:
        return UnitDivide(UnitDecibel + u"µ" + volt, GlobalUnitText(0x100123), true);
    case TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBm:
        return UnitDecibel + u"m";
    }
    return u"?";
}

void TWorkerEMI::EMIDisplayRange(TWorkerEMIOutputUnit unit,
                                 double inputRange,
                                 double &min,
                                 double &max)
{
    const TUnitRow &row = RowOf(unit);
    const double shift = RangeShift(inputRange);
    min = row.Min + shift;
    max = row.Max + shift;
}

void TWorkerEMI::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    double shift = 0;
    if (const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(input)) {
        shift = RangeShift(ranged->GetMax());
    }
    shift -= FAntennaAttenuation + FProbeAttenuation;

    // The spectrum worker takes 20·log10 of the amplitudes in the pass that makes them,
    // which is left to this worker: a kept spectrum takes them straight from there.
    TComPtr<IJXData> decibels;
    FWorkerFourier->ProcessLeavingDecibels(decibels, input.Get());
    if (!decibels) {
        return;
    }
    const TComPtr<IJXDataLinear> frequencies = Query<IJXDataLinear>(decibels->GetBase());
    const TComPtr<IArrayNew> bins = decibels->GetArray();
    const std::int32_t binCount = bins ? bins->GetLength() : 0;
    const double binWidth = frequencies ? frequencies->GetDelta() : 0;

    // The limit lines reach the end of the spectrum; a spectrum ending below the first band
    // edge has none.
    const double limitPoints = std::round((binWidth * binCount - LimitAxisStart) / LimitAxisStep);
    const std::int32_t limitCount =
        std::isfinite(limitPoints) ? static_cast<std::int32_t>(std::clamp(
            limitPoints, 0.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())))
                                   : 0;
    const TComPtr<IJXData> limitAxis =
        LinearAxis(LimitAxisStart,
                   LimitAxisStep,
                   limitCount,
                   frequencies ? frequencies->GetUnit() : UnitFrequency);
    const TComPtr<IJXData> bandEdges = BandEdges(limitAxis.Get());

    TComPtr<IJXData> spectrum = decibels;
    std::int32_t skipped = 0;
    if (FFrequencyMin > 0 && frequencies && binCount > 0 && binWidth > 0) {
        // Bins below FrequencyMin go; beyond the spectrum nothing is left.
        const double first = std::floor(FFrequencyMin / binWidth);
        skipped = first >= binCount ? binCount : static_cast<std::int32_t>(std::max(first, 0.0));
        spectrum = SubData(decibels.Get(), bins->GetLow() + skipped, binCount - skipped);
    }
    TCustomWorkerSaverSISO *keeper = nullptr;
    if (FMode == TWorkerEMIMode::WorkerEMIMode_MaxHold) {
        keeper = FWorkerMaxHold.Get();
    } else if (FMode != TWorkerEMIMode::WorkerEMIMode_Normal) {
        keeper = FWorkerAverage.Get();
    }
    if (keeper && keeper->TakesInPlace(spectrum.Get())) {
        // The kept spectrum takes each piece of decibels as it is made, its next values
        // fetched while a piece is made; the bins below FrequencyMin are not made at all.
        FWorkerFourier->DecibelPieces(
            skipped,
            binCount,
            [&](const double *values, std::int32_t first, std::int32_t count) {
                keeper->CombineInPlace(values, first - skipped, count);
            },
            keeper->CombineTarget());
        TComPtr<IJXData> kept;
        keeper->ProcessCombined(kept, spectrum.Get());
        spectrum = kept;
    } else {
        FWorkerFourier->WriteDecibels();
        if (keeper) {
            TComPtr<IJXData> kept;
            keeper->Process(kept, spectrum.Get());
            spectrum = kept;
        }
    }

    const TUnitRow &row = RowOf(FOutputUnit);
    const WideString unitText = EMIOutputUnitText(FOutputUnit);
    const std::array<TComPtr<IJXData>, 3> results{spectrum,
                                                  LimitLine(bandEdges.Get(), ClassALevels),
                                                  LimitLine(bandEdges.Get(), ClassBLevels)};
    const auto outputs = static_cast<std::int32_t>(std::min(FOutput.size(), results.size()));
    for (std::int32_t i = 0; i < outputs; ++i) {
        if (const PIJXData slot = GetOutput(i)) {
            const TComPtr<IJXData> ranged = DataWithRange(
                results[i].Get(), row.Min + shift - row.Offset, row.Max + shift - row.Offset);
            *slot = ScaleData(ranged.Get(), 1, row.Offset, unitText);
        }
    }
}

} // namespace kelvara
