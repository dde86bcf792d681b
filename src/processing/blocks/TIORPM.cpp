/*
 * Measures rotational speed from a pulse signal and writes one speed value per input sample.
 * NewData looks for slopes through the mid level with hysteresis, stores their interpolated
 * positions in a ring of 16 and, after each falling slope, classifies the latest periods and turns
 * those that are settled into speeds. Speeds appear only while FLocked is set, which takes six
 * similar periods in a row. Slopes, lock, search state and last speed are members, so a pulse may
 * span blocks; a block that does not continue its stream starts the search anew. Changing a
 * setting makes the block treat its input as new data.
 */
#include "processing/blocks/TIORPM.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

constexpr TFourChars ChunkRPM = TFourChars::FromText("RPM ");
constexpr std::uint32_t TextRPM = 0x1000AC;
constexpr std::size_t RecordSize = 48;

// Kinds of period relative to the last normal one: close to it, off by more than the tolerance, or
// so long that the shaft counts as stopped.
enum : std::uint8_t { PeriodNormal = 0, PeriodIrregular = 1, PeriodStop = 2 };

// Copies through memcpy, so the offset need not be aligned for T. The caller must make sure that
// offset plus the size of T stays within the record.
template <class T>
T Get(const std::uint8_t *bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

template <class T>
void PutAt(std::uint8_t *bytes, std::size_t offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof(T));
}

} // namespace

constexpr TPublishedProperty RPMProperties[] = {
    PublishedProperty<&TIORPM::GetMaxRPM, &TIORPM::SetMaxRPM>("MaxRPM", TypeInfoDouble),
    PublishedProperty<&TIORPM::GetPulsesPerRev, &TIORPM::SetPulsesPerRev>("PulsesPerRev",
                                                                          TypeInfoDouble),
    PublishedProperty<&TIORPM::GetMidLevel, &TIORPM::SetMidLevel>("MidLevel", TypeInfoDouble),
    PublishedProperty<&TIORPM::GetHysteresis, &TIORPM::SetHysteresis>("Hysteresis", TypeInfoDouble),
    PublishedProperty<&TIORPM::GetIgnoreBeforeGapPeriodCount,
                      &TIORPM::SetIgnoreBeforeGapPeriodCount>("IgnoreBeforeGapPeriodCount",
                                                              TypeInfoInteger),
    PublishedProperty<&TIORPM::GetIgnoreAfterGapPeriodCount, &TIORPM::SetIgnoreAfterGapPeriodCount>(
        "IgnoreAfterGapPeriodCount", TypeInfoInteger),
    PublishedProperty<&TIORPM::GetMidLevelUnit>("MidLevelUnit", TypeInfoWideString),
    PublishedProperty<&TIORPM::GetHysteresisUnit>("HysteresisUnit", TypeInfoWideString),
};
constinit const TPublishedClass TIORPM::Published{&TCustomMIMO::Published, RPMProperties, {}};

TIORPM::TIORPM(IInterface *controller)
    : TCustomFloatBlock(controller)
{
    SetCatalogueEntry(TextRPM, 0x1003F2, 666, 69);
    FTakeInputDomain = false;
    FCopyDataDistribution = false;
}

TCustomSignal *TIORPM::NewInstance() const
{
    return CreateObject<TIORPM>();
}

