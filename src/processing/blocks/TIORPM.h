#pragma once

#include "processing/blocks/TCustomFloatBlock.h"

#include <array>
#include <cstdint>

namespace kelvara {

// Where the transition search stands at the end of a block: ssNone (no sample below the low
// threshold seen yet), ss1 below the low threshold, ss2 rising, ss3 above the high
// threshold, ss4 falling.
enum class TSearchState : std::uint8_t { ssNone, ss1, ss2, ss3, ss4 };

// Revolutions per minute of a pulse signal (a toothed-wheel sensor), sample by sample. The
// block finds the transitions through MidLevel with Hysteresis, places each between samples
// by linear interpolation and measures the periods between like transitions (the last 16
// in rings indexed by the transition count mod 16). It locks once six periods agree below
// MaxRPM and then follows the rotation: each normal period gives the RPM of the mean of two
// overlapping periods, an irregular stretch of up to four periods (the gap of a wheel with
// missing teeth) is bridged by a straight line, and a stop or more than five periods
// without a transition at the end of a block drop the output to 0 and end the lock.
// Continued blocks of a stream go on with the transition in progress; positions count from
// the current block's first sample. Settings in the 48-byte record "RPM " (older 16- and
// 40-byte forms read). The settings keep to the ranges their items offer (MaxRPM 0.01 ..
// 1e8, PulsesPerRev 0.01 .. 100000, MidLevel ±100000, Hysteresis 0 .. 100000, the ignore
// counts 0 .. 10); a value that is not a number is refused. Main thread only.
class TIORPM : public TCustomFloatBlock
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{169487E0-33F5-470C-8870-D04E4429C8EF}")

    explicit TIORPM(IInterface *controller = nullptr);

    double GetMaxRPM() const noexcept { return FMaxRPM; }
    // Also the output's range maximum.
    void SetMaxRPM(double value);
    double GetPulsesPerRev() const noexcept { return FPulsesPerRev; }
    void SetPulsesPerRev(double value);
    double GetMidLevel() const noexcept { return FMidLevel; }
    void SetMidLevel(double value);
    double GetHysteresis() const noexcept { return FHysteresis; }
    void SetHysteresis(double value);
    std::int32_t GetIgnoreBeforeGapPeriodCount() const noexcept
    {
        return FIgnoreBeforeGapPeriodCount;
    }
    void SetIgnoreBeforeGapPeriodCount(std::int32_t value);
    std::int32_t GetIgnoreAfterGapPeriodCount() const noexcept
    {
        return FIgnoreAfterGapPeriodCount;
    }
    void SetIgnoreAfterGapPeriodCount(std::int32_t value);
    // The input's unit; without input the volt.
    WideString GetMidLevelUnit() const;
    WideString GetHysteresisUnit() const { return GetMidLevelUnit(); }

    bool Compatible(ISource *aSource) override;

    // The interpolated position of transition l (one of the last 16), counted from the
    // first sample of the block that follows the last one processed.
    double SlopePosition(std::int32_t l) const noexcept { return FSlopeIndices[l & 15]; }
    std::int32_t SlopeCount() const noexcept { return FSlopeCount; }
    bool Locked() const noexcept { return FLocked; }

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    template <class T>
    void SetValue(T &field, T value, const char *item);
    void NewData(ISource *aSource);

    // The most samples a load may size the output to; negative outside loads.

    double FPulsesPerRev = 0;
    double FMaxRPM = 0;
    double FMidLevel = -1;
    double FHysteresis = -1;
    std::int32_t FIgnoreBeforeGapPeriodCount = -1;
    std::int32_t FIgnoreAfterGapPeriodCount = -1;
    bool FInStream = false;
    std::array<double, 16> FSlopeIndices{};
    std::int32_t FSlopeCount = 0;
    std::int32_t FLastSlopeIndexUsed = -1;
    std::array<double, 16> FSlopePeriods{};
    std::array<std::uint8_t, 16> FPeriodTypes{};
    double FT = 0;
    double FRPM = 0;
    std::int64_t FLastIndex = 0;
    double FLastValue = 0;
    bool FLocked = false;
    TSearchState FSearchState = TSearchState::ssNone;
};

} // namespace kelvara
