/*
 * Applies a linear function to each input sample: input offset first, then gain, then output
 * offset. The setters store a value and report it through Announce, which either has the current
 * block recomputed at once or, while SourceChanged is running, collects the flags for that same
 * run. SourceChanged first lets the automatic features adjust the offset and gain, then sets range
 * and unit, calls the base and fills the output. That order matters because range and samples both
 * use the adjusted values. The settings are stored as one packed record.
 */
#include "processing/blocks/TIOGainOffset.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/FloatValuePrompt.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <array>
#include <cstring>

namespace kelvara {

namespace {

constexpr TFourChars ChunkGainOffset = TFourChars::FromText("GAOF");
// The unit of force: the mass asked for turns it into an acceleration.
constexpr std::uint32_t TextNewton = 0x100125;
// New data, stream ends, range: a setting recomputes the current block.
constexpr std::uint32_t SettingFlags = 0xA0000001U;

// The record "GAOF": three doubles, the automatic gain, a reserved word and the count.
struct TGainOffsetRecord
{
    double InputOffset = 0;
    double Gain = 1;
    double OutputOffset = 0;
    std::uint32_t AutoGain = 0;
    std::uint32_t Reserved = 0;
    std::uint32_t NeutralizeCount = 0;
};
// Three doubles and three 32-bit words make 3 * 8 + 3 * 4 = 36 bytes. The struct itself may be
// larger because of padding at its end, so its sizeof must not be used for the stored record.
constexpr std::size_t GainOffsetRecordSize = 36;

// Each field is copied to a fixed position, which keeps padding out of the record. FromBytes must
// use the same positions.
std::array<std::uint8_t, GainOffsetRecordSize> ToBytes(const TGainOffsetRecord &record)
{
    std::array<std::uint8_t, GainOffsetRecordSize> bytes{};
    std::memcpy(bytes.data(), &record.InputOffset, 8);
    std::memcpy(bytes.data() + 8, &record.Gain, 8);
    std::memcpy(bytes.data() + 16, &record.OutputOffset, 8);
    std::memcpy(bytes.data() + 24, &record.AutoGain, 4);
    std::memcpy(bytes.data() + 28, &record.Reserved, 4);
    std::memcpy(bytes.data() + 32, &record.NeutralizeCount, 4);
    return bytes;
}

TGainOffsetRecord FromBytes(const std::array<std::uint8_t, GainOffsetRecordSize> &bytes)
{
    TGainOffsetRecord record;
    std::memcpy(&record.InputOffset, bytes.data(), 8);
    std::memcpy(&record.Gain, bytes.data() + 8, 8);
    std::memcpy(&record.OutputOffset, bytes.data() + 16, 8);
    std::memcpy(&record.AutoGain, bytes.data() + 24, 4);
    std::memcpy(&record.Reserved, bytes.data() + 28, 4);
    std::memcpy(&record.NeutralizeCount, bytes.data() + 32, 4);
    return record;
}

} // namespace

constexpr TPublishedProperty GainOffsetProperties[] = {
    PublishedProperty<&TIOGainOffset::InputOffsetValue, &TIOGainOffset::SetInputOffset>(
        "InputOffset", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset::GetAutoNeutralizeInputOffset,
                      &TIOGainOffset::SetAutoNeutralizeInputOffset>("AutoNeutralizeInputOffset",
                                                                    TypeInfoBoolean),
    PublishedProperty<&TIOGainOffset::GainValue, &TIOGainOffset::SetGain>("Gain", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset::GetAutoGain, &TIOGainOffset::SetAutoGain>(
        "AutoGain", TypeInfoAutoGainSetting),
    PublishedProperty<&TIOGainOffset::OutputOffsetValue, &TIOGainOffset::SetOutputOffset>(
        "OutputOffset", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset::GetInputOffsetUnit>("InputOffsetUnit", TypeInfoWideString),
    PublishedProperty<&TIOGainOffset::GetOutputOffsetUnit>("OutputOffsetUnit",
                                                           TypeInfoWideString),
};
constexpr TPublishedMethod GainOffsetMethods[] = {
    PublishedMethod<&TIOGainOffset::NeutralizeInputOffset>("NeutralizeInputOffset")};
constinit const TPublishedClass TIOGainOffset::Published{
    &TCustomMIMO::Published, GainOffsetProperties, GainOffsetMethods};

TIOGainOffset::TIOGainOffset(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x10004C, 0x1003E7, 663, 44);
}

TCustomSignal *TIOGainOffset::NewInstance() const
{
    return CreateObject<TIOGainOffset>();
}

void TIOGainOffset::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    static constexpr std::array<double, 13> Offsets{0, 0.1, 0.2, 0.4, 0.5, 1, 2,
                                                   4, 5, 10, 20, 40, 50};
    static constexpr std::array<double, 14> Gains{-100, -50, -10, -5, -1, -0.5, -0.1,
                                                  0.1,  0.5, 1,   5,  10, 50,   100};
    auto &items = InterfaceItems();
    (void)AddFloatItem("InputOffset", 0x1000FA, -1e9, 1e9, Offsets);
    items.RegisterInterfaceItem(this, "NeutralizeInputOffset", 0x10025B, 5500);
    items.RegisterInterfaceItem(this, "AutoNeutralizeInputOffset", 0x100269, 5500);
    (void)AddFloatItem("Gain", 0x100102, -1e9, 1e9, Gains);
    items.RegisterInterfaceItem(this, "AutoGain", 0x10036B, 5500);
    (void)AddFloatItem("OutputOffset", 0x1000FB, -1e9, 1e9, Offsets);
    // The automatic gain can be chosen only for a frequency-domain output, so its item stays
    // disabled until SourceConnected has seen such an input.
    items.SetEnabled("AutoGain", false);
    SetInputOffset(0);
    SetGain(1);
    SetOutputOffset(0);
}

void TIOGainOffset::Announce(std::uint32_t changes)
{
    // Without an input there is nothing to recompute, and the stored setting takes effect once one
    // is connected.
    if (GetSourceCount() == 0) {
        return;
    }
    // While SourceChanged runs, the flags are only gathered. Pretending an input change at that
    // point would enter SourceChanged again from within itself.
    if (FAddChanges) {
        FAddedChanges |= changes;
    } else {
        PretendInputChanges(changes);
    }
}

void TIOGainOffset::SetValue(double &field, double value, const char *item)
{
    // An equal value ends here, which avoids a needless recompute and notification.
    if (value == field) {
        return;
    }
    field = value;
    Announce(SettingFlags);
    InterfaceItems().Changed(item);
}

bool TIOGainOffset::AllowedForOutput(TAutoGainSetting value) const
{
    // Turning the automatic gain off is allowed in every domain.
    return value == TAutoGainSetting::agOff || Output()->GetDomain() == TDomain::dmFrequency;
}

void TIOGainOffset::SetAutoGain(TAutoGainSetting value)
{
    // The check applies only with an input connected, because the output's domain is taken from
    // the input. A value set earlier, for example by a load, is kept and checked in
    // SourceConnected.
    if (const_cast<TIOGainOffset *>(this)->GetSourceCount() > 0 && !AllowedForOutput(value)) {
        value = TAutoGainSetting::agOff;
    }
    if (value == FAutoGain) {
        return;
    }
    FAutoGain = value;
    InterfaceItems().SetEnabled("Gain", value == TAutoGainSetting::agOff);
    // Turning it off announces the unit alone. The gain keeps the value it last had, so the
    // samples do not change.
    Announce(value == TAutoGainSetting::agSpec2Dens ? 0x80000030U : ChangeUnit);
    InterfaceItems().Changed("AutoGain");
}

void TIOGainOffset::SetAutoNeutralizeInputOffset(bool value)
{
    // Setting the state that is already reported leaves the count alone, so a count above 1 is not
    // cut down to 1 by switching on again.
    if (value != GetAutoNeutralizeInputOffset()) {
        SetAutoNeutralizeInputOffsetCount(value ? 1 : 0);
    }
}

void TIOGainOffset::SetAutoNeutralizeInputOffsetCount(std::uint32_t value)
{
    if (Replace(FAutoNeutralizeCount, value)) {
        InterfaceItems().Changed("AutoNeutralizeInputOffset");
    }
}

WideString TIOGainOffset::GetInputOffsetUnit() const
{
    const TComPtr<ISource> input = const_cast<TIOGainOffset *>(this)->GetSource(0);
    // Without an input the output's unit stands in.
    return input ? input->GetUnit() : GetOutputOffsetUnit();
}

WideString TIOGainOffset::GetOutputOffsetUnit() const
{
    return Output()->GetUnit();
}

void TIOGainOffset::NeutralizeInputOffset()
{
    const TComPtr<ISource> input = GetSource(0);
    // The size test also keeps the division by the size below from dividing by zero.
    if (!input || input->GetDataTypeSI() != dtFloat64 || input->GetDataPointer() == nullptr
        || input->GetDataSize() <= 0) {
        return;
    }
    const auto *x = static_cast<const double *>(input->GetDataPointer());
    const std::int64_t size = input->GetDataSize();
    double sum = 0;
    for (std::int64_t i = 0; i < size; ++i) {
        sum += x[i];
    }
    // The offset is the negated mean. Samples 1, 2 and 3 have the mean 2 and give an offset of -2,
    // after which the output averages to the output offset, whatever the gain.
    SetInputOffset(-sum / static_cast<double>(size));
}

void TIOGainOffset::SourceConnected()
{
    const TComPtr<ISource> input = GetSource(0);
    if (input) {
        // The domain has to be set first, because AllowedForOutput and the enabling of the item
        // both read it from the output.
        Output()->SetDomain(input->GetDomain());
        if (!AllowedForOutput(FAutoGain)) {
            SetAutoGain(TAutoGainSetting::agOff);
        }
        InterfaceItems().SetEnabled("AutoGain",
                                    Output()->GetDomain() == TDomain::dmFrequency);
    }
    TInterfaced::SourceConnected();
}

void TIOGainOffset::SetOutputRange(ISource *aSource)
{
    // This is the same formula as for the samples, applied to the input's limits.
    const double a = FOutputOffset + FGain * FInputOffset;
    const double low = a + FGain * aSource->GetMinVal();
    const double high = a + FGain * aSource->GetMaxVal();
    // A negative gain turns the range around. With a gain of -2, no offsets and an input of -1 to
    // 3, low is 2 and high is -6, so the range is set as -6 to 2.
    if (FGain >= 0) {
        Output()->SetMinMaxVal(low, high, false);
    } else {
        Output()->SetMinMaxVal(high, low, false);
    }
}

void TIOGainOffset::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    // From here on the setters called below add their flags to FAddedChanges instead of starting a
    // recompute of their own.
    FAddChanges = true;
    FAddedChanges = 0;
    try {
        // Each new block uses up one count, so a count of 3 neutralizes the next three blocks and
        // then leaves the offset fixed. Blocks that arrive while connecting or loading use up
        // none.
        if ((dwChanges & ChangeNewData) != 0 && FAutoNeutralizeCount > 0 && !IsConnecting()
            && !IsLoading()) {
            SetAutoNeutralizeInputOffsetCount(FAutoNeutralizeCount - 1);
            NeutralizeInputOffset();
        }
        if ((dwChanges & ChangeBinsPerHz) != 0 && FAutoGain == TAutoGainSetting::agSpec2Dens) {
            // Multiplying by the bins per Hz turns a value per bin into a value per Hz. At 0.1
            // bins per Hz, a bin that shows 5 becomes 0.5.
            SetGain(aSource->GetBinsPerHz());
        }
    } catch (...) {
        // Without this reset, later settings would only be gathered and would no longer recompute
        // the output.
        FAddChanges = false;
        throw;
    }
    // A changed offset or gain adds new data and range, so both are brought up to date below even
    // if the input did not report them.
    dwChanges |= FAddedChanges;
    FAddChanges = false;
    FAddedChanges = 0;
    if ((dwChanges & ChangeOutputRange) != 0) {
        SetOutputRange(aSource);
    }
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("InputOffset", "Unit");
        if (FAutoGain == TAutoGainSetting::agSpec2Dens) {
            // The density's unit is the input's unit divided by that of frequency, to go with the
            // gain set above.
            Output()->SetUnit(UnitDivide(aSource->GetUnit(), UnitFrequency, true));
        }
    }
    // The range is held back in both cases because SetOutputRange has set it. The unit is held
    // back only when it was set just above, since the base would replace it with the input's.
    const std::uint32_t copied = FAutoGain == TAutoGainSetting::agSpec2Dens
                                     ? dwChanges & ~(ChangeOutputRange | ChangeUnit)
                                     : dwChanges & ~ChangeOutputRange;
    TCustomMIMO::SourceChanged(aSource, copied);
    if ((dwChanges & ChangeNewData) != 0) {
        const std::span<const double> x = InputSamples(aSource);
        // Both offsets are combined once outside the loop. With input offset -2, gain 3 and output
        // offset 1 this is -5, and a sample of 5 gives -5 + 15 = 10, the same as 3 * (5 - 2) + 1.
        const double offset = FGain * FInputOffset + FOutputOffset;
        for (std::size_t i = 0; i < x.size(); ++i) {
            FData[i] = offset + FGain * x[i];
        }
    }
    // This waits until after the base call, when the output has its new unit.
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("OutputOffset", "Unit");
    }
}