void TIORPM::CreateSubObjects()
{
    TCustomFloatBlock::CreateSubObjects();
    static constexpr double MaxRPMs[] = {
        1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 10000, 20000};
    static constexpr double Pulses[] = {
        0.5, 1, 2, 3, 6, 18, 30, 36, 60, 113, 151, 153, 156, 180, 183, 360};
    static constexpr double Levels[] = {0, 2.5};
    static constexpr double Hystereses[] = {0.1, 0.2, 0.4, 1, 2, 4};
    const WideString rpm = GlobalUnitText(TextRPM);
    auto &items = InterfaceItems();
    // The ranges given to the items repeat the clamps in the setters below, so a change to one has
    // to be made in the other too.
    const auto floatItem = [&](const char *name,
                               std::uint32_t textID,
                               TUICategory category,
                               double min,
                               double max,
                               std::span<const double> offered) {
        auto *item = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, name, textID, category));
        if (item != nullptr) {
            item->AddAttributeFloatMin(min, true);
            item->AddAttributeFloatMax(max, true);
            item->AddAttributeAllowedSet(offered);
        }
        return item;
    };
    const auto countItem = [&](const char *name, std::uint32_t textID) {
        static constexpr std::int32_t Counts[] = {0, 1, 2, 3, 4, 5};
        auto *item = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, name, textID, 5500));
        if (item != nullptr) {
            // The limit of 10 matters beyond the user interface: NewData waits for up to 15 slopes
            // because of it, which still fits its ring of 16.
            item->AddAttributeIntMin(0);
            item->AddAttributeIntMax(10);
            item->AddAttributeAllowedSet(std::span<const std::int32_t>(Counts));
        }
    };
    if (auto *item = floatItem("MaxRPM", 0x100106, 7000, 0.01, 1e8, MaxRPMs)) {
        item->AddAttributeJxUnit(rpm, true);
    }
    if (auto *item = floatItem("PulsesPerRev", 0x100107, 7000, 0.01, 100000, Pulses)) {
        item->AddAttributeUnitPrefixAllowed(false, true);
    }
    (void)floatItem("MidLevel", 0x1001DD, 5500, -100000, 100000, Levels);
    (void)floatItem("Hysteresis", 0x10025C, 5500, 0, 100000, Hystereses);
    countItem("IgnoreBeforeGapPeriodCount", 0x10026A);
    countItem("IgnoreAfterGapPeriodCount", 0x10026B);
    Output()->SetUnit(rpm);
    Output()->SetMinMaxVal(0, 10000, true);
    // The setters come after the registration because they report their change to the item of that
    // name.
    SetMaxRPM(8000);
    SetPulsesPerRev(60);
    SetMidLevel(0);
    SetHysteresis(2);
    SetIgnoreBeforeGapPeriodCount(0);
    SetIgnoreAfterGapPeriodCount(0);
}

bool TIORPM::Compatible(ISource *aSource)
{
    return aSource != nullptr && aSource->GetDomain() == TDomain::dmTime
           && TCustomFloatBlock::Compatible(aSource);
}

WideString TIORPM::GetMidLevelUnit() const
{
    return FirstInputUnit();
}

// Expects a value already clamped and not NaN. A NaN differs even from itself, so it would pass
// the comparison each time and end up in the field; the setters for doubles therefore drop it, as
// std::clamp lets it through.
template <class T>
void TIORPM::SetValue(T &field, T value, const char *item)
{
    if (value == field) {
        return;
    }
    field = value;
    PretendInputChanges(ChangeNewData);
    InterfaceItems().Changed(item);
}

// Does not use SetValue because the limit is also the top of the output's range. The hold covers
// the new range and the recomputed data, and ends before the item is reported.
void TIORPM::SetMaxRPM(double value)
{
    if (std::isnan(value)) {
        return;
    }
    value = std::clamp(value, 0.01, 1e8);
    if (value == FMaxRPM) {
        return;
    }
    FMaxRPM = value;
    {
        const TOutputChangeHold hold(*this);
        Output()->SetMaxVal(value);
        PretendInputChanges(ChangeNewData);
        Output()->Changed(ChangeOutputRange);
    }
    InterfaceItems().Changed("MaxRPM");
}

void TIORPM::SetPulsesPerRev(double value)
{
    if (!std::isnan(value)) {
        SetValue(FPulsesPerRev, std::clamp(value, 0.01, 100000.0), "PulsesPerRev");
    }
}

void TIORPM::SetMidLevel(double value)
{
    if (!std::isnan(value)) {
        SetValue(FMidLevel, std::clamp(value, -100000.0, 100000.0), "MidLevel");
    }
}

