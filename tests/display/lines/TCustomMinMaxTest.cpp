/*
 * Checks the visible range of a control: how a requested range is ordered, clipped or refused, who
 * is notified of a change, and how the range is written to and read from a chunk. MinMaxChange
 * decides on plain numbers; TCustomMinMax applies such decisions through its setters and raises
 * its two events.
 */
#include "display/lines/TCustomMinMax.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/lines/MinMaxRange.h"
#include "platform/rtl/TMemoryStream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(MinMaxChangeTest, StoresOrderedClippedRangesAndRefusesEmptyOnes)
{
    struct TCase
    {
        double dMin, dMax;
        bool clip;
        bool changes;
        TBounds stored;
    };
    const TCase cases[] = {
        {0.7, 0.2, true, true, {0.2, 0.7}},
        {0.5, 0.5, true, false, {}},
        {0, 1, true, false, {}}, // the current range
        {-0.5, 0.5, true, true, {0, 0.5}},
        {1.2, 1.5, true, false, {}}, // clipped to (1, 1): empty
        {-0.5, 1.5, false, true, {-0.5, 1.5}},
        {NaN, 0.5, false, false, {}},
        {0.1, std::numeric_limits<double>::infinity(), false, false, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.dMin) + ", " + std::to_string(c.dMax));
        // No value in the result means that the current range (0, 1) stays. Refused are empty
        // ranges, also those that become empty by clipping, the range already set, and values that
        // are not finite.
        const auto result = MinMaxChange({0, 1}, c.dMin, c.dMax, c.clip, 0, 1);
        ASSERT_EQ(result.has_value(), c.changes);
        if (c.changes) {
            EXPECT_EQ(*result, c.stored);
        }
    }
}

// Records the order of the change events.
struct TEventLog
{
    std::vector<std::string> Calls;
    void Changed(TObject *) { Calls.push_back("OnChanged"); }
    void Changed2(TObject *) { Calls.push_back("OnChanged2"); }
};

TEST(TCustomMinMaxTest, NotifiesEachAcceptedChangeOnceFirstListenerFirst)
{
    TCustomMinMax control;
    TEventLog log;
    control.OnChanged = TNotifyEvent(&log, &TEventLog::Changed);
    control.OnChanged2 = TNotifyEvent(&log, &TEventLog::Changed2);
    EXPECT_TRUE(control.Clip());

    control.SetMinMax(0.7, 0.2);
    EXPECT_EQ(control.Bounds(), (TBounds{0.2, 0.7}));
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"OnChanged", "OnChanged2"}));

    log.Calls.clear();
    // Neither call may notify: the first repeats the current range, the second is clipped to (1,
    // 1) and so is empty.
    control.SetMinMax(0.2, 0.7);
    control.SetMinMax(1.2, 1.5);
    EXPECT_TRUE(log.Calls.empty());
    control.SetMax(0.9);
    EXPECT_EQ(control.Bounds(), (TBounds{0.2, 0.9}));
    // The second listener works without the first, which adds the lone last entry.
    control.OnChanged = {};
    control.SetMin(0.1);
    EXPECT_EQ(log.Calls, (std::vector<std::string>{"OnChanged", "OnChanged2", "OnChanged2"}));
}

class TChunkFixture : public ::testing::Test
{
protected:
    TChunkFixture()
        : Stream(new TMemoryStream)
        , IFF(CreateObject<TIFFStream>(Stream, /*ownsStream=*/true, /*finalizingAllowed=*/true))
    {
        Chunk = IFF->AddStdChunkIn(IFF->Root(), kIFFRiffID, TFourChars::FromText("TEST"));
    }
    // The IFF stream owns the memory stream, so freeing it releases both.
    ~TChunkFixture() override { IFF->Free(); }

    TMemoryStream *Stream;
    TIFFStream *IFF;
    PChunkItem Chunk;
};

TEST_F(TChunkFixture, VisibleRangeIsStoredAsTwoDoublesAndDefaultsToTheWhole)
{
    TCustomMinMax control;
    // With clipping on, the -0.5 below would be stored as 0.
    control.SetClip(false);
    control.SetMinMax(-0.5, 0.25);
    // With the flag set nothing is written to the chunk; cleared, the field goes into it.
    bool parent = true;
    control.SaveToIFFStream(IFF, Chunk, parent, 0);
    EXPECT_FALSE(TIFFHelper(IFF, Chunk).Contains(TFourChars::FromText("VISR")));
    parent = false;
    control.SaveToIFFStream(IFF, Chunk, parent, 0);

    TBounds stored;
    ASSERT_TRUE(TIFFHelper(IFF, Chunk).Read(TFourChars::FromText("VISR"), &stored, 16));
    EXPECT_EQ(stored, (TBounds{-0.5, 0.25}));

    TCustomMinMax loaded;
    loaded.SetClip(false);
    loaded.LoadFromIFFStream(IFF, Chunk, 0);
    EXPECT_EQ(loaded.Bounds(), (TBounds{-0.5, 0.25}));

    // Missing, short and not finite: the whole range.
    const TBounds bad{NaN, 1};
    struct TStored
    {
        const void *Bytes;
        std::uint32_t Size;
    };
    // A null pointer stands for no field at all; 15 is one byte short of two doubles.
    for (const TStored &s : {TStored{nullptr, 0}, TStored{&stored, 15}, TStored{&bad, 16}}) {
        TIFFHelper fields(IFF, Chunk);
        fields.Remove(TFourChars::FromText("VISR"));
        if (s.Bytes != nullptr) {
            fields.Write(TFourChars::FromText("VISR"), s.Bytes, s.Size, true);
        }
        loaded.LoadFromIFFStream(IFF, Chunk, 0);
        EXPECT_EQ(loaded.Bounds(), (TBounds{0, 1}));
        // Moves away from (0, 1), so that the next pass sees the default only if loading sets it.
        loaded.SetMinMax(0.25, 0.5);
    }
}

} // namespace
} // namespace kelvara