std::uint32_t TIOGainOffset::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // Starting from a default record means that the fields a shorter stored record lacks load as
    // automatic gain off and count 0.
    std::array<std::uint8_t, GainOffsetRecordSize> bytes = ToBytes(TGainOffsetRecord{});
    // Older records end after the input offset, the gain and the output offset.
    ReadRecord(aIFF, aChunk, ChunkGainOffset, bytes, 24);
    const TGainOffsetRecord record = FromBytes(bytes);
    SetInputOffset(record.InputOffset);
    SetGain(record.Gain);
    SetOutputOffset(record.OutputOffset);
    // An automatic gain this block does not know loads as off, and the load names it.
    SetAutoGain(StoredInRange(aIFF, record.AutoGain, 0, 1) && record.AutoGain == 1
                    ? TAutoGainSetting::agSpec2Dens
                    : TAutoGainSetting::agOff);
    SetAutoNeutralizeInputOffsetCount(record.NeutralizeCount);
    if ((dwOptions & LoadSaveAskMass) != 0 && GetOutputOffsetUnit() == GlobalUnitText(TextNewton)) {
        double mass = FGain;
        // The prompt starts from the loaded gain, which stays in force unless the prompt returns
        // true.
        if (PromptFloatValue(u"Enter mass [kg]", 0.01, 100000, mass)) {
            SetGain(mass);
        }
    }
    return result;
}

std::uint32_t TIOGainOffset::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TGainOffsetRecord record;
    record.InputOffset = FInputOffset;
    record.Gain = FGain;
    record.OutputOffset = FOutputOffset;
    record.AutoGain = FAutoGain == TAutoGainSetting::agSpec2Dens ? 1 : 0;
    // This is the number of blocks still to be neutralized, so a loaded block goes on from there.
    record.NeutralizeCount = FAutoNeutralizeCount;
    WriteRecord(aIFF, aChunk, ChunkGainOffset, ToBytes(record));
    return result;
}

} // namespace kelvara