void TIORPM::SetHysteresis(double value)
{
    if (!std::isnan(value)) {
        SetValue(FHysteresis, std::clamp(value, 0.0, 100000.0), "Hysteresis");
    }
}

void TIORPM::SetIgnoreBeforeGapPeriodCount(std::int32_t value)
{
    SetValue(FIgnoreBeforeGapPeriodCount, std::clamp(value, 0, 10), "IgnoreBeforeGapPeriodCount");
}

void TIORPM::SetIgnoreAfterGapPeriodCount(std::int32_t value)
{
    SetValue(FIgnoreAfterGapPeriodCount, std::clamp(value, 0, 10), "IgnoreAfterGapPeriodCount");
}

void TIORPM::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    const bool newData = (dwChanges & ChangeNewData) != 0;
    if (newData) {
        // Kept from one block to the next and renewed only with new data, the one case in which
        // NewData reads it.
        FInStream = ContinuesSameStream(dwChanges);
    }
    // The input's range and unit are held back since the output has its own: RPM, from 0 to
    // MaxRPM.
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~(ChangeOutputRange | ChangeUnit));
    if (newData) {
        NewData(aSource);
    }
}

// Writes one output sample for each input sample, so FData must already be as long as the input.
// An empty block returns early and leaves the state for the next one untouched.
void TIORPM::NewData(ISource *aSource)
{
    const std::span<const double> x = InputSamples(aSource);
    const auto n = static_cast<std::int64_t>(x.size());
    if (n == 0) {
        return;
    }
    const double lo = FMidLevel - FHysteresis / 2;
    const double hi = FMidLevel + FHysteresis / 2;
    // Speed is k divided by the period in samples. At 48000 Hz and 60 pulses per revolution k is
    // 48000, so a period of 48 samples means 1000 RPM.
    const double k = aSource->GetSampleFrequency() * 60 / FPulsesPerRev;
    const std::int32_t ignoreBefore = std::max(FIgnoreBeforeGapPeriodCount, 0);
    const std::int32_t ignoreAfter = std::max(FIgnoreAfterGapPeriodCount, 0);
    // Slope l lives in slot l & 15, so only the 16 latest slopes can be read; slope l - 16 has
    // been overwritten by slope l.
    const auto slot = [](std::int64_t l) { return static_cast<std::size_t>(l & 15); };
    const auto position = [&](std::int64_t l) { return FSlopeIndices[slot(l)]; };
    const auto period = [&](std::int64_t l) { return FSlopePeriods[slot(l)]; };
    const auto type = [&](std::int64_t l) { return FPeriodTypes[slot(l)]; };
    // The sample index of a position, truncated toward zero and kept in the block.
    const auto index = [&](double pos) {
        const double t = std::trunc(pos);
        return t >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::int64_t>(t);
    };

    // The search stands at sample h, g is the last output sample written (-1 for none) and r the
    // speed reached there. Positions count from the start of this block, so slopes of earlier
    // blocks are negative.
    std::int64_t h = 0;
    std::int64_t g = -1;
    double r = 0;
    const auto writeConstant = [&](std::int64_t e, double v) {
        for (std::int64_t i = std::max<std::int64_t>(g + 1, 0); i <= e; ++i) {
            FData[i] = v;
        }
        // Follows e even when it lies before the old g, so later writes can then replace samples
        // already written.
        g = std::max<std::int64_t>(e, -1);
    };
    const auto writeUpTo = [&](std::int64_t e, double v) {
        if (e <= g) {
            return;
        }
        const double span = static_cast<double>(e - g);
        for (std::int64_t i = std::max<std::int64_t>(g + 1, 0); i <= e; ++i) {
            // Ramps from r, the speed at g, to v at e. With g = 9, r = 1000, e = 19 and v = 1100,
            // sample 10 gets 1010 and sample 19 gets 1100. From a speed of 0 there is no ramp and
            // the whole stretch gets v. The caller must set r afterwards.
            FData[i] = r == 0 ? v : r + static_cast<double>(i - g) * (v - r) / span;
        }
        g = e;
    };
    const auto computePeriod = [&](std::int64_t l) {
        // Measures between slopes of the same direction, two apart, so the pulse width has no
        // influence. Needs l of at least 2.
        FSlopePeriods[slot(l)] = position(l) - position(l - 2);
    };

    // Turns classified slopes into speeds, beginning after the last one used. A break before m
    // moves means that more slopes are needed; the same slope is then tried again at the next
    // call.
    const auto output = [&]() {
        const std::int64_t c = FSlopeCount;
        std::int64_t m = std::int64_t{FLastSlopeIndexUsed} + 1;
        while (m < c - 2) {
            const std::uint8_t t = type(m);
            if (t == PeriodNormal) {
                if (m + ignoreBefore + 1 > c - 1) {
                    break;
                }
                bool allNormal = true;
                for (std::int64_t i = m + 1; i <= m + ignoreBefore + 1; ++i) {
                    allNormal = allNormal && type(i) == PeriodNormal;
                }
                double v = 0;
                const std::int64_t at = m;
                if (allNormal) {
                    // Averages the periods ending at this slope and the next, one rising and one
                    // falling: with k = 48000, periods of 48 and 52 give 96000 / 100 = 960.
                    v = 2 * k / (period(m) + period(m + 1));
                } else {
                    v = k / period(m);
                    // A gap is near, so the next ignoreBefore slopes are passed over and get no
                    // speed of their own; the ramp written after the gap covers them.
                    m += ignoreBefore;
                }
                writeUpTo(index(position(at)), v);
                r = v;
                m += 1;
            } else if (t == PeriodIrregular) {
                // Below, a run of at most four irregular periods puts i at m + 4 or earlier, and i
                // + ignoreAfter must not pass c - 1; hence the 5. With ignoreAfter at its limit of
                // 10 this waits for 15 slopes, or 16 as they arrive in pairs, just what the ring
                // holds.
                if (c - m < ignoreAfter + 5) {
                    break;
                }
                std::int64_t i = m + 1;
                // Counts the irregular periods in a row. The values 104 and 204 only serve to push
                // it above 4, after a stop or when a period to be skipped after the gap is not
                // normal.
                std::int32_t f = 1;
                while (i < c - 1) {
                    const std::uint8_t ti = type(i);
                    if (ti == PeriodIrregular) {
                        ++f;
                        ++i;
                        continue;
                    }
                    if (ti == PeriodStop) {
                        f = 104;
                        break;
                    }
                    for (std::int64_t j = i + 1; j <= i + ignoreAfter; ++j) {
                        if (type(j) != PeriodNormal) {
                            f = 204;
                        }
                    }
                    i += ignoreAfter;
                    break;
                }
                if (f > 4) {
                    FLocked = false;
                    m = i + 1;
                    break;
                }
                // Bridges the gap with a ramp to the slope before i, ending at the speed of period
                // i. Slope i itself is handled in the next round: with two irregular periods at m
                // and m + 1, the ramp ends at slope m + 1 and work goes on at m + 2.
                const double v = k / period(i);
                writeUpTo(index(position(i - 1)), v);
                r = v;
                m = i;
            } else {
                FLocked = false;
                m += 1;
                break;
            }
        }
        FLastSlopeIndexUsed = static_cast<std::int32_t>(m - 1);
    };

    // Called after each falling slope. A new search finds a rising slope first, so the count is
    // even here and two periods are new each time.
    const auto analysePeriods = [&]() {
        const std::int64_t c = FSlopeCount;
        if (c < 6) {
            return;
        }
        // Slope 2 is the first that has a period, so the first four are computed together. The
        // lock needs six and has to wait for the eighth slope.
        if (c == 6) {
            for (std::int64_t l = 2; l <= 5; ++l) {
                computePeriod(l);
            }
            return;
        }
        computePeriod(c - 2);
        computePeriod(c - 1);
        if (!FLocked) {
            double shortest = period(c - 6);
            for (std::int64_t l = c - 5; l <= c - 1; ++l) {
                shortest = std::min(shortest, period(l));
            }
            // The shortest period gives the highest speed; above MaxRPM the pulses are not
            // accepted and the block stays unlocked.
            if (k / shortest > FMaxRPM) {
                return;
            }
            FLocked = true;
            // All six periods must lie within 20 percent of the shortest: with 48 samples the
            // limit is 57.6, so a period of 60 prevents the lock.
            const double limit = 1.2 * shortest;
            for (std::int64_t l = c - 6; l <= c - 1; ++l) {
                if (period(l) > limit) {
                    FLocked = false;
                    break;
                }
                FPeriodTypes[slot(l)] = PeriodNormal;
            }
            std::int64_t a = 6;
            // Extends the even run backwards as far as the ring reaches. As the count is even,
            // more than 16 means at least 18, so c - 16 is at least 2 and has a period.
            if (c > 16) {
                for (std::int64_t l = c - 7; l >= c - 16; --l) {
                    if (period(l) > limit) {
                        break;
                    }
                    FPeriodTypes[slot(l)] = PeriodNormal;
                    ++a;
                }
            }
            if (!FLocked) {
                return;
            }
            const std::int64_t j = c - a;
            // When the run begins within four periods of the block's start, speeds are written
            // from the first sample on; otherwise the output is 0 up to one period before the run.
            // With a period of 48, a first slope at 150 reaches back to the start, while one at
            // 300 gives zeros up to sample 252.
            if (position(j) - 4 * period(j) < 0) {
                g = -1;
            } else {
                writeConstant(index(position(j) - period(j)), 0);
            }
            FT = period(c - 1);
            FLastSlopeIndexUsed = static_cast<std::int32_t>(c - a - 1);
        } else {
            for (std::int64_t l = c - 2; l <= c - 1; ++l) {
                const double p = period(l);
                std::uint8_t t = PeriodIrregular;
                // FT follows each normal period, so gradual speed changes stay normal. For FT =
                // 48, periods between 38.4 and 60 are normal, one of 96 is irregular and one above
                // 240 is a stop.
                if (1.25 * FT > p && p > 0.8 * FT) {
                    t = PeriodNormal;
                    FT = p;
                } else if (p >= 1.25 * FT && p > 5 * FT) {
                    t = PeriodStop;
                }
                FPeriodTypes[slot(l)] = t;
            }
        }
        output();
    };

    // Interpolates where the signal crosses the mid level, between the last sample beyond one
    // threshold and the first beyond the other. With mid level 0, a value of -2 at sample 10 and 2
    // at sample 12 give 11. The two values lie on opposite sides, so the divisor is not zero.
    const auto storeTransition = [&]() {
        const double pos =
            static_cast<double>(FLastIndex)
            + (FMidLevel - FLastValue) * static_cast<double>(h - FLastIndex) / (x[h] - FLastValue);
        FSlopeIndices[slot(FSlopeCount)] = pos;
        ++FSlopeCount;
    };
    const auto rememberLast = [&]() {
        // At h = 0 the wanted sample is the last one of the previous block; its value and its
        // index, by then -1, are already in the members.
        if (h > 0) {
            FLastIndex = h - 1;
            FLastValue = x[h - 1];
        }
    };

    enum class TStep { T1, T2, T3, T4, End };
    TStep step = TStep::End;
    // Skips to the first sample below the lower threshold, so that the first slope found is a
    // rising one. If there is none, the state stays ssNone and the next block searches on.
    const auto fresh = [&]() {
        while (h < n && x[h] >= lo) {
            ++h;
        }
        FSearchState = TSearchState::ssNone;
        return h < n ? TStep::T1 : TStep::End;
    };
    bool searched = true;
    if (!FInStream) {
        FSlopeCount = 0;
        FLastSlopeIndexUsed = -1;
        FLocked = false;
        step = fresh();
        searched = step != TStep::End;
    } else {
        // The last speed of the previous block is where the first ramp or constant stretch of this
        // one starts.
        r = FRPM;
        switch (FSearchState) {
        case TSearchState::ssNone:
            step = fresh();
            searched = step != TStep::End;
            break;
        case TSearchState::ss1:
            step = x[0] < lo ? TStep::T1 : TStep::T2;
            break;
        case TSearchState::ss2:
            step = TStep::T2;
            break;
        case TSearchState::ss3:
            step = x[0] >= hi ? TStep::T3 : TStep::T4;
            break;
        case TSearchState::ss4:
            step = TStep::T4;
            break;
        }
    }

    // T1 is below the lower threshold, T3 at or above the upper one; T2 and T4 are the ways up and
    // down between them. The loop ends only when the block is used up, after noting the state in
    // which the next block resumes.
    while (step != TStep::End) {
        switch (step) {
        case TStep::T1:
            while (h < n && x[h] < lo) {
                ++h;
            }
            if (h == n) {
                FSearchState = TSearchState::ss1;
                step = TStep::End;
                break;
            }
            rememberLast();
            step = TStep::T2;
            break;
        case TStep::T2:
            step = TStep::T3;
            while (h < n && x[h] < hi) {
                // The signal fell back before reaching the upper threshold, so no slope is stored.
                // Moving past this sample lets T1 remember it as the newest one below.
                if (x[h] < lo) {
                    ++h;
                    step = TStep::T1;
                    break;
                }
                ++h;
            }
            if (step == TStep::T1) {
                break;
            }
            if (h == n) {
                FSearchState = TSearchState::ss2;
                step = TStep::End;
                break;
            }
            storeTransition();
            break;
        case TStep::T3:
            while (h < n && x[h] >= hi) {
                ++h;
            }
            if (h == n) {
                FSearchState = TSearchState::ss3;
                step = TStep::End;
                break;
            }
            rememberLast();
            step = TStep::T4;
            break;
        case TStep::T4:
            step = TStep::T1;
            while (h < n && x[h] >= lo) {
                if (x[h] >= hi) {
                    ++h;
                    step = TStep::T3;
                    break;
                }
                ++h;
            }
            if (step == TStep::T3) {
                break;
            }
            if (h == n) {
                FSearchState = TSearchState::ss4;
                step = TStep::End;
                break;
            }
            storeTransition();
            analysePeriods();
            break;
        case TStep::End:
            break;
        }
    }

    const std::int64_t c = FSlopeCount;
    // At the end of the block the speed cannot wait for further slopes as output does, so the
    // remaining normal slopes are used now, with one constant speed instead of ramps.
    if (searched && FLocked) {
        double v = r;
        const std::int64_t u = std::int64_t{FLastSlopeIndexUsed} + 1;
        if (c - 1 > FLastSlopeIndexUsed + ignoreBefore && type(u) == PeriodNormal) {
            v = k / period(u);
            writeConstant(index(position(u)), v);
            FLastSlopeIndexUsed += 1;
        }
        while (FLastSlopeIndexUsed + 1 <= c - 1 && type(FLastSlopeIndexUsed + 1) == PeriodNormal) {
            FLastSlopeIndexUsed += 1;
        }
        writeConstant(index(position(FLastSlopeIndexUsed)), v);
        // A long silence after the last slope also counts as a stop: with FT = 48, more than 240
        // samples. The lock is then given up and the rest of the block becomes 0.
        bool stopped = static_cast<double>(n) - position(c - 1) > 5 * FT;
        for (std::int64_t l = std::int64_t{FLastSlopeIndexUsed} + 1; l <= c - 1; ++l) {
            stopped = stopped || type(l) == PeriodStop;
        }
        if (stopped) {
            FLocked = false;
            v = 0;
        }
        r = v;
    }
    // Holds the last speed up to the end of the block, so that no output sample is left unwritten
    // after g.
    for (std::int64_t i = std::max<std::int64_t>(g + 1, 0); i < n; ++i) {
        FData[i] = r;
    }
    FRPM = r;
    // Only when the block ends beyond a threshold is its last sample the newest one there. On the
    // way between the thresholds the sample remembered earlier must stay.
    if (FSearchState == TSearchState::ss1 || FSearchState == TSearchState::ss3) {
        FLastIndex = n - 1;
        FLastValue = x[n - 1];
    }
    // Moves the origin to the start of the next block: after 1000 samples a slope at 990.5 becomes
    // -9.5, and differences between positions are unchanged.
    FLastIndex -= n;
    for (double &pos : FSlopeIndices) {
        pos -= static_cast<double>(n);
    }
    // Keeps the counters small in a long stream. 65536 is a multiple of 16, so each slope keeps
    // its slot, and at least 15 is left over, so the start-up cases for few slopes do not occur
    // again.
    if (FLastSlopeIndexUsed >= 65551) {
        FSlopeCount -= 65536;
        FLastSlopeIndexUsed -= 65536;
    }
}

