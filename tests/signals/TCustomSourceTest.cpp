/*
 * Checks the properties a source offers to its sinks: range, colour, unit, data type and time
 * stamp, and how they are copied from another source. The tests write through a setter or a
 * published item, then read the getters and often the listener's log, because a write that changes
 * nothing must stay silent. The range exists twice, as set and as shown, and the two can differ.
 * Range, colour and unit each have a state that decides whether or how a later write takes effect,
 * so the order of writes within a test matters.
 */
#include "SignalTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/TMemoryStream.h"
#include "platform/rtl/TPublishedObject.h"
#include "signals/SignalFlags.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

class TCustomSourceTest : public ::testing::Test
{
protected:
    TCustomSourceTest()
        : SourceRef(Make<TTestSource, ISource>(Source, &Log))
    {}
    ~TCustomSourceTest() override
    {
        // Released before the count, since the member itself would go only after this body.
        SourceRef = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TLog Log;
    // Make stores the new object here while SourceRef is being initialised, so this member must
    // come first.
    TTestSource *Source = nullptr;
    TComPtr<ISource> SourceRef;
};

TEST_F(TCustomSourceTest, ANewSourceHasTheDocumentedDefaults)
{
    EXPECT_EQ(Source->GetColor(), -1);
    EXPECT_EQ(Source->GetColorMode(), TColorMode::cmAuto);
    EXPECT_EQ(Source->GetSampleFrequency(), 10000);
    EXPECT_EQ(Source->GetMinVal(), -200);
    EXPECT_EQ(Source->GetMaxVal(), 200);
    EXPECT_EQ(Source->GetResolution(), 16);
    EXPECT_EQ(Source->GetDomain(), TDomain::dmTime);
    // 0 sets no limit to the number of sinks.
    EXPECT_EQ(Source->GetMaxSinkCount(), 0);
    EXPECT_FALSE(Source->GetUnitLocked());
}

TEST_F(TCustomSourceTest, ANewSourceTakesTheVoltAsItsUnit)
{
    // The text must be there before InitUnitTexts, and the source must be made before
    // DoneUnitTexts. Its unit is still V once the texts are closed, so it does not depend on them
    // later.
    EnglishTexts.AddItem(0x1000A4, u"V");
    InitUnitTexts();
    TTestSource *source = nullptr;
    const auto ref = Make<TTestSource, ISource>(source);
    DoneUnitTexts();
    EXPECT_EQ(source->GetUnit(), u"V");
}

TEST_F(TCustomSourceTest, TheColourItemOffersTheAutomaticAndAsSourceModes)
{
    auto *item = dynamic_cast<TJxPropertyObject *>(
        Source->InterfaceItems().InterfaceItemObjectOf("ColorAndColorMode"));
    ASSERT_NE(item, nullptr);
    for (const char *name : {"ColorAndColorModes",
                             "ColorAndColorModeAliasKeyArray",
                             "ColorAndColorModeAliasStringOrIDArray"}) {
        EXPECT_NE(item->Attributes().AttributeObjectOf(name), nullptr) << name;
    }
    // Takes the item out of the list, so the pointer found above must not be used any more.
    Source->UnregisterColorAndModeProperty();
    EXPECT_EQ(Source->InterfaceItems().InterfaceItemObjectOf("ColorAndColorMode"), nullptr);
}

// The value goes up to the next of 1, 2, 4, 8 or 10 times a power of ten: 3 gives 4, 9 gives 10,
// and 150 gives 200. A tiny excess is forgiven, so 8.0000001 stays at 8 instead of going up to 10.
// Zero stays zero.
TEST_F(TCustomSourceTest, SnapToStdValueWidensToOneTwoFourEightOfTheDecade)
{
    const struct
    {
        double Value;
        double Expected;
    } cases[] = {
        {0.5, static_cast<double>(0.8F)},
        {2, 2},
        {3, 4},
        {9, 10},
        {150, 200},
        {0, 0},
        {1000, 1000},
        {8.0000001, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_DOUBLE_EQ(TCustomSource::SnapToStdValue(c.Value), c.Expected);
    }
    // The result has the rounding of a float: it is 0.8F widened to double, not 0.8. The exact
    // comparison pins this down, where the one in the loop allows a small difference.
    EXPECT_EQ(TCustomSource::SnapToStdValue(0.5), 0.800000011920928955078125);
    // Bounds loaded from damaged files.
    EXPECT_TRUE(std::isnan(TCustomSource::SnapToStdValue(std::nan(""))));
    // Infinity, like NaN, has no decade to snap to and comes back as it is.
    EXPECT_EQ(TCustomSource::SnapToStdValue(HUGE_VAL), HUGE_VAL);
}

TEST_F(TCustomSourceTest, TheShownRangeFollowsTheSetRangeWithOrWithoutSnapping)
{
    const struct
    {
        bool Snap;
        double Low, High;
        // With snapping, a range on both sides of zero becomes symmetric around the larger bound:
        // for -3 to 5 the 5 snaps to 8, giving -8 to 8. A range on one side of zero starts or ends
        // at 0, so 2 to 3 becomes 0 to 4.
        double ShownLow, ShownHigh;
        // False where the shown range stays at its default of -200 to 200, either because the new
        // one is empty or reversed or because it is the same.
        bool Reported;
    } cases[] = {
        {true, -3, 5, -8, 8, true},
        {true, 2, 3, 0, 4, true},
        {true, -7, -1, -8, 0, true},
        {false, -3, 5, -3, 5, true},
        {false, 5, 5, -200, 200, false}, // empty ranges are not shown
        {false, 6, 1, -200, 200, false},
        {false, -200, 200, -200, 200, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Low << " .. " << c.High << (c.Snap ? " snapped" : ""));
        TTestSource *source = nullptr;
        const auto ref = Make<TTestSource, ISource>(source);
        source->SetOutputRangeSnapToStd(c.Snap);
        TLog log;
        TChangeLog listener(source->Self(), log);
        source->SetMinMaxVal(c.Low, c.High, false);
        EXPECT_EQ(source->GetMinVal(), c.ShownLow);
        EXPECT_EQ(source->GetMaxVal(), c.ShownHigh);
        // The bounds as set are kept even when they are not shown.
        EXPECT_EQ(source->BoundsOriginal(), (TBounds{c.Low, c.High}));
        EXPECT_EQ(log, c.Reported ? TLog{"listener changed 1"} : TLog{});
    }
}

TEST_F(TCustomSourceTest, WritingTheRangeItemFixesTheRange)
{
    Source->SetOutputRangeSnapToStd(true);
    // Writing the item fixes the range and turns snapping off, so -3 to 5 is shown as written and
    // not as -8 to 8.
    WritePublishedProperty(*Source, "OutputRange", VarRangeCreate(-3, 5));
    EXPECT_TRUE(Source->GetOutputRangeFixed());
    EXPECT_FALSE(Source->GetOutputRangeSnapToStd());
    EXPECT_EQ(Source->GetMinVal(), -3);
    EXPECT_EQ(Source->GetMaxVal(), 5);
    // With false the fixed range wins and the call has no effect on it, just like SetMaxVal. The
    // later call with true gets through.
    Source->SetMinMaxVal(0, 1, false);
    Source->SetMaxVal(7);
    EXPECT_EQ(Source->GetMinVal(), -3);
    EXPECT_EQ(Source->GetMaxVal(), 5);
    Source->SetMinMaxVal(0, 1, true);
    EXPECT_EQ(Source->GetMaxVal(), 1);
    const Variant shown = ReadPublishedProperty(*Source, "OutputRange");
    EXPECT_EQ(VarRangeLow(shown), 0);
    EXPECT_EQ(VarRangeHigh(shown), 1);
}

TEST_F(TCustomSourceTest, ColourAndColourModeFollowEachOther)
{
    const struct
    {
        const char *Name;
        TColorMode Start;
        std::int32_t Write; // to item ColorAndColorMode; else SetColor
        bool ToItem;
        TColorMode Mode;
        std::int32_t Color;
        // What the item reads back: the colour in user mode, -1 in automatic mode and -2 in
        // as-source mode, whatever colour is stored.
        std::int32_t Item;
    } cases[] = {
        {"user colour", TColorMode::cmAuto, 0xFF, true, TColorMode::cmUser, 0xFF, 0xFF},
        {"item -2", TColorMode::cmUser, -2, true, TColorMode::cmAsSource, 0xFF, -2},
        {"item -1", TColorMode::cmUser, -1, true, TColorMode::cmAuto, -1, -1},
        {"SetColor -1 in user mode", TColorMode::cmUser, -1, false, TColorMode::cmAuto, -1, -1},
        {"SetColor -1 as source",
         TColorMode::cmAsSource,
         -1,
         false,
         TColorMode::cmAsSource,
         -1,
         -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one source, so the colour is put back first. The mode is set after it,
        // because writing a colour this way can change the mode.
        Source->SetColorAndColorMode(0xFF);
        Source->SetColorMode(c.Start);
        if (c.ToItem) {
            WritePublishedProperty(*Source, "ColorAndColorMode", Variant(c.Write));
        } else {
            Source->SetColor(c.Write);
        }
        EXPECT_EQ(Source->GetColorMode(), c.Mode);
        EXPECT_EQ(Source->GetColor(), c.Color);
        EXPECT_EQ(ReadPublishedProperty(*Source, "ColorAndColorMode").AsInteger(), c.Item);
    }
    TChangeLog listener(Source->Self(), Log, "listener");
    Log.clear();
    Source->SetColor(0x00FF00);
    // The same colour again is no change, hence a single line in the log.
    Source->SetColor(0x00FF00);
    EXPECT_EQ(Log, TLog{"listener changed 8000000"});
}

TEST_F(TCustomSourceTest, ALockedUnitChangesOnlyWhenForced)
{
    TChangeLog listener(Source->Self(), Log, "listener");
    Source->SetUnit(u"A");
    EXPECT_EQ(Source->GetUnit(), u"A");
    Source->SetUnit(u"A");
    Source->SetUnitLocked(true);
    Source->SetUnit(u"W");
    EXPECT_EQ(Source->GetUnit(), u"A");
    // Forcing passes over the lock. Of the five writes only the first A and this W change the
    // unit, which gives two notices.
    Source->SetUnitEx(u"W", /*bForce=*/true);
    EXPECT_EQ(Source->GetUnit(), u"W");
    EXPECT_EQ(Log, (TLog{"listener changed 10", "listener changed 10"}));
}

TEST_F(TCustomSourceTest, WritingUnitUILocksAnyUnitButNone)
{
    WritePublishedProperty(*Source, "UnitUI", Variant(WideString(u"V/s")));
    EXPECT_EQ(Source->GetUnit(), u"V/s");
    EXPECT_TRUE(Source->GetUnitLocked());
    EXPECT_EQ(ReadPublishedProperty(*Source, "UnitUI").AsString(), u"V/s");
    // The open bracket makes the text invalid as a unit. The write raises and leaves the earlier
    // unit in place.
    EXPECT_ANY_THROW(WritePublishedProperty(*Source, "UnitUI", Variant(WideString(u"V/(s"))));
    EXPECT_EQ(Source->GetUnit(), u"V/s");
    WritePublishedProperty(*Source, "UnitUI", Variant(WideString(u"")));
    EXPECT_FALSE(Source->GetUnitLocked());
    EXPECT_EQ(Source->GetUnit(), u"");
}

TEST_F(TCustomSourceTest, CopySourcePropertiesCopiesTheMaskedPropertiesInOneChange)
{
    TTestSource *from = nullptr;
    const auto fromRef = Make<TTestSource, ISource>(from);
    from->SetMinMaxVal(-1, 1, false);
    from->SetSampleFrequency(48000);
    from->SetBinsPerHz(0.5);
    from->SetDataSize(1024);
    from->SetPreSamples(100);
    from->SetUnit(u"A");
    from->SetStartVal(-0.25);
    from->SetResolution(12);
    from->SetColorAndColorMode(0x123456);

    TChangeLog listener(Source->Self(), Log, "listener");
    // Returns the mask bits it did not deal with: 0x80000FFF less the copied 0xFF leaves
    // 0x80000F00. All the copied properties arrive in a single notice with the flags FF.
    EXPECT_EQ(Source->CopySourceProperties(fromRef.Get(), 0x80000FFF), 0x80000F00u);
    EXPECT_EQ(Log, TLog{"listener changed FF"});
    EXPECT_EQ(Source->GetMinVal(), -1);
    EXPECT_EQ(Source->GetSampleFrequency(), 48000);
    EXPECT_EQ(Source->GetBinsPerHz(), 0.5);
    EXPECT_EQ(Source->GetDataSize(), 1024);
    // Derived from the copied values: 1024 samples less 100 before the trigger point leave 924.
    EXPECT_EQ(Source->GetPostSamples(), 924);
    EXPECT_EQ(Source->GetUnit(), u"A");
    EXPECT_EQ(Source->GetStartVal(), -0.25);
    EXPECT_EQ(Source->GetResolution(), 12);
    EXPECT_EQ(Source->GetColor(), -1); // colour not in the mask

    // The colour bit is used up by the copy, and 0x100 comes back as not handled.
    EXPECT_EQ(Source->CopySourceProperties(fromRef.Get(), ChangeColor | 0x100), 0x100u);
    EXPECT_EQ(Source->GetColor(), 0x123456);
}

TEST_F(TCustomSourceTest, NewDataIsStampedUnlessALoadBroughtATimeStamp)
{
    TBufferSource *source = nullptr;
    const auto ref = Make<TBufferSource, ISource>(source);
    source->SetDataTypeSI(0x80000);
    source->SetDataSize(4);
    source->NewDataTime = 45000.5;
    // A change without the new-data bit leaves the time stamp at 0.
    source->Changed(ChangeName);
    EXPECT_EQ(source->GetDateTime(), 0);
    source->Changed(ChangeNewData);
    EXPECT_EQ(source->GetDateTime(), 45000.5);

    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)source->SaveToIFFStream(iff, chunk, parent, 0);
    // Moved on after saving, so a stamp taken anew during the load would show as 46000 instead of
    // the saved 45000.5.
    source->NewDataTime = 46000;
    (void)source->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_EQ(source->GetDateTime(), 45000.5);
    // Loaded without samples, the data are stamped when they arrive.
    (void)source->LoadFromIFFStream(iff, chunk, LoadSaveWithoutData);
    iff->Free();
    EXPECT_EQ(source->GetDateTime(), 46000);
}

TEST_F(TCustomSourceTest, TheDataTypeChangesOnlyWithoutSinks)
{
    Source->SetDataTypeSI(0x80000);
    EXPECT_EQ(Source->GetDataTypeSI(), 0x80000u);
    TTestSink *sink = nullptr;
    const auto sinkRef = Make<TTestSink, ISink>(sink);
    ASSERT_EQ(Source->ConnectSink(sinkRef.Get()), 0);
    // Ignored without an error while a sink is connected, since the sink accepted the connection
    // for the earlier type. Once the sinks are parted, the same call takes effect.
    Source->SetDataTypeSI(0x400);
    EXPECT_EQ(Source->GetDataTypeSI(), 0x80000u);
    (void)Source->DisconnectSinks();
    Source->SetDataTypeSI(0x400);
    EXPECT_EQ(Source->GetDataTypeSI(), 0x400u);
}

} // namespace
} // namespace kelvara::signal_test
