/*
 * Checks the links between sinks and sources: connecting and parting from either side, refusals,
 * limits, the order of notices, exceptions half way, and what a sink takes from its sources, such
 * as names, changes and indirect inputs. A connection is entered in the lists of both partners,
 * and the entries keep the partners alive, so the tests compare both lists after a step and part
 * every pair before live objects are counted. Many tests use the fixture's one sink and three
 * sources, which share a log; those that need a fresh state build their own pair.
 */
#include "SignalTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxInterfaceItemObject.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/IObjectPicker.h"
#include "signals/SignalFlags.h"

#include <functional>
#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

// A sink and sources that are disconnected at the end, so no connection cycle outlives a
// test.
class TCustomSinkTest : public ::testing::Test
{
protected:
    TCustomSinkTest()
        : SinkRef(Make<TTestSink, ISink>(Sink, &Log, "sink"))
    {
        for (int i = 0; i < 3; ++i) {
            SourceRefs.push_back(Make<TTestSource, ISource>(Sources[i], &Log, "source"));
        }
    }
    // Calls through SinkRef without a check, so a test that drops this reference has to put a new
    // sink in its place.
    ~TCustomSinkTest() override
    {
        (void)SinkRef->DisconnectSources();
        for (auto &source : SourceRefs) {
            (void)source->DisconnectSinks();
        }
        // Released by hand, because the members would otherwise go only after this body, too late
        // for the count below.
        SinkRef = nullptr;
        SourceRefs.clear();
        EXPECT_EQ(gAlive, 0);
    }

    // Takes 0 to 2. It returns the interface that GetSource answers with, so the two can be
    // compared directly.
    ISource *Src(int i) const { return SourceRefs[static_cast<std::size_t>(i)].Get(); }

    TLog Log;
    // Must stay before SinkRef: members are initialised in the order of their declaration, and
    // placed later the nullptr would overwrite the pointer that Make has stored here.
    TTestSink *Sink = nullptr;
    TComPtr<ISink> SinkRef;
    TTestSource *Sources[3] = {};
    std::vector<TComPtr<ISource>> SourceRefs;
};

struct TConnectCase
{
    const char *Name;
    // Runs on a fresh pair before the connection under test, and may itself connect the two once.
    std::function<void(TTestSink &, TTestSource &)> Setup;
    // 0 when the two are connected afterwards, including when they already were; 3 when the mask
    // or the source refuses.
    std::int32_t Result;
    std::int32_t SinkLists;   // entries of the source in the sink
    std::int32_t SourceLists; // entries of the sink in the source
};

