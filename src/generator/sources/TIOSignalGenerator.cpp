/*
 * Produces a signal on a time axis by driving a TWorkerSignalGenerator, which holds most of the
 * settings; the sample frequency lives in the step of FLinearBase. The setters of the signal and
 * sampling settings bring a value into range, compare it with the present one, store it and call
 * SettingChanged, which announces the item and runs Regenerate. While FUpdateCount is above 0,
 * Regenerate only sets FNewDataNeeded, and the EndUpdate that reaches 0 does the work once.
 * Creation, loading and HoldChanges rely on this count, so a hold needs its matching release.
 */
#include "generator/sources/TIOSignalGenerator.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "generator/model/GeneratorTexts_p.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"
#include "synthesis/TWorkerSignalGenerator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace kelvara {
namespace {

constexpr TFourChars ChunkSettings = TFourChars::FromText("SOGE");
constexpr TFourChars ChunkDataSize = TFourChars::FromText("DASI");
constexpr TFourChars ChunkSampleFrequency = TFourChars::FromText("SAFR");
constexpr TFourChars SourceContainerType = TFourChars::FromText("SRC ");
constexpr TUICategory SignalCategory = 5500;
constexpr TUICategory SamplingCategory = 4700;
constexpr std::uint32_t BitTextID = 0x1000A0;

// The settings record: little-endian, 56 bytes.
struct TSettingsRecord
{
    // Members follow the byte layout of the saved record. Padding spells out the 4 bytes that
    // align Frequency to offset 8, which gives 2 * 4 + 5 * 8 + 2 * 4 = 56 without hidden gaps.
    std::int32_t SignalType;
    std::int32_t Padding;
    double Frequency;
    // Degrees in the record, while GetPhase and SetPhase count in turns: 0.25 is stored as 90.
    double PhaseDegrees;
    double Amplitude;
    double Offset;
    double Symmetry;
    std::int32_t Resolution;
    std::int32_t FixedRange;
};
// The record is written and read as raw bytes, so its size and the byte order of the machine are
// part of the format.
static_assert(sizeof(TSettingsRecord) == 56);
static_assert(std::endian::native == std::endian::little);

// A clamp that lets no value through that is not a finite number.
bool Clamped(double value, double low, double high, double &result)
{
    // NaN fails here too, and result then keeps its old content; std::clamp alone would hand a NaN
    // through.
    if (!std::isfinite(value)) {
        return false;
    }
    result = std::clamp(value, low, high);
    return true;
}

TComPtr<IJXDataLinear> NewTimeAxis(double sampleFrequency)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    // The step is the sample interval, 1 MHz giving 0.000001 s. The argument must not be 0;
    // SetSampleFrequency ensures that with its lower limit of 0.01.
    axis->SetDelta(1 / sampleFrequency);
    axis->SetUnit(UnitTime);
    return TComPtr<IJXDataLinear>(axis);
}

} // namespace

