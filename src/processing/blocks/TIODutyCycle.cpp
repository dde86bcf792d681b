/*
 * Turns each block of a time-domain input into a block of duty-cycle values in percent, one per
 * sample, by comparing the samples with a mid level and timing the active and inactive runs
 * between crossings. SourceChanged takes in range, unit and data notifications and hands new
 * samples to NewData, a state machine that fills FData. When a stream continues, the state, run
 * lengths, last period, timeout and duty cycle left in the fields by one block are where the next
 * one starts. The setters replay the input through Recompute, and LoadData goes through those same
 * setters.
 */
#include "processing/blocks/TIODutyCycle.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace kelvara {

namespace {

constexpr TFourChars ChunkDutyType = TFourChars::FromText("DUTY");
constexpr TFourChars ChunkMidLevel = TFourChars::FromText("DUML");
constexpr std::uint32_t TextPercent = 0x1000A7;
// The period and timeout of "no period known".
constexpr std::int64_t NoPeriod = 134217727;

// One and a half periods, with halves rounded to even in the default rounding mode: 8 gives 12, 5
// gives 8. Even NoPeriod gives 201326590, which still fits the 32-bit field it is saved in.
std::int64_t Timeout(std::int64_t period) noexcept
{
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(period) * 1.5));
}

} // namespace

// MidLevelUnit has no setter because it is taken from the connected input.
constexpr TPublishedProperty DutyCycleProperties[] = {
    PublishedProperty<&TIODutyCycle::GetDutyType, &TIODutyCycle::SetDutyType>("DutyType",
                                                                              TypeInfoDutyType),
    PublishedProperty<&TIODutyCycle::GetMidLevel, &TIODutyCycle::SetMidLevel>("MidLevel",
                                                                              TypeInfoDouble),
    PublishedProperty<&TIODutyCycle::GetAutoMidLevel, &TIODutyCycle::SetAutoMidLevel>(
        "AutoMidLevel", TypeInfoBoolean),
    PublishedProperty<&TIODutyCycle::GetMidLevelUnit>("MidLevelUnit", TypeInfoWideString),
};
constinit const TPublishedClass TIODutyCycle::Published{
    &TCustomMIMO::Published, DutyCycleProperties, {}};

TIODutyCycle::TIODutyCycle(IInterface *controller)
    : TCustomFloatBlock(controller)
{
    SetCatalogueEntry(0x1001DA, 0x1003E5, 672, 37);
    FTakeInputDomain = false;
    FCopyDataDistribution = false;
}

TCustomSignal *TIODutyCycle::NewInstance() const
{
    return CreateObject<TIODutyCycle>();
}

void TIODutyCycle::CreateSubObjects()
{
    TCustomFloatBlock::CreateSubObjects();
    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "DutyType", 0x10036A, 5500);
    items.RegisterInterfaceItem(this, "AutoMidLevel", 0x100155, 5500);
    items.RegisterInterfaceItem(this, "MidLevel", 0x1001DD, 5500);
    Output()->SetUnit(GlobalUnitText(TextPercent));
    Output()->SetMinMaxVal(0, 100, true);
}

bool TIODutyCycle::Compatible(ISource *aSource)
{
    // The null test must come first, since the domain is read through the same pointer.
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
           && TCustomFloatBlock::Compatible(aSource);
}

WideString TIODutyCycle::GetMidLevelUnit() const
{
    return FirstInputUnit();
}

void TIODutyCycle::Recompute()
{
    const TOutputChangeHold hold(*this);
    PretendInputChanges(ChangeNewData);
}

// The field is set before Recompute so that the replayed input already sees the new value;
// listeners hear of the item afterwards. An equal value does nothing.
template <class T>
void TIODutyCycle::ChangeSetting(T &field, T value, const char *item)
{
    if (value == field) {
        return;
    }
    field = value;
    Recompute();
    InterfaceItems().Changed(item);
}

void TIODutyCycle::SetDutyType(TDutyType value)
{
    ChangeSetting(FDutyType, value, "DutyType");
}

void TIODutyCycle::SetAutoMidLevel(bool value)
{
    ChangeSetting(FAutoMidLevel, value, "AutoMidLevel");
}

void TIODutyCycle::SetMidLevel(double value)
{
    if (std::isnan(value) || value == FMidLevel) {
        return;
    }
    const TOutputChangeHold hold(*this);
    FMidLevel = value;
    InterfaceItems().Changed("MidLevel");
    // With the automatic level on, a plain Recompute could let NewData replace the level just set.
    // SetAutoMidLevel(false) clears the flag first and then recomputes itself.
    if (FAutoMidLevel) {
        SetAutoMidLevel(false);
    } else {
        Recompute();
    }
}