TEST_F(TCustomSinkTest, ConnectionCasesGiveTheSameResultFromEitherSide)
{
    const auto none = [](TTestSink &, TTestSource &) {};
    // A failed ASSERT_EQ leaves only this lambda, so the rest of the case still runs.
    const auto connected = [](TTestSink &sink, TTestSource &source) {
        ASSERT_EQ(sink.ConnectSource(&source), 0);
    };
    const TConnectCase cases[] = {
        {"plain", none, 0, 1, 1},
        {"mask refuses the type",
         [](TTestSink &sink, TTestSource &source) {
             // 0x800 and 0x400 have no bit in common, so the connection is refused and neither
             // side lists the other.
             sink.SetMask(0x800);
             source.SetDataTypeSI(0x400);
         },
         3,
         0,
         0},
        {"mask 0 takes any type",
         [](TTestSink &, TTestSource &source) { source.SetDataTypeSI(0x400); },
         0,
         1,
         1},
        {"mask shares a bit",
         [](TTestSink &sink, TTestSource &source) {
             // 0xC00 contains 0x400, and one common bit is enough.
             sink.SetMask(0xC00);
             source.SetDataTypeSI(0x400);
         },
         0,
         1,
         1},
        {"source refuses", [](TTestSink &, TTestSource &source) { source.Refuse = true; }, 3, 0, 0},
        {"already connected", connected, 0, 1, 1},
        {"again to a multi-connect sink",
         [&](TTestSink &sink, TTestSource &source) {
             sink.SetMulti(true);
             // A new sink takes one source, which would refuse the second entry; 0 removes the
             // limit. Connecting twice then gives two entries on each side.
             sink.SetMaxSourceCount(0);
             connected(sink, source);
         },
         0,
         2,
         2},
        {"again, multi-connect sink, source without doubles",
         [&](TTestSink &sink, TTestSource &source) {
             sink.SetMulti(true);
             sink.SetMaxSourceCount(0);
             // The sink would take the source twice, but the source allows no doubles. The second
             // call still returns 0 and adds nothing, so both lists stay at one entry.
             source.SetMulti(false);
             connected(sink, source);
         },
         0,
         1,
         1},
    };
    for (const auto &c : cases) {
        for (const bool sinkStarts : {true, false}) {
            SCOPED_TRACE(std::string(c.Name)
                         + (sinkStarts ? ", from the sink" : ", from the source"));
            TTestSink *sink = nullptr;
            const auto sinkRef = Make<TTestSink, ISink>(sink);
            TTestSource *source = nullptr;
            const auto sourceRef = Make<TTestSource, ISource>(source);
            c.Setup(*sink, *source);
            const std::int32_t result =
                sinkStarts ? sink->ConnectSource(source) : source->ConnectSink(sink);
            EXPECT_EQ(result, c.Result);
            EXPECT_EQ(sink->GetSourceCount(), c.SinkLists);
            EXPECT_EQ(source->GetSinkCount(), c.SourceLists);
            // Checked after refusals as well: an early way out must not leave a connecting mark or
            // a hold behind, since a hold would keep back later notices.
            EXPECT_FALSE(sink->IsConnecting() || source->IsConnecting());
            EXPECT_FALSE(sink->GetIsChanging() || source->GetIsChanging());
            (void)sink->DisconnectSources();
            (void)source->DisconnectSinks();
            // A pair with two entries must be parted completely, or the remaining entry would keep
            // objects alive.
            EXPECT_EQ(source->GetSinkCount(), 0);
        }
    }
}

// A nil partner has its own result, while parting from a partner that was never connected counts
// as done. Neither writes to the log, and an index outside the list gives nil.
TEST_F(TCustomSinkTest, NilPartnersAndAbsentSourcesAreAnsweredWithoutChange)
{
    TChangeLog listener(Sink->Self(), Log, "listener");
    EXPECT_EQ(Sink->ConnectSource(nullptr), ConnectNoPartner);
    EXPECT_EQ(Sources[0]->ConnectSink(nullptr), ConnectNoPartner);
    EXPECT_EQ(Sink->DisconnectSource(nullptr), ConnectNoPartner);
    EXPECT_EQ(Sources[0]->DisconnectSink(nullptr), ConnectNoPartner);
    EXPECT_EQ(Sink->DisconnectSource(Src(0)), ConnectDone);
    EXPECT_EQ(Sources[0]->DisconnectSink(SinkRef.Get()), ConnectDone);
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(Sink->GetSource(0));
    EXPECT_FALSE(Sink->GetSource(-1));
    EXPECT_FALSE(Sources[0]->GetSink(0));
}

TEST_F(TCustomSinkTest, NotificationsRunInTheOrderOfTheStartingSide)
{
    TChangeLog listener(Sink->Self(), Log, "listener");
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    // The side that starts is told last: here the sink called, so the source hears first. The
    // sink's announced hold encloses both notices, and the change of its name bit arrives after
    // them.
    EXPECT_EQ(Log,
              (TLog{"listener changing",
                    "source connected",
                    "sink connected",
                    "listener changed 10000000"}));
    Log.clear();
    EXPECT_EQ(Sink->DisconnectSource(Src(0)), 0);
    // The index is reported before the entry goes. No "changing" line appears, as parting does not
    // announce its hold.
    EXPECT_EQ(Log,
              (TLog{"sink disconnecting 0",
                    "source disconnected",
                    "sink disconnected",
                    "listener changed 10000000"}));
    Log.clear();
    ASSERT_EQ(Sources[0]->ConnectSink(SinkRef.Get()), 0);
    EXPECT_EQ(Log,
              (TLog{"listener changing",
                    "sink connected",
                    "source connected",
                    "listener changed 10000000"}));
    Log.clear();
    EXPECT_EQ(Sources[0]->DisconnectSink(SinkRef.Get()), 0);
    // When the source starts, the sink finishes completely, including its change notice, before
    // the source gets its own.
    EXPECT_EQ(Log,
              (TLog{"sink disconnecting 0",
                    "sink disconnected",
                    "listener changed 10000000",
                    "source disconnected"}));
}