// The texts of the signal and sampling settings appear again in CreateSubObjects and in the calls
// of SettingChanged, and have to be changed together.
constexpr TPublishedProperty IOSignalGeneratorProperties[] = {
    PublishedProperty<&TIOSignalGenerator::SignalType, &TIOSignalGenerator::SetSignalType>(
        "SignalType", TypeInfoSignalTypeSoft),
    PublishedProperty<&TIOSignalGenerator::GetFrequency, &TIOSignalGenerator::SetFrequency>(
        "Frequency", TypeInfoDouble),
    PublishedProperty<&TIOSignalGenerator::GetPhase, &TIOSignalGenerator::SetPhase>(
        "Phase", TypeInfoAngle),
    PublishedProperty<&TIOSignalGenerator::GetAmplitude, &TIOSignalGenerator::SetAmplitude>(
        "Amplitude", TypeInfoDouble),
    PublishedProperty<&TIOSignalGenerator::GetOffset, &TIOSignalGenerator::SetOffset>(
        "Offset", TypeInfoDouble),
    PublishedProperty<&TIOSignalGenerator::GetSymmetry, &TIOSignalGenerator::SetSymmetry>(
        "Symmetry", TypeInfoPercentage),
    PublishedProperty<&TIOSignalGenerator::GetSampleFrequency,
                      &TIOSignalGenerator::SetSampleFrequency>("SampleFrequency",
                                                               TypeInfoDouble),
    PublishedProperty<&TIOSignalGenerator::DataLength, &TIOSignalGenerator::SetDataLength>(
        "DataLength", TypeInfoDataSize),
    PublishedProperty<&TIOSignalGenerator::GetResolution, &TIOSignalGenerator::SetResolution>(
        "Resolution", TypeInfoInteger),
    PublishedProperty<&TIOSignalGenerator::GetModulationMode,
                      &TIOSignalGenerator::SetModulationMode>("ModulationMode",
                                                              TypeInfoGeneratorInputMode),
    PublishedProperty<&TIOSignalGenerator::FixedRange, &TIOSignalGenerator::SetFixedRange>(
        "FixedRange", TypeInfoBoolean),
    PublishedProperty<&TIOSignalGenerator::GetRangeMin, &TIOSignalGenerator::SetRangeMin>(
        "RangeMin", TypeInfoDouble),
    PublishedProperty<&TIOSignalGenerator::GetRangeMax, &TIOSignalGenerator::SetRangeMax>(
        "RangeMax", TypeInfoDouble),
};
constinit const TPublishedClass TIOSignalGenerator::Published{
    &TCustomMIMO::Published, IOSignalGeneratorProperties, {}};

