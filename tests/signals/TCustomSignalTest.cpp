/*
 * Checks how a signal gathers changes while it is held and reports them afterwards, and how its
 * naming, cloning, container link, help action and deletion behave. Most tests build an object
 * with Make, which fills a raw pointer for the calls while the returned reference keeps the object
 * alive. Listeners write a line per notice to a TLog, so one comparison covers both the order and
 * the number of notices. The references are local to the test bodies, so the count of live objects
 * must be back at zero when the fixture is torn down.
 */
#include "SignalTestSupport.h"
#include "chunkfiles/TJxObjectEx.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TPublishedObject.h"
#include "signals/IHelpServices.h"
#include "signals/SignalFlags.h"
#include "signals/THoldSignal.h"
#include "support/SoftCheckCapture.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <typeinfo>

namespace kelvara::signal_test {
namespace {

class TCustomSignalTest : public ::testing::Test
{
protected:
    // Sources publish their range as a range Variant.
    void SetUp() override { RegisterRangeVariantType(); }
    void TearDown() override { EXPECT_EQ(gAlive, 0); }

    // Belongs to the fixture and so outlives the listeners and signals that a test body declares
    // and that write to it.
    TLog Log;
};

// Runs a script of "H" (hold), "A" (hold announcing), "R" (release) and "C<flags>" (change).
void RunScript(TCustomSignal &signal, const std::string &script)
{
    std::istringstream steps(script);
    std::string step;
    while (steps >> step) {
        if (step == "H") {
            signal.HoldChanges(false);
        } else if (step == "A") {
            signal.HoldChanges(true);
        } else if (step == "R") {
            signal.ReleaseChanges();
        } else {
            // Whatever is not H, A or R lands here: the first letter is dropped and the rest is
            // read as hexadecimal, so C80000000 gives 0x80000000. A step without digits makes
            // std::stoul throw.
            signal.Changed(static_cast<std::uint32_t>(std::stoul(step.substr(1), nullptr, 16)));
        }
    }
}

// Flags are combined with OR during a hold and sent when the last hold ends. In "H H C2 R C4 R"
// the first release leaves one hold in place, so 2 and 4 arrive together as 6. An announced hold
// sends "changing" once however deep it nests, and closes with a "changed" even if the flags are
// 0.
TEST_F(TCustomSignalTest, HeldChangesNestAndArriveOnceAtTheLastRelease)
{
    const struct
    {
        const char *Script;
        // Empty where no notice may come: for flags 0 without a hold, and for scripts that end
        // while still held.
        TLog Expected;
    } cases[] = {
        {"H H C2 R C4 R", {"listener changed 6"}},
        {"A R", {"listener changing", "listener changed 0"}},
        {"A A C1 R R", {"listener changing", "listener changed 1"}},
        {"C0", {}},
        {"C80000000", {"listener changed 80000000"}},
        {"H C10000000 C1", {}},
        // A release without a hold is ignored: the next hold still holds.
        {"R H C1", {}},
        {"R H C1 R", {"listener changed 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Script);
        // Each case gets its own signal, because some scripts end with a hold in place that would
        // swallow the changes of the next case.
        TTestSink *signal = nullptr;
        const auto hold = Make<TTestSink, ISink>(signal);
        TLog log;
        TChangeLog listener(signal->Self(), log);
        // Takes up soft-check messages while the script runs, since scripts that start with R
        // release without a hold.
        const test::TSoftCheckCapture unbalancedReleases;
        RunScript(*signal, c.Script);
        EXPECT_EQ(log, c.Expected);
    }
}

TEST_F(TCustomSignalTest, PendingChangesAndIsChangingShowTheHeldState)
{
    TTestSink *signal = nullptr;
    const auto hold = Make<TTestSink, ISink>(signal);
    signal->HoldChanges(true);
    signal->Changed(0x11);
    EXPECT_TRUE(signal->GetIsChanging());
    EXPECT_EQ(signal->GetPendingChanges(), 0x11u);
    // The release also clears the pending flags, so they cannot turn up again in the next hold.
    signal->ReleaseChanges();
    EXPECT_FALSE(signal->GetIsChanging());
    EXPECT_EQ(signal->GetPendingChanges(), 0u);
}

// The exception ends inside Changed: it neither reaches this caller nor keeps the second listener
// from its notice. The first one logs its line before it raises, so both lines appear.
TEST_F(TCustomSignalTest, ARaisingListenerDoesNotStopTheNextOne)
{
    TTestSink *signal = nullptr;
    const auto hold = Make<TTestSink, ISink>(signal);
    TChangeLog first(signal->Self(), Log, "first");
    TChangeLog second(signal->Self(), Log, "second");
    first.RaiseOnChanged = true;
    signal->Changed(ChangeColor);
    EXPECT_EQ(Log, (TLog{"first changed 8000000", "second changed 8000000"}));
}

#ifndef NDEBUG
TEST_F(TCustomSignalTest, DebugBuildsReportAChangeOffTheMainThread)
{
    TTestSink *signal = nullptr;
    const auto hold = Make<TTestSink, ISink>(signal);
    const test::TSoftCheckCapture capture;
    // Flags 0 would reach no listener, yet the thread check still reports once. The join comes
    // before the messages are read, so both threads never use the capture at the same time here.
    std::thread([signal] { signal->Changed(0); }).join();
    EXPECT_EQ(capture.Messages().size(), 1u);
}
#endif

TEST_F(TCustomSignalTest, HoldSignalGuardHoldsUntilItsLastReferenceGoes)
{
    TTestSink *signal = nullptr;
    const auto hold = Make<TTestSink, ISink>(signal);
    TChangeLog listener(signal->Self(), Log);
    {
        // Passing true asks for an announced hold, which is why "changing" is logged at once. The
        // guard has the only reference to the hold object, so the closing brace releases the hold,
        // and 1 and 2 arrive as 3.
        const TComPtr<IInterface> guard(CreateObject<THoldSignal>(signal, true)->Self());
        signal->Changed(1);
        signal->Changed(2);
        EXPECT_EQ(Log, TLog{"listener changing"});
    }
    EXPECT_EQ(Log, (TLog{"listener changing", "listener changed 3"}));
}

TEST_F(TCustomSignalTest, OnlyADifferentNameOrAliasIsReported)
{
    TTestSink *signal = nullptr;
    const auto hold = Make<TTestSink, ISink>(signal);
    signal->SetName(u"Line");
    signal->SetAlias(u"Mine");
    // Attached only after the first name and alias are set, so those changes stay out of the log.
    TChangeLog listener(signal->Self(), Log);
    signal->SetName(u"Line");
    signal->SetAlias(u"Mine");
    EXPECT_TRUE(Log.empty());
    signal->SetName(u"Curve");
    // Clearing an alias counts as a change too, and it is reported with the same flag as a new
    // name.
    signal->SetAlias(u"");
    EXPECT_EQ(Log, (TLog{"listener changed 10000000", "listener changed 10000000"}));
    EXPECT_EQ(signal->GetAlias(), u"");
}

// Receiver for the event of a single item. It writes to the same log as the signal's listener, so
// the order between the two shows.
struct TItemLog
{
    TLog *Log;
    void Changed(TObject *) { Log->push_back("item changed"); }
};

// The published item is held along with the signal: two alias writes end in one notice from each,
// the signal's first.
TEST_F(TCustomSignalTest, HoldAllChangesAlsoHoldsTheItems)
{
    TTestSink *signal = nullptr;
    const auto hold = Make<TTestSink, ISink>(signal);
    TChangeLog listener(signal->Self(), Log);
    TItemLog itemLog{&Log};
    TJxChangedEventSinkSingle itemSink(signal->InterfaceItems().InterfaceItemOf("Alias").Get());
    itemSink.SetOnChanged(TNotifyEvent(&itemLog, &TItemLog::Changed));
    signal->HoldAllChanges(false);
    signal->SetAlias(u"A");
    signal->SetAlias(u"B");
    EXPECT_TRUE(Log.empty());
    signal->ReleaseAllChanges();
    EXPECT_EQ(Log, (TLog{"listener changed 10000000", "item changed"}));
}

TEST_F(TCustomSignalTest, SetUpRunsAfterCloneBeforeTheItemsAndRegistersTheCommonItems)
{
    struct TOrderedSink : TTestSink
    {
        // The log comes in through the constructor because both overrides already run inside Make,
        // before the test could set it.
        explicit TOrderedSink(TLog *log)
            : TTestSink(log)
        {}
        void AfterClone() override { Log->push_back("after clone"); }
        void CreateSubObjects() override
        {
            Log->push_back("items");
            TTestSink::CreateSubObjects();
        }
    };
    TOrderedSink *signal = nullptr;
    const auto hold = Make<TOrderedSink, ISink>(signal, &Log);
    EXPECT_EQ(Log, (TLog{"after clone", "items"}));
    for (const char *name : {"Alias", "Duplicate", "Delete", "DisconnectAllSources"}) {
        EXPECT_NE(signal->InterfaceItems().InterfaceItemObjectOf(name), nullptr) << name;
    }
    EXPECT_EQ(signal->InterfaceItems().InterfaceItemObjectOf("ShowHelp"), nullptr);
}

TEST_F(TCustomSignalTest, TraceNameIsTheClassNameWithoutItsFirstLetter)
{
    const TComPtr<ISink> sink(CreateObject<TCustomSink>());
    EXPECT_EQ(sink->GetTraceName(), "CustomSink");
    const TComPtr<ISource> source(CreateObject<TCustomSource>());
    EXPECT_EQ(source->GetTraceName(), "CustomSource");
    EXPECT_EQ(source->GetClassGUID(), TCustomSource::ClassGUID());
}

TEST_F(TCustomSignalTest, CloneMakesALoadedObjectOfTheSameClass)
{
    TTestSink *sink = nullptr;
    const auto hold = Make<TTestSink, ISink>(sink);
    sink->SetAlias(u"Copy me");
    sink->SetAutoCreated(true);
    sink->SetDeleteOnNoSources(true);

    // The copy is filled by loading, as the load result checked below shows. Alias and flags carry
    // over even though bData is false.
    const TComPtr<ISignal> copy = sink->Clone(/*bData=*/false);
    const TComPtr<ISink> copySink = Query<ISink>(copy.Get());
    ASSERT_TRUE(copySink);
    EXPECT_NE(copySink.Get(), static_cast<ISink *>(sink));
    auto *copyObject = dynamic_cast<TTestSink *>(copySink.Get());
    ASSERT_NE(copyObject, nullptr);
    // The cast above would also accept a derived class, so the exact type is compared as well.
    EXPECT_EQ(typeid(*copyObject), typeid(TTestSink));
    EXPECT_EQ(copyObject->GetAlias(), u"Copy me");
    EXPECT_TRUE(copyObject->GetAutoCreated());
    EXPECT_TRUE(copySink->GetDeleteOnNoSources());
    EXPECT_EQ(copyObject->LastLoadResult(), 0u);

    TTestSource *source = nullptr;
    const auto holdSource = Make<TTestSource, ISource>(source);
    source->SetAlias(u"Channel");
    const TComPtr<ISource> copySource = Query<ISource>(source->Clone(true).Get());
    ASSERT_TRUE(copySource);
    EXPECT_EQ(dynamic_cast<TTestSource *>(copySource.Get())->GetAlias(), u"Channel");
}

TEST_F(TCustomSignalTest, CloneOfAClassThatMakesAnotherClassRaises)
{
    struct TDerivedSink : TTestSink
    {};
    TDerivedSink *sink = nullptr;
    const auto hold = Make<TDerivedSink, ISink>(sink);
    EXPECT_THROW((void)sink->Clone(true), EInvalidCast);
}

TEST_F(TCustomSignalTest, TheContainerReadsNilOnceItHasEnded)
{
    TTestSink *sink = nullptr;
    const auto hold = Make<TTestSink, ISink>(sink);
    TTestSource *container = nullptr;
    auto holdContainer = Make<TTestSource, ISource>(container);
    EXPECT_FALSE(sink->GetContainer());
    sink->SetContainer(holdContainer.Get());
    EXPECT_EQ(sink->GetContainer().Get(), container->Self());
    EXPECT_EQ(container->RefCount(), 1); // not counted
    // Drops the only counted reference, which ends the container while it is still set in the
    // sink. The sink must then answer nil instead of a dangling pointer.
    holdContainer = nullptr;
    EXPECT_FALSE(sink->GetContainer());
    sink->SetContainer(nullptr);
    EXPECT_FALSE(sink->GetContainer());
}

struct TFakeHelp final : IHelpServices
{
    bool Exists = true;
    std::vector<std::int32_t> Shown;
    bool HelpFileExists() override { return Exists; }
    void ShowHelp(std::int32_t helpContext) override { Shown.push_back(helpContext); }
};

TEST_F(TCustomSignalTest, TheHelpActionIsOfferedOnlyWithAContextAndAHelpFile)
{
    TTestSink *sink = nullptr;
    const auto hold = Make<TTestSink, ISink>(sink);
    auto hasHelp = [&] {
        return sink->InterfaceItems().InterfaceItemObjectOf("ShowHelp") != nullptr;
    };

    sink->SetHelpContext(12); // no help services: no help file
    EXPECT_FALSE(hasHelp());
    // Back to 0, so that writing 12 again is a real change of value.
    sink->SetHelpContext(0);

    TFakeHelp help;
    SetHelpServices(&help);
    sink->SetHelpContext(12);
    EXPECT_TRUE(hasHelp());
    CallPublishedMethod(*sink, "ShowHelp");
    EXPECT_EQ(help.Shown, std::vector<std::int32_t>{12});
    sink->SetHelpContext(0);
    EXPECT_FALSE(hasHelp());
    // The services are a pointer to a local object, so they have to be taken out before the test
    // returns.
    SetHelpServices(nullptr);
}

TEST_F(TCustomSignalTest, DeleteEndsTheObjectForItsHolders)
{
    TTestSink *sink = nullptr;
    const auto hold = Make<TTestSink, ISink>(sink);
    const auto ref = CreateOwned<TObjectRef>(sink->Self());
    // A counted reference still exists here, so the object's end does not wait for the count to
    // reach zero.
    CallPublishedMethod(*sink, "Delete");
    EXPECT_FALSE(ref->HasRef());
}

} // namespace
} // namespace kelvara::signal_test