// A raise in a check comes before anything is listed, so both lists stay empty. A raise in a
// notice comes after the entries are made, so the connection stands. Either way EAbort reaches the
// caller.
TEST_F(TCustomSinkTest, APartnerThatRaisesLeavesBothSidesInStep)
{
    const struct
    {
        const char *Name;
        bool SinkStarts;
        bool RaiseInSink; // else in the source
        bool Connected;   // the connection stands afterwards
        std::function<void(TTestSink &, TTestSource &)> Arm;
    } cases[] = {
        {"sink check, from the source",
         false,
         true,
         false,
         [](TTestSink &sink, TTestSource &) { sink.RaiseOnCompatible = true; }},
        {"source check, from the sink",
         true,
         false,
         false,
         [](TTestSink &, TTestSource &source) { source.RaiseOnCompatible = true; }},
        // The sink had listed the source before its own notice raised.
        {"sink notice, from the source",
         false,
         true,
         true,
         [](TTestSink &sink, TTestSource &) { sink.RaiseOnConnected = true; }},
        {"sink notice, from the sink",
         true,
         true,
         true,
         [](TTestSink &sink, TTestSource &) { sink.RaiseOnConnected = true; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestSink *sink = nullptr;
        // Not const, since both references are given up inside the loop to count live objects.
        auto sinkRef = Make<TTestSink, ISink>(sink);
        TTestSource *source = nullptr;
        auto sourceRef = Make<TTestSource, ISource>(source);
        c.Arm(*sink, *source);
        if (c.SinkStarts) {
            EXPECT_THROW((void)sink->ConnectSource(source), EAbort);
        } else {
            EXPECT_THROW((void)source->ConnectSink(sink), EAbort);
        }
        // Both lists must agree, 0 and 0 or 1 and 1. An entry on one side only would be a half
        // connection.
        const std::int32_t expected = c.Connected ? 1 : 0;
        EXPECT_EQ(sink->GetSourceCount(), expected);
        EXPECT_EQ(source->GetSinkCount(), expected);
        EXPECT_FALSE(sink->IsConnecting() || source->IsConnecting());
        EXPECT_FALSE(sink->GetIsChanging() || source->GetIsChanging());
        // Switched off so that the pair can be connected again below, which shows that the raise
        // has not left it unusable.
        sink->RaiseOnCompatible = sink->RaiseOnConnected = source->RaiseOnCompatible = false;
        (void)sink->DisconnectSources();
        EXPECT_EQ(source->GetSinkCount(), 0);
        EXPECT_EQ(sink->ConnectSource(source), 0);
        (void)sink->DisconnectSources();
        sinkRef = nullptr;
        sourceRef = nullptr;
        // One sink and three sources. A pair left linked to each other would make it six.
        EXPECT_EQ(gAlive, 4); // only the fixture's own
    }
}

TEST_F(TCustomSinkTest, MaximumCountsRefuseAndTheSinkMaximumDisconnectsTheLast)
{
    ASSERT_EQ(Sink->GetMaxSourceCount(), 1);
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    EXPECT_EQ(Sink->ConnectSource(Src(1)), ConnectMaxReached);
    EXPECT_EQ(Sources[1]->ConnectSink(SinkRef.Get()), ConnectMaxReached);
    // The refusal must not leave an entry in the source that asked.
    EXPECT_EQ(Sources[1]->GetSinkCount(), 0);

    Sink->SetMaxSourceCount(0);
    ASSERT_EQ(Sink->ConnectSource(Src(1)), 0);
    ASSERT_EQ(Sources[2]->ConnectSink(SinkRef.Get()), 0);
    Log.clear();
    // Three sources are connected at this point. Parting starts at the end, with index 2, so the
    // connection made first is the one that stays.
    Sink->SetMaxSourceCount(1);
    EXPECT_EQ(Sink->GetSourceCount(), 1);
    EXPECT_EQ(Sink->GetSource(0).Get(), Src(0));
    EXPECT_EQ(Sources[1]->GetSinkCount(), 0);
    EXPECT_EQ(Sources[2]->GetSinkCount(), 0);
    EXPECT_EQ(Log[0], "sink disconnecting 2");

    TTestSink *other = nullptr;
    const auto otherRef = Make<TTestSink, ISink>(other);
    Sources[1]->SetMaxSinks(1);
    ASSERT_EQ(Sources[1]->ConnectSink(otherRef.Get()), 0);
    EXPECT_EQ(Sources[1]->ConnectSink(SinkRef.Get()), ConnectMaxReached);
    // The sink was full as well in the call above. With its limit lifted, the next refusal can
    // come only from the source's maximum.
    Sink->SetMaxSourceCount(0);
    EXPECT_EQ(Sink->ConnectSource(Src(1)), ConnectMaxReached);
    EXPECT_EQ(Sink->GetSourceCount(), 1);
    (void)other->DisconnectSources();
}

// Visibility follows the permitted number of sources, the enabled state follows the connected
// number: one source is enough for disconnecting all, the dialog needs two. The items are looked
// up once and change their state in place.
TEST_F(TCustomSinkTest, TheDialogActionIsVisibleOnlyForSeveralSources)
{
    auto *dialog = Sink->InterfaceItems().InterfaceItemObjectOf("DisconnectSourcesDialog");
    auto *all = Sink->InterfaceItems().InterfaceItemObjectOf("DisconnectAllSources");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_FALSE(all->GetEnabled());
    Sink->SetMaxSourceCount(0);
    EXPECT_TRUE(dialog->GetVisible());
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    EXPECT_TRUE(all->GetEnabled());
    EXPECT_FALSE(dialog->GetEnabled());
    ASSERT_EQ(Sink->ConnectSource(Src(1)), 0);
    EXPECT_TRUE(dialog->GetEnabled());
}

// Disconnects every source of the sink from inside a disconnection, once.
struct TNestedDisconnect
{
    TTestSink *Sink;
    int Calls = 0;
    void Disconnecting(TObject *, std::int32_t)
    {
        // The nested DisconnectSources raises this event again, and the count keeps those calls
        // from nesting further.
        if (++Calls == 1) {
            EXPECT_EQ(Sink->DisconnectSources(), 0);
            // Lowering the maximum starts another parting loop, by now on an empty list.
            Sink->SetMaxSourceCount(1);
        }
    }
};

TEST_F(TCustomSinkTest, LoopsStopWhenAStepRemovesNothing)
{
    Sink->SetMaxSourceCount(0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Sink->ConnectSource(Src(i)), 0);
    }
    TNestedDisconnect nested{Sink};
    Sink->OnDisconnectingSource = TNotifyIndex(&nested, &TNestedDisconnect::Disconnecting);
    // The handler empties the list during the first step of this loop. The loop has to notice that
    // and end, although its own step removed nothing.
    EXPECT_EQ(Sink->DisconnectSources(), 0);
    EXPECT_EQ(Sink->GetSourceCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Sources[i]->GetSinkCount(), 0);
    }
    // The handler points to a local object, and the fixture's destructor calls DisconnectSources
    // once more after that object is gone.
    Sink->OnDisconnectingSource = {};
}