void TIODutyCycle::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    // The output keeps its own percent unit and 0 to 100 range, so the input's range and unit
    // changes are not passed on.
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~(ChangeOutputRange | ChangeUnit));
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("MidLevel", "Unit");
    }
    const bool newData = (dwChanges & ChangeNewData) != 0;
    if (newData) {
        FInStream = ContinuesSameStream(dwChanges);
    }
    // Handled before the samples, so a notification carrying both uses the new range. The
    // threshold is 1 % of the range: -10 to 10 gives 0.2.
    if ((dwChanges & ChangeOutputRange) != 0) {
        FAutoMidLevelHysteresis = (aSource->GetMaxVal() - aSource->GetMinVal()) * 0.01;
    }
    if (newData && aSource->GetDataSize() >= 1) {
        NewData(aSource);
    }
}

// Walks the block once with pos as the read position and w as the end of the output already
// written. A period runs from one start of activity to the next, and its duty cycle is written
// back over its samples once it ends. FData must already hold at least as many values as the block
// has samples.
void TIODutyCycle::NewData(ISource *aSource)
{
    const std::span<const double> x = InputSamples(aSource);
    const auto n = static_cast<std::int64_t>(x.size());
    if (n < 1) {
        return;
    }
    if (FAutoMidLevel) {
        double lo = 1e6;
        double hi = -1e6;
        for (const double v : x) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // A block that swings less than the threshold keeps the previous level, so a flat or
        // merely noisy stretch does not pull the level into itself.
        if (hi - lo >= FAutoMidLevelHysteresis) {
            const double middle = (hi + lo) / 2;
            // Within a stream the level follows slowly: from 2.0, a block spanning 0 to 5 moves it
            // to 0.95 * 2.0 + 0.05 * 2.5 = 2.025. A new stream takes the middle at once.
            FMidLevel = FInStream ? 0.95 * FMidLevel + 0.05 * middle : middle;
            InterfaceItems().Changed("MidLevel");
        }
    }
    const double level = FMidLevel;
    const bool inverted = FDutyType == TDutyType::dtInverted;
    // A sample equal to the level counts as active in both duty types.
    const auto active = [&](std::int64_t i) { return inverted ? x[i] <= level : x[i] >= level; };
    const auto fill = [&](std::int64_t from, std::int64_t to, double value) {
        if (from < to) {
            std::fill(FData.begin() + from, FData.begin() + to, value);
        }
    };

    std::int64_t pos = 0;
    std::int64_t w = 0;
    std::int64_t a = 0;
    std::int64_t in = 0;
    std::int64_t p = NoPeriod;
    std::int64_t t = Timeout(NoPeriod);
    double d = 0;
    // How many periods back from pos the first measured duty cycle reaches: 2 also covers the
    // period before the measured one, 1 only the measured one.
    std::int64_t f = 2;
    TDutyState state = TDutyState::dsOff;
    if (FInStream) {
        a = FActive;
        in = FInActive;
        p = FLastPeriod;
        t = FLastPeriodTimeout;
        d = FDutyCycle;
        f = 1;
        state = FState;
    } else if (active(0)) {
        // Until a period has been measured, the first sample decides between 0 and 100.
        d = 100;
    }
    const auto save = [&](TDutyState saved) {
        FState = saved;
        FInActive = static_cast<std::int32_t>(in);
        FActive = static_cast<std::int32_t>(a);
        FLastPeriod = static_cast<std::int32_t>(p);
        FLastPeriodTimeout = static_cast<std::int32_t>(t);
        FDutyCycle = d;
    };
    // A period of a active and `in` inactive samples ends at pos.
    const auto periodEnds = [&]() {
        p = a + in;
        t = Timeout(p);
        // For a = 3 and in = 5, p is 8, the timeout 12 and the duty cycle 300 / 8 = 37.5. Both
        // runs hold at least one sample here, so p is not zero.
        d = static_cast<double>(100 * a) / static_cast<double>(p);
        a = 0;
        in = 0;
        fill(w, pos, d);
        w = pos;
    };

    // Moves pos past the samples before `limit` that are active (isActive: Active) or
    // inactive (Inactive); how many it passed.
    const auto pass = [&](auto isActive, std::int64_t limit) {
        const std::int64_t from = pos;
        while (pos < limit && active(pos) == isActive) {
            ++pos;
        }
        return pos - from;
    };
    constexpr std::true_type Active;
    constexpr std::false_type Inactive;
    bool done = false;
    // At the block's end: keeps `kept` for the next block and ends the search.
    const auto endsBlock = [&](TDutyState kept) {
        done = pos >= n;
        if (done) {
            save(kept);
        }
        return done;
    };

    while (!done) {
        switch (state) {
        // No period is known: skips to the next start of activity, because the run already under
        // way has an unknown beginning, then measures one whole period.
        case TDutyState::dsOff: {
            a = 0;
            in = 0;
            (void)pass(Active, n);
            (void)pass(Inactive, n);
            if (endsBlock(TDutyState::dsOff)) {
                break;
            }
            a += pass(Active, n);
            if (endsBlock(TDutyState::dsActive)) {
                break;
            }
            in += pass(Inactive, n);
            if (endsBlock(TDutyState::dsInActive)) {
                break;
            }
            // With a = 30, in = 70, f = 2 and pos = 350, s is 150: samples before 150 keep the old
            // value and 150 to 349 get 30. A negative s leaves w unchanged.
            const std::int64_t s = pos - f * (a + in);
            fill(w, s, d);
            w = std::max(w, s);
            f = 1;
            periodEnds();
            state = TDutyState::dsActive;
            break;
        }
        case TDutyState::dsActive: {
            const std::int64_t limit = std::min(pos + t, n);
            a += pass(Active, limit);
            // Stopping at n is not a timeout, only the block's end, and the run goes on in the
            // next block.
            if (pos == limit && limit < n) {
                // Active for the whole timeout: the signal stays on.
                d = 100;
                t = NoPeriod;
                // w still marks the end of the last period, so the 100 reaches back to there once
                // the next period is measured or the block ends.
                f = 2;
                state = TDutyState::dsOff;
            } else if (!endsBlock(TDutyState::dsActive)) {
                state = TDutyState::dsInActive;
            }
            break;
        }
        case TDutyState::dsInActive: {
            const std::int64_t start = pos;
            const std::int64_t limit = std::min(pos + t, n);
            in += pass(Inactive, limit);
            if (pos == limit && limit < n) {
                // Inactive for the whole timeout: the signal stays off after the last pulse.
                const std::int64_t s = std::max(std::min(start + p - a, n), w);
                // The last pulse keeps its duty cycle for one more period of the old length. With
                // p = 100, a = 30 and start = 530, the old value holds up to 600 and 0 follows;
                // the clamp keeps s between w and the block's end.
                fill(w, s, d);
                w = s;
                d = 0;
                t = NoPeriod;
                f = 1;
                state = TDutyState::dsOff;
            } else if (!endsBlock(TDutyState::dsInActive)) {
                periodEnds();
                state = TDutyState::dsActive;
            }
            break;
        }
        }
    }
    // The unfinished period at the end shows the last known duty cycle; the next block does not
    // rewrite it.
    fill(w, n, d);
}