// The base class gets the factory for the worker, and FWorkerSignalGenerator is a typed pointer to
// that same object. The static_cast is unchecked, so it has to name the class given to NewWorker.
TIOSignalGenerator::TIOSignalGenerator(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerSignalGenerator, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerSignalGenerator(static_cast<TWorkerSignalGenerator *>(FWorker.Get()))
{}

TIOSignalGenerator::~TIOSignalGenerator() = default;

TCustomSignal *TIOSignalGenerator::NewInstance() const
{
    return CreateObject<TIOSignalGenerator>();
}

void TIOSignalGenerator::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    FWorkerSignalGenerator->SetUseInputBaseLow(true);
    FWorkerSignalGenerator->SetAutoDetermineRange(true);
    FLinearBase = NewTimeAxis(1000000);
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->InterfaceItems().SetVisible("UnitUI", true);
        output->SetOutputRangeSnapToStd(true);
        output->SetUnitEx(GlobalUnitText(VoltTextID), /*bForce=*/false);
    }
    SetNameID(0x100052);
    SetDescriptionID(0x100401);
    SetHelpContext(657);
    FImageIndex = 94;
    // Deferred until the set-up is finished.
    FUpdateCount = 1;
    SetSignalType(TSignalTypeSoft::ssSine);
    // Together with the sampling defaults below this gives 10000 / 1000000 = 10 ms of signal, that
    // is 100 periods of 100 samples.
    SetFrequency(10000);
    SetPhase(0);
    SetAmplitude(10);
    SetOffset(0);
    SetSymmetry(0.5);
    SetSampleFrequency(1000000);
    SetDataLength(10000);

    TJxInterfaceItemListObject &items = InterfaceItems();
    const auto item = [&](const char *name, std::uint32_t textID, TUICategory category) {
        return dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, name, textID, category));
    };
    const WideString &volt = GlobalUnitText(VoltTextID);
    item("SignalType", 0x1000FF, SignalCategory);
    if (TJxPropertyObject *p = item("Frequency", 0x100103, SignalCategory)) {
        // These bounds repeat the ones in SetFrequency, which limits the value itself; keep the
        // two in step. The same holds for the other items below with a minimum and maximum.
        p->AddAttributeFloatMin(0.01, false);
        p->AddAttributeFloatMax(500000000, false);
        p->AddAttributeJxUnit(UnitFrequency, false);
        constexpr double allowed[] = {1, 5, 10, 50, 100, 500, 1000, 5000, 10000, 50000};
        p->AddAttributeAllowedSet(allowed);
    }
    if (TJxPropertyObject *p = item("Phase", 0x100104, SignalCategory)) {
        // In turns, so 0.125 is 45 degrees. 1 is left out since SetPhase turns it into 0.
        constexpr double allowed[] = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75};
        p->AddAttributeAllowedSet(allowed);
    }
    if (TJxPropertyObject *p = item("Amplitude", 0x100100, SignalCategory)) {
        p->AddAttributeFloatMin(-1000, false);
        p->AddAttributeFloatMax(1000, false);
        p->AddAttributeJxUnit(volt, false);
        constexpr double allowed[] = {0.1, 0.5, 1, 5, 10, 50};
        p->AddAttributeAllowedSet(allowed);
    }
    if (TJxPropertyObject *p = item("Offset", 0x100101, SignalCategory)) {
        p->AddAttributeFloatMin(-1000, false);
        p->AddAttributeFloatMax(1000, false);
        p->AddAttributeJxUnit(volt, false);
        constexpr double allowed[] = {0, 0.1, 0.2, 0.4, 0.5, 1, 2, 4, 5, 10, 20, 40};
        p->AddAttributeAllowedSet(allowed);
    }
    if (TJxPropertyObject *p = item("Symmetry", 0x1000FE, SignalCategory)) {
        constexpr double allowed[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
        p->AddAttributeAllowedSet(allowed);
    }
    item("ModulationMode", 0x1002DD, SignalCategory);
    if (TJxPropertyObject *p = item("SampleFrequency", 0x10006B, SamplingCategory)) {
        p->AddAttributeFloatMin(0.01, false);
        p->AddAttributeFloatMax(1000000000, false);
        p->AddAttributeJxUnit(UnitFrequency, false);
        std::array<double, 21> allowed{};
        double decade = 100;
        for (std::size_t i = 0; i < allowed.size(); ++i) {
            // Steps of 1, 2 and 5 in each decade: 100, 200, 500, 1000 and so on. The 21 entries
            // cover seven decades and end at 500000000.
            allowed[i] = decade * std::array{1.0, 2.0, 5.0}[i % 3];
            if (i % 3 == 2) {
                decade *= 10;
            }
        }
        p->AddAttributeAllowedSet(allowed);
    }
    if (TJxPropertyObject *p = item("DataLength", 0x10006D, SamplingCategory)) {
        p->AddAttributeIntMin(2);
        p->AddAttributeIntMax(10000000);
    }
    if (TJxPropertyObject *p = item("Resolution", 0x100105, SamplingCategory)) {
        p->AddAttributeIntMin(4);
        p->AddAttributeIntMax(52);
        p->AddAttributeJxUnit(GlobalUnitText(BitTextID), false);
        constexpr std::int32_t allowed[] = {8, 10, 12, 14, 16, 20, 24};
        p->AddAttributeAllowedSet(allowed);
    }
    items.SetVisible("Resolution", false);
}

void TIOSignalGenerator::AfterInitialize()
{
    TInterfaced::AfterInitialize();
    // Closes the hold opened in CreateSubObjects. If a default differed from what the worker had,
    // new data is marked as needed and the first signal is generated here, once, unless another
    // hold is still open.
    EndUpdate();
}

void TIOSignalGenerator::SettingChanged(std::string_view itemName)
{
    InterfaceItems().Changed(itemName);
    Regenerate();
}

void TIOSignalGenerator::SetWorkerNumber(double value,
                                         double low,
                                         double high,
                                         double (TWorker::*get)() const noexcept,
                                         void (TWorker::*set)(double) noexcept,
                                         std::string_view itemName)
{
    // Clamped writes the limited number back into value before the comparison, so the order of the
    // two tests matters. SetAmplitude(2000) becomes 1000, and if the worker already has 1000
    // nothing is announced or regenerated.
    if (Clamped(value, low, high, value) && value != (FWorkerSignalGenerator->*get)()) {
        (FWorkerSignalGenerator->*set)(value);
        SettingChanged(itemName);
    }
}