TEST_F(TCustomSinkTest, DeleteOnNoSourcesEndsTheSinkWithItsLastSource)
{
    Sink->SetMaxSourceCount(0);
    Sink->SetDeleteOnNoSources(true);
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    ASSERT_EQ(Sink->ConnectSource(Src(1)), 0);
    const auto ref = CreateOwned<TObjectRef>(Sink->Self());
    // One source is left after this step, so the sink stays; the next step removes the last one
    // and ends it.
    EXPECT_EQ(Sink->DisconnectSource(Src(0)), 0);
    EXPECT_TRUE(ref->HasRef());
    EXPECT_EQ(Sink->DisconnectSource(Src(1)), 0);
    EXPECT_FALSE(ref->HasRef());
}

TEST_F(TCustomSinkTest, ASinkWhoseLastReferenceGoesDuringItsOwnDisconnectionEndsCleanly)
{
    Sink->SetDeleteOnNoSources(true);
    ASSERT_EQ(Sources[0]->ConnectSink(SinkRef.Get()), 0);
    SinkRef = nullptr; // only the source's list holds the sink now
    ASSERT_EQ(gAlive, 4);
    // Removing the entry drops the sink's last reference while the sink is still being parted and
    // is due to end itself for want of sources. It must end exactly once, so the count falls from
    // 4 to 3. Sink dangles from here until Make fills it again.
    EXPECT_EQ(Sources[0]->DisconnectSinks(), 0);
    EXPECT_EQ(gAlive, 3);
    EXPECT_EQ(Sources[0]->GetSinkCount(), 0);
    SinkRef = Make<TTestSink, ISink>(Sink); // for the fixture's end
}