std::uint32_t TIODutyCycle::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result = LoadDataSizedByStoredSamples(aIFF, aChunk, dwOptions);
    std::array<std::uint8_t, 4> type{};
    ReadRecord(aIFF, aChunk, ChunkDutyType, type, 4);
    std::uint32_t code = 0;
    std::memcpy(&code, type.data(), 4);
    // A type this block does not know loads as normal, and the load names it as damaged.
    SetDutyType(StoredInRange(aIFF, code, 0, 1) && code == 1 ? TDutyType::dtInverted
                                                             : TDutyType::dtNormal);
    // The presence of this record is itself the setting: a stored level means the automatic level
    // is off.
    if (TIFFHelper(aIFF, aChunk).Contains(ChunkMidLevel)) {
        std::array<std::uint8_t, 8> level{};
        std::memcpy(level.data(), &FMidLevel, 8);
        ReadRecord(aIFF, aChunk, ChunkMidLevel, level, 8);
        double value = 0;
        std::memcpy(&value, level.data(), 8);
        SetMidLevel(value);
        // Still needed after SetMidLevel, which returns early for NaN or an unchanged level and
        // then leaves the automatic level on.
        SetAutoMidLevel(false);
    } else {
        SetAutoMidLevel(true);
    }
    return result;
}

// Writes only settings that differ from the normal type and automatic level, and removes the other
// records so that an older value in the same chunk cannot come back on loading.
std::uint32_t TIODutyCycle::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The base leaves the samples out of a whole-setup save with a connected input.
    const std::uint32_t result = TCustomFloatBlock::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    if (FDutyType == TDutyType::dtInverted) {
        const std::uint32_t code = 1;
        (void)fields.Write(ChunkDutyType, &code, 4, true);
    } else {
        fields.Remove(ChunkDutyType);
    }
    if (!FAutoMidLevel) {
        (void)fields.Write(ChunkMidLevel, &FMidLevel, 8, true);
    } else {
        fields.Remove(ChunkMidLevel);
    }
    return result;
}

} // namespace kelvara
