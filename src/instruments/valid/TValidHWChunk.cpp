// Saving and loading the validated instrument.
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "instruments/valid/ChangeHolds_p.h"
#include "instruments/valid/TValidHW.h"
#include "instruments/valid/ValidIndices_p.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

namespace cti = contest_index;

// SaveData and LoadData must use the same tag for a field, so changing one makes the values in
// existing files unfindable.
constexpr TFourChars DescriptionID = TFourChars::FromText("INI ");
constexpr TFourChars ConnectionTestIntervalID = TFourChars::FromText("CTIV");

} // namespace

void TValidHW::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    // Set before the base class reads anything, so the settings are restored in the initialising
    // state; AfterLoad ends it once the base class has finished.
    FCurrentControlSettings->Initialize(1);
    TCustomTriggerHW::BeforeLoad(aIFF, aChunk, dwOptions);
}

void TValidHW::AfterLoad(TIFFStream *aIFF,
                         PChunkItem aChunk,
                         std::uint32_t dwOptions,
                         std::uint32_t &result)
{
    TCustomTriggerHW::AfterLoad(aIFF, aChunk, dwOptions, result);
    FCurrentControlSettings->Initialize(0);
}

std::uint32_t TValidHW::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomTriggerHW::LoadData(aIFF, aChunk, dwOptions);
    if (FConnectionTest) {
        // An unusable saved interval leaves the present one.
        (void)FConnectionTest->Put(
            cti::Interval, TIFFHelper(aIFF, aChunk).ReadLongInt(ConnectionTestIntervalID, 0));
    }
    return result;
}

std::uint32_t TValidHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomTriggerHW::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // The description text is written only for scope type stNone; for other types the field is
    // absent. LoadData does not read it back.
    if (FDescription.FScopeType == TScopeType::stNone) {
        fields.WriteAnsiString(DescriptionID, WideToAnsi(FDescription.FInitINI.GetText()), true);
    }
    if (FConnectionTest) {
        // Takes the interval from the countdown, not through GetConnectionTest, which answers 0
        // during a stream measurement; a file saved while streaming therefore keeps the configured
        // interval.
        fields.WriteLongInt(ConnectionTestIntervalID, FConnectionTestCountdown.Interval, true);
    }
    return result;
}

} // namespace kelvara