TEST_F(TCustomSinkTest, APlainSinkPassesOnOnlyTheNameBitOfItsSources)
{
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    TChangeLog listener(Sink->Self(), Log, "listener");
    // Connecting has logged notices of its own, which are not wanted in the comparison.
    Log.clear();
    // The sink receives both bits, as LastChanges shows, but neither is the name bit, so its
    // listener hears nothing.
    Sources[0]->Changed(0x80000001);
    EXPECT_EQ(Sink->LastChanges, 0x80000001u);
    EXPECT_TRUE(Log.empty());
    // Of the two bits only the name bit 10000000 is passed on; the colour bit stops at the sink.
    Sources[0]->Changed(ChangeName | ChangeColor);
    EXPECT_EQ(Log, TLog{"listener changed 10000000"});
}

TEST_F(TCustomSinkTest, ComposedNamesShowTheSourcesDownToTheDepth)
{
    Sink->SetMaxSourceCount(0);
    Sink->SetName(u"Line");
    Sources[0]->SetName(u"Ch");
    Sources[1]->SetName(u"Math");
    const TNameFlags plain{TNameFlag::nfNoNumber};
    EXPECT_EQ(Sink->GetSourceNames(nullptr, 0, plain), u"");
    EXPECT_EQ(Sink->GetName(1, plain), u"Line");
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    ASSERT_EQ(Sink->ConnectSource(Src(1)), 0);
    // Depth 0 gives the sink's own name, 1 adds the names of its direct sources in brackets, and
    // -1 sets no limit. Without sources no brackets appear, as the check before the connections
    // shows.
    EXPECT_EQ(Sink->GetName(0, plain), u"Line");
    EXPECT_EQ(Sink->GetName(1, plain), u"Line( Ch, Math )");
    EXPECT_EQ(Sink->GetName(-1, plain), u"Line( Ch, Math )");
    Sink->SetAlias(u"Mine");
    const TNameFlags alias{TNameFlag::nfNoNumber, TNameFlag::nfAliasIfAvailable};
    // The alias replaces the whole composed name, sources included, but only when the flag asks
    // for it.
    EXPECT_EQ(Sink->GetName(1, alias), u"Mine");
    EXPECT_EQ(Sink->GetName(1, plain), u"Line( Ch, Math )");
}