std::uint32_t TIORPM::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result = LoadDataSizedByStoredSamples(aIFF, aChunk, dwOptions);
    // The oldest record ends after the integer pulses per revolution and its reserved word.
    std::array<std::uint8_t, RecordSize> bytes{};
    const std::uint32_t size =
        TIFFHelper(aIFF, aChunk).ReadRecord(ChunkRPM, bytes.data(), RecordSize, 16);
    // Without a record the settings stay as they are.
    if (size == 0) {
        return result;
    }
    const std::uint8_t *b = bytes.data();
    double pulses = 0;
    double mid = 0;
    double hysteresis = 2;
    std::int32_t before = 0;
    std::int32_t after = 0;
    // The length tells the layout: from 40 bytes on, pulses, mid level and hysteresis are doubles,
    // and 48 bytes add the two counts. Shorter records hold the pulses as an integer at offset 8,
    // and the values set above fill in for the rest.
    if (size >= 40) {
        pulses = Get<double>(b, 16);
        mid = Get<double>(b, 24);
        hysteresis = Get<double>(b, 32);
        if (size >= 48) {
            before = Get<std::int32_t>(b, 40);
            after = Get<std::int32_t>(b, 44);
        }
    } else {
        pulses = static_cast<double>(Get<std::uint32_t>(b, 8));
    }
    // Goes through the setters, so stored values are clamped to the valid ranges and a stored NaN
    // leaves its setting unchanged.
    SetMaxRPM(Get<double>(b, 0));
    SetPulsesPerRev(pulses);
    SetMidLevel(mid);
    SetHysteresis(hysteresis);
    SetIgnoreBeforeGapPeriodCount(before);
    SetIgnoreAfterGapPeriodCount(after);
    return result;
}

std::uint32_t TIORPM::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomFloatBlock::SaveData(aIFF, aChunk, dwOptions);
    std::array<std::uint8_t, RecordSize> bytes{};
    std::uint8_t *b = bytes.data();
    // The whole number at offset 8 serves readers of the short layout; LoadData ignores it when
    // the double at 16 is present. A setting of 0.5 rounds to 0 and is stored as 1, so the integer
    // is never zero.
    const double rounded = std::nearbyint(FPulsesPerRev);
    const auto pulses = static_cast<std::int32_t>(
        std::clamp(std::isfinite(rounded) ? rounded : 1.0, 1.0, 2147483647.0));
    PutAt(b, 0, FMaxRPM);
    PutAt(b, 8, pulses);
    PutAt(b, 16, FPulsesPerRev);
    PutAt(b, 24, FMidLevel);
    PutAt(b, 32, FHysteresis);
    PutAt(b, 40, FIgnoreBeforeGapPeriodCount);
    PutAt(b, 44, FIgnoreAfterGapPeriodCount);
    WriteRecord(aIFF, aChunk, ChunkRPM, bytes);
    return result;
}

} // namespace kelvara