TSignalTypeSoft TIOSignalGenerator::GetSignalType()
{
    return SignalType();
}

TSignalTypeSoft TIOSignalGenerator::SignalType() const noexcept
{
    const TSoftGeneratorSignalType type = FWorkerSignalGenerator->GetSignalType();
    // The two enums share their numbers for these types, so a cast converts them. Worker types
    // other than the three named are reported as sine.
    return type == sgstTriangle || type == sgstSquare || type == sgstNoise
               ? static_cast<TSignalTypeSoft>(type)
               : TSignalTypeSoft::ssSine;
}

void TIOSignalGenerator::SetSignalType(TSignalTypeSoft value)
{
    FSignalType = value;
    const auto type = static_cast<TSoftGeneratorSignalType>(value);
    const bool periodic = value != TSignalTypeSoft::ssNoise;
    // Noise has no period, so both items are switched off for it. This runs before the comparison,
    // so that it also happens when the type stays the same.
    InterfaceItems().SetEnabled({"Frequency", "Phase"}, periodic);
    if (type != FWorkerSignalGenerator->GetSignalType()) {
        FWorkerSignalGenerator->SetSignalType(type);
        SettingChanged("SignalType");
    }
}

double TIOSignalGenerator::GetFrequency() const
{
    return FWorkerSignalGenerator->GetFrequency();
}

void TIOSignalGenerator::SetFrequency(double value)
{
    SetWorkerNumber(
        value, 0.01, 500000000, &TWorker::GetFrequency, &TWorker::SetFrequency, "Frequency");
}

TAngle TIOSignalGenerator::GetPhase() const
{
    return FWorkerSignalGenerator->GetPhase();
}

void TIOSignalGenerator::SetPhase(TAngle value)
{
    if (!std::isfinite(value)) {
        return;
    }
    // Wraps into one turn: 1.25 gives 0.25, and -0.25 gives 0.75 because 1 is added before the
    // whole part is cut off. From -1 upward the result lies in [0, 1).
    const double shifted = value + 1;
    value = shifted - std::trunc(shifted);
    if (value != GetPhase()) {
        FWorkerSignalGenerator->SetPhase(value);
        SettingChanged("Phase");
    }
}

double TIOSignalGenerator::GetAmplitude() const
{
    return FWorkerSignalGenerator->GetAmplitude();
}

void TIOSignalGenerator::SetAmplitude(double value)
{
    SetWorkerNumber(
        value, -1000, 1000, &TWorker::GetAmplitude, &TWorker::SetAmplitude, "Amplitude");
}

double TIOSignalGenerator::GetOffset() const
{
    return FWorkerSignalGenerator->GetOffset();
}

void TIOSignalGenerator::SetOffset(double value)
{
    SetWorkerNumber(value, -1000, 1000, &TWorker::GetOffset, &TWorker::SetOffset, "Offset");
}

TPercentage TIOSignalGenerator::GetSymmetry() const
{
    return FWorkerSignalGenerator->GetSymmetry();
}

void TIOSignalGenerator::SetSymmetry(TPercentage value)
{
    SetWorkerNumber(value, 0, 1, &TWorker::GetSymmetry, &TWorker::SetSymmetry, "Symmetry");
}

double TIOSignalGenerator::GetSampleFrequency() const
{
    const double delta = FLinearBase ? FLinearBase->GetDelta() : 0;
    // Derived from the axis step; without an axis, or with a step of 0, the answer is 1 rather
    // than a division by zero.
    return delta != 0 ? 1 / delta : 1;
}

void TIOSignalGenerator::SetSampleFrequency(double value)
{
    if (Clamped(value, 0.01, 1000000000, value) && value != GetSampleFrequency()) {
        FLinearBase = NewTimeAxis(value);
        SettingChanged("SampleFrequency");
    }
}