TEST_F(TCustomSinkTest, IsInputFollowsOutputsThroughTheSinksTheyAnswerFor)
{
    // A processing stage: its output is aggregated by the stage's sink, so it answers ISink
    // for it.
    TTestSink *stage = nullptr;
    const auto stageRef = Make<TTestSink, ISink>(stage);
    auto *output = CreateObject<TTestSource>(nullptr, "output", stage->Self());
    TComPtr<ISource> outputRef(output);
    ASSERT_EQ(stage->ConnectSource(Src(0)), 0);
    ASSERT_EQ(Sink->ConnectSource(outputRef.Get()), 0);

    // The chain runs from source 0 into the stage and from the stage's output into Sink. With true
    // only direct sources count, which is the output alone. With false the search goes on from the
    // output to the stage and there finds source 0.
    EXPECT_TRUE(SinkRef->IsInput(outputRef.Get(), true));
    EXPECT_FALSE(SinkRef->IsInput(Src(0), true));
    EXPECT_TRUE(SinkRef->IsInput(Src(0), false));
    EXPECT_TRUE(IsInputOf(Src(0), SinkRef.Get(), false));
    EXPECT_FALSE(SinkRef->IsInput(Src(1), false));

    (void)SinkRef->DisconnectSources();
    (void)stage->DisconnectSources();
    output->Free();
    outputRef = nullptr;
}

TEST_F(TCustomSinkTest, LoadingPretendsThatEverySourceChangedInEveryProperty)
{
    Sink->SetMaxSourceCount(0);
    ASSERT_EQ(Sink->ConnectSource(Src(0)), 0);
    ASSERT_EQ(Sink->ConnectSource(Src(1)), 0);
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Sink->SaveToIFFStream(iff, chunk, parent, 0);
    // Connecting and saving may have raised the counter, so it starts again just before the load.
    Sink->ChangedCalls = 0;
    (void)Sink->LoadFromIFFStream(iff, chunk, 0);
    iff->Free();
    // One call for each of the two sources, which stay connected during the load.
    EXPECT_EQ(Sink->ChangedCalls, 2);
    EXPECT_EQ(Sink->LastChanges, ChangeAllProperties);
}

// Ticks the second object and answers with Confirm, so the same choice can be accepted or
// cancelled.
struct TFakePicker final : IObjectPicker
{
    bool Confirm = true;
    WideString Caption;
    std::size_t Offered = 0;
    bool PickObjects(const WideString &caption,
                     const std::vector<TComPtr<IJXObject>> &objects,
                     std::vector<bool> &checked) override
    {
        Caption = caption;
        Offered = objects.size();
        // Needs at least two offered objects and a list already sized to match them.
        checked[1] = true;
        return Confirm;
    }
};

TEST_F(TCustomSinkTest, TheDialogDisconnectsTheCheckedSourcesWhenConfirmed)
{
    Sink->SetMaxSourceCount(0);
    Sink->SetName(u"Line");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Sink->ConnectSource(Src(i)), 0);
    }
    Sink->DisconnectSourcesDialog(); // no picker installed: nothing
    EXPECT_EQ(Sink->GetSourceCount(), 3);

    TFakePicker picker;
    SetObjectPicker(&picker);
    picker.Confirm = false;
    // The tick is set here too, but without confirmation nothing may be parted.
    Sink->DisconnectSourcesDialog();
    EXPECT_EQ(Sink->GetSourceCount(), 3);
    picker.Confirm = true;
    Sink->DisconnectSourcesDialog();
    // Taken out before the next ASSERT_EQ, which could leave the test early while the picker still
    // pointed to a local object.
    SetObjectPicker(nullptr);
    EXPECT_EQ(picker.Offered, 3u);
    // A result of 0 means that the caption begins with the sink's name.
    EXPECT_EQ(picker.Caption.rfind(u"Line", 0), 0u);
    EXPECT_NE(picker.Caption.find(u" ; "), WideString::npos);
    ASSERT_EQ(Sink->GetSourceCount(), 2);
    // Source 1 was ticked, so source 2 moves up from index 2 to 1.
    EXPECT_EQ(Sink->GetSource(1).Get(), Src(2));
}

} // namespace
} // namespace kelvara::signal_test
