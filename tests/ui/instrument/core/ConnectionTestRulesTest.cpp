/*
 * Checks the rules behind the connection test window without any real widget: looks, colours, tile
 * sizes and keys first, then the session that links an instrument to the window. The session tests
 * create an instrument from a short text description and hand the session a view that merely
 * records what it is told. State changes made on the channel objects travel through the session
 * into that record. The instrument's references are released before the message loop is taken
 * away.
 */
#include "ui/instrument/core/ConnectionTestRules.h"

#include "common/RangeVariant.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/valid/TValidHW.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "ui/instrument/core/TConnectionTestSession.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace kelvara {
namespace {

namespace cti = contest_index;

TEST(ConnectionTestRulesTest, ChannelIndicatorFollowsTheState)
{
    struct TCase
    {
        TTriState State;
        TChannelConnectionLook Look;
    };
    const TCase cases[] = {
        {TTriState::tsTrue, {0x1002A7, true, 12}},
        {TTriState::tsFalse, {0x1002A8, true, 9}},
        // The picture stays as it was.
        {TTriState::tsUndefined, {0x100259, false, std::nullopt}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        EXPECT_EQ(ChannelConnectionLook(c.State), c.Look);
    }
}

TEST(ConnectionTestRulesTest, TileColoursByStateAndEnabled)
{
    struct TCase
    {
        bool Enabled;
        TTriState State;
        std::optional<TTileColours> Colours;
    };
    // Each pair holds a full colour and the same colour at about half strength. A disabled tile or
    // an undefined state yields no colours at all.
    const TTileColours lime{ColorFromRGB(0, 255, 0), ColorFromRGB(0, 128, 0)};
    const TTileColours red{ColorFromRGB(255, 0, 0), ColorFromRGB(128, 0, 0)};
    const TCase cases[] = {
        {true, TTriState::tsTrue, lime},
        {true, TTriState::tsFalse, red},
        {true, TTriState::tsUndefined, std::nullopt},
        {false, TTriState::tsTrue, std::nullopt},
        {false, TTriState::tsFalse, std::nullopt},
    };
    for (const TCase &c : cases) {
        // Adding 10 for enabled tiles gives the two cases of one state different trace numbers.
        SCOPED_TRACE(static_cast<int>(c.State) + (c.Enabled ? 10 : 0));
        EXPECT_EQ(TileColours(c.Enabled, c.State), c.Colours);
    }
}

TEST(ConnectionTestRulesTest, LayoutArithmeticAndKeys)
{
    EXPECT_EQ(TileLeft(0, 235), 0);
    // Each tile is followed by one pixel of space: 3 * (235 + 1) = 708. The client width below has
    // no such space: 4 * 146 = 584.
    EXPECT_EQ(TileLeft(3, 235), 708);
    EXPECT_EQ(SquareTilesClientWidth(4, 146), 584);
    // Rounded down: 583 / 4 is 145.75 and gives 145. With no tiles there is no width, instead of a
    // division by zero.
    EXPECT_EQ(ResizedTileWidth(583, 4), 145);
    EXPECT_EQ(ResizedTileWidth(583, 0), std::nullopt);
    // A quarter of the width, rounded down: 145 gives 36, and a width of 3 gives 0.
    EXPECT_EQ(TileFontHeight(145), 36);
    EXPECT_EQ(TileFontHeight(3), 0);
    EXPECT_EQ(TileCaption(10), u"Ch10");
    EXPECT_EQ(TileName(0), u"Frame0");
    for (const char16_t key : {u'\x1b', u'C', u'c'}) {
        EXPECT_TRUE(ClosesConnectionTestWindow(key)) << int(key);
    }
    for (const char16_t key : {u'x', u' ', u'\r', u'\0'}) {
        EXPECT_FALSE(ClosesConnectionTestWindow(key)) << int(key);
    }
    // The results look inverted: a checked button gives interval 0 and an unchecked one gives 1.
    EXPECT_EQ(ToggledTestInterval(/*checked=*/true), 0);
    EXPECT_EQ(ToggledTestInterval(/*checked=*/false), 1);
}

// What the session told the window.
class TRecordingView final : public IConnectionTestView
{
public:
    void SetWindowCaption(const WideString &caption) override { Caption = caption; }
    void SetChannelCount(int count) override { Count = count; }
    void SetChannelCaption(int index, const WideString &caption) override
    {
        Captions[index] = caption;
    }
    void SetChannelEnabled(int index, bool enabled) override { Enabled[index] = enabled; }
    void SetChannelConnected(int index, TTriState state) override
    {
        States[index] = state;
        // Counts calls besides keeping the last state, so a repeated report of the same state
        // would be noticed.
        ++StateCalls;
    }
    void InstrumentGone() override { ++Gone; }

    WideString Caption;
    // Starts at -1, so a count never reported differs from a reported 0.
    int Count = -1;
    std::map<int, WideString> Captions;
    std::map<int, bool> Enabled;
    std::map<int, TTriState> States;
    int StateCalls = 0;
    int Gone = 0;
};

// Two channels of which only the first has a connection test.
class ConnectionTestSessionTest : public test::TextTablesFixture
{
protected:
    ConnectionTestSessionTest()
    {
        RegisterRangeVariantType();
        // Set before the instrument is created, so that the loop is there for whatever the
        // instrument does with it from the start.
        SetCurrentMessageLoop(&Loop);
        HW = CreateObject<TValidHW>(WideString(
            u"[Scope]\nChannelCount=2\nHasConnectionTest=1\n[Ch1]\nHasConnectionTest=1\n"));
        // This reference keeps the instrument alive; HW is a plain pointer and must not be used
        // once Hold is released.
        Hold = HW->Self();
        Test = Query<IInstrumentConnectionTest>(Hold);
    }
    ~ConnectionTestSessionTest() override
    {
        // Members are destroyed after this body, so the references are dropped by hand while the
        // message loop is still current.
        Test = nullptr;
        Hold = nullptr;
        SetCurrentMessageLoop(nullptr);
    }
    // Valid for channel 0 alone: the result is dereferenced unchecked, and channel 1 has no
    // connection test.
    TConTestChanIndependent &Channel(int c)
    {
        return *static_cast<TValidChannel *>(HW->ChannelObject(c))->ConnectionTest();
    }

    TManualMessageLoop Loop;
    TValidHW *HW = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IInstrumentConnectionTest> Test;
    TRecordingView View;
};

TEST_F(ConnectionTestSessionTest, FillsTheTilesAndFollowsTheChannels)
{
    // Set before the session exists, to show that it reports the present state on its own when it
    // starts.
    Channel(0).SetConnectionState(TTriState::tsTrue);
    ASSERT_FALSE(Test->GetTestAllChannels());
    {
        TConnectionTestSession session(*Test, View);
        EXPECT_TRUE(Test->GetTestAllChannels());
        EXPECT_EQ(View.Caption, u"Connection test - " + HW->GetName(0, TNameFlags::FromBits(3)));
        EXPECT_EQ(View.Count, 2);
        EXPECT_EQ(View.Captions[1], HW->ChannelObject(1)->GetName(0, TNameFlags::FromBits(11)));
        EXPECT_EQ(View.Enabled, (std::map<int, bool>{{0, true}, {1, false}}));
        // Channel 1 has no entry at all, so it was disabled without being given a state.
        EXPECT_EQ(View.States, (std::map<int, TTriState>{{0, TTriState::tsTrue}}));

        Channel(0).SetConnectionState(TTriState::tsFalse);
        EXPECT_EQ(View.States[0], TTriState::tsFalse);
        // The same state again is no change.
        Channel(0).SetConnectionState(TTriState::tsFalse);
        // One call for the state at the start and one for the change to false; the repeat adds
        // none.
        EXPECT_EQ(View.StateCalls, 2);
    }
    // Ending the session switches the test of all channels off again, and later state changes no
    // longer reach the view.
    EXPECT_FALSE(Test->GetTestAllChannels());
    Channel(0).SetConnectionState(TTriState::tsTrue);
    EXPECT_EQ(View.StateCalls, 2) << "no handler left behind";
    EXPECT_EQ(View.Gone, 0);
}

TEST_F(ConnectionTestSessionTest, TheInstrumentHidingOnlyTellsTheView)
{
    // Test values set from outside, which should outlast a session whose instrument has hidden.
    ASSERT_EQ(Test->Put(cti::AllChannels, -1), S_OK);
    ASSERT_EQ(Test->Put(cti::Interval, 5), S_OK);
    auto session = std::make_unique<TConnectionTestSession>(*Test, View);
    Query<IHide>(Hold)->Hide();
    EXPECT_EQ(View.Gone, 1);
    EXPECT_TRUE(session->InstrumentHidden());
    // Ending the session after the instrument has hidden leaves the interval at 5.
    session.reset();
    EXPECT_EQ(Test->GetTestInterval(), 5);
}

} // namespace
} // namespace kelvara