std::int32_t TIOSignalGenerator::GetResolution() const
{
    return FWorkerSignalGenerator->GetResolution();
}

void TIOSignalGenerator::SetResolution(std::int32_t value)
{
    value = std::clamp(value, 4, 52);
    if (value != GetResolution()) {
        FWorkerSignalGenerator->SetResolution(value);
        SettingChanged("Resolution");
    }
}

TDataSize TIOSignalGenerator::GetDataLength()
{
    return DataLength();
}

TDataSize TIOSignalGenerator::DataLength() const noexcept
{
    return FWorkerSignalGenerator->GetDataLength();
}

void TIOSignalGenerator::SetDataLength(TDataSize value)
{
    value = std::clamp<TDataSize>(value, 2, 10000000);
    if (value != GetDataLength()) {
        // The clamp to 10000000 above makes this narrowing lossless.
        FWorkerSignalGenerator->SetDataLength(static_cast<std::int32_t>(value));
        SettingChanged("DataLength");
    }
}

TGeneratorInputMode TIOSignalGenerator::GetModulationMode() const
{
    return FWorkerSignalGenerator->GetInputMode();
}

void TIOSignalGenerator::SetModulationMode(TGeneratorInputMode value)
{
    if (value != GetModulationMode()) {
        FWorkerSignalGenerator->SetInputMode(value);
        SettingChanged("ModulationMode");
    }
}

bool TIOSignalGenerator::GetFixedRange()
{
    return FixedRange();
}

bool TIOSignalGenerator::FixedRange() const noexcept
{
    return !FWorkerSignalGenerator->GetAutoDetermineRange();
}

void TIOSignalGenerator::SetFixedRange(bool value)
{
    // The worker keeps the opposite flag. Like the two range limits, this is stored without
    // SettingChanged, so this class neither announces an item nor regenerates for it.
    FWorkerSignalGenerator->SetAutoDetermineRange(!value);
}

double TIOSignalGenerator::GetRangeMin() const
{
    return FWorkerSignalGenerator->GetRangeMin();
}

void TIOSignalGenerator::SetRangeMin(double value)
{
    FWorkerSignalGenerator->SetRangeMin(value);
}

double TIOSignalGenerator::GetRangeMax() const
{
    return FWorkerSignalGenerator->GetRangeMax();
}

void TIOSignalGenerator::SetRangeMax(double value)
{
    FWorkerSignalGenerator->SetRangeMax(value);
}

void TIOSignalGenerator::HoldChanges(bool bFireChanging)
{
    TInterfaced::HoldChanges(bFireChanging);
    ++FUpdateCount;
}

void TIOSignalGenerator::ReleaseChanges()
{
    // In the reverse order of HoldChanges: a pending Regenerate runs before the base class
    // releases its own hold.
    EndUpdate();
    TInterfaced::ReleaseChanges();
}

void TIOSignalGenerator::EndUpdate()
{
    // The first test keeps a surplus call from taking the count below 0. Regeneration waits for
    // the outermost release and is skipped if nothing asked for it.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FNewDataNeeded) {
        Regenerate();
    }
}

// Runs body between HoldChanges and ReleaseChanges, also releasing when body throws and passing
// the exception on. The result is kept in a local so that the release, which may regenerate, comes
// before the return; a void body has no result to keep and needs its own branch.
template <class F>
auto TIOSignalGenerator::WithChangesHeld(F &&body)
{
    HoldChanges(false);
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            ReleaseChanges();
        } else {
            auto result = body();
            ReleaseChanges();
            return result;
        }
    } catch (...) {
        ReleaseChanges();
        throw;
    }
}

void TIOSignalGenerator::Regenerate()
{
    if (FUpdateCount != 0) {
        FNewDataNeeded = true;
        return;
    }
    WithChangesHeld([this] {
        // Without a source the signal is generated here from the axis; with sources, the change is
        // passed on through SettingsChanged instead.
        if (GetSourceCount() == 0) {
            TComPtr<IJXData> result;
            RunHeld([&] {
                TWorkerSignalGenerator &worker = *FWorkerSignalGenerator;
                if (TCustomBaseOutput *output = GetOutputObj(0)) {
                    worker.SetUnit_(output->GetUnit());
                }
                worker.SetDataFlagsExtra(DataFlagEnds);
                struct TRestore
                {
                    TWorkerSignalGenerator &Worker;
                    // Clears the extra flags even if Process throws, so that later runs of the
                    // same worker do not inherit them.
                    ~TRestore() { Worker.SetDataFlagsExtra(0); }
                } restore{worker};
                const TComPtr<IJXData> axis =
                    SubData(FLinearBase.Get(), worker.GetLowIndex(), worker.GetDataLength());
                const TComPtr<IJXData> input =
                    DataChangeFlags(axis.Get(), DataFlagContinues, DataFlagEnds);
                FWorker->Process(result, input.Get());
            });
            if (result) {
                SetOutputData(0, result.Get());
            }
        } else {
            SettingsChanged(this);
        }
        // Has to happen before the hold ends: otherwise the EndUpdate that reaches 0 would find
        // the flag still set and call Regenerate again, without end.
        FNewDataNeeded = false;
    });
}

std::uint32_t
TIOSignalGenerator::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The base class is asked to leave the data out, because LoadData can generate it again from
    // the settings.
    const std::uint32_t result =
        TInterfaced::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    const TSettingsRecord record{
        static_cast<std::int32_t>(GetSignalType()),
        0,
        GetFrequency(),
        GetPhase() * 360,
        GetAmplitude(),
        GetOffset(),
        GetSymmetry(),
        GetResolution(),
        GetFixedRange() ? -1 : 0,
    };
    TIFFHelper(aIFF, aChunk).Write(ChunkSettings, &record, sizeof record, /*replaceIfPresent=*/true);
    return result;
}

std::uint32_t
TIOSignalGenerator::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    return WithChangesHeld([&] {
        const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
        TIFFHelper helper(aIFF, aChunk);
        TSettingsRecord record{};
        // Anything but a full 56-byte record is ignored, and the settings in it keep their present
        // values.
        if (helper.ReadRecord(ChunkSettings, &record, sizeof record, sizeof record)
            == sizeof record) {
            // SetSignalType casts without a range check, so the number is tested here. The setters
            // for the doubles drop non-finite values themselves.
            if (record.SignalType >= static_cast<std::int32_t>(TSignalTypeSoft::ssSine)
                && record.SignalType <= static_cast<std::int32_t>(TSignalTypeSoft::ssNoise)) {
                SetSignalType(static_cast<TSignalTypeSoft>(record.SignalType));
            }
            SetFrequency(record.Frequency);
            SetPhase(record.PhaseDegrees / 360);
            SetAmplitude(record.Amplitude);
            SetOffset(record.Offset);
            SetSymmetry(record.Symmetry);
            SetFixedRange(record.FixedRange != 0);
        }
        // The saved output keeps the data length and the sample frequency.
        const TFourChars container[] = {kIFFRiffID, SourceContainerType};
        PChunkItem output = aIFF->FindStdChunkIn(aChunk, container, 1);
        TIFFHelper outputHelper(aIFF, output != nullptr ? output : aChunk);
        // The present value is the default, so a missing chunk changes nothing; the same goes for
        // the sample frequency.
        SetDataLength(outputHelper.ReadInt64(ChunkDataSize, GetDataLength()));
        SetSampleFrequency(outputHelper.ReadDouble(ChunkSampleFrequency, GetSampleFrequency()));
        // Needed when the loaded settings equal the present ones: no setter then asks for new
        // data, yet none was loaded. Inside the hold this only sets FNewDataNeeded, and the
        // release generates once for all changes.
        if ((result & LoadSaveResultNoData) != 0) {
            Regenerate();
        }
        return result;
    });
}

} // namespace kelvara
