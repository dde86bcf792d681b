/*
 * Builds small networks of channels, lines and processing objects, saves them to a chunk file held
 * in memory and loads them into new objects, to check that objects, connections and exposed ends
 * survive. Other tests change a group or combiner directly and check its exposed ends and its
 * change messages. The usual path is Signal, ConnectSource, Add, Save, then Field for the raw
 * bytes and LoadFromIFFStream for the result. Signals put in Kept are disconnected and released by
 * the fixture. Objects loaded into a plain group are not in Kept, so those tests cut their
 * connections themselves before they clear the group.
 */
#include "ProcessingTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/TActiveSignals.h"
#include "signals/TCustomMSMO.h"

#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

using TGroupBytes = std::vector<unsigned char>;

// Members are public because a TEST_F body is a derived class: it could not form
// &SignalGroupTest::Keep if Keep were protected.
class SignalGroupTest : public ::testing::Test
{
public:
    SignalGroupTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        RegisterRangeVariantType();
        // Loading creates objects by their registered class, so a test that loads a processing
        // object must register that class too; otherwise it is skipped.
        GetAvailableSignals().AddLocalSignal(SignalClassOf<TTestSource>(), u"Channel", 1, 0);
        GetAvailableSignals().AddLocalSignal(SignalClassOf<TTestSink>(), u"Line", 2, 0);
    }
    ~SignalGroupTest() override
    {
        // IFF works on Stream, so it goes first; Stream is a member and lives until after this
        // body.
        IFF->Free();
        // Sinks let go of their sources while Kept still refers to every signal, so no signal in
        // the list can die in the middle of the loop.
        for (const TComPtr<ISignal> &signal : Kept) {
            if (const TComPtr<ISink> sink = Query<ISink>(signal.Get())) {
                (void)sink->DisconnectSources();
            }
        }
        // Cleared by hand because members are destroyed only after this body, which would be too
        // late for the gAlive check below.
        Kept.clear();
        FreeActiveSignals();
        FreeAvailableSignals();
        EXPECT_EQ(gAlive, 0);
    }
    // In a TEST_F body, this has the type of the test's own class; the notification needs an
    // object of the class that declares Keep.
    SignalGroupTest *Fixture() noexcept { return this; }
    // Handler for OnSignalAdded: it puts each announced signal under the fixture's care, so the
    // destructor disconnects loaded signals as well.
    void Keep(TObject *, IInterface *object) { Kept.emplace_back(Query<ISignal>(object)); }

    // The returned pointer carries no reference of its own; the one in Kept keeps the object alive
    // until the fixture ends.
    template <class T, class... Args>
    T *Signal(Args &&...args)
    {
        T *object = CreateObject<T>(std::forward<Args>(args)...);
        Kept.emplace_back(static_cast<TCustomSignal *>(object));
        return object;
    }
    TCustomSignalGroup *NewGroup() { return Signal<TCustomSignalGroup>(); }
    // A group of a channel and a line fed by it.
    TCustomSignalGroup *ChannelAndLine(TTestSource *&channel, TTestSink *&line)
    {
        // Order matters to the callers: the channel gets position 0 and the line position 1, and
        // DamagedPositionChunksLoadWithoutHarm fetches the line by that position.
        TCustomSignalGroup *group = NewGroup();
        channel = Signal<TTestSource>();
        line = Signal<TTestSink>();
        EXPECT_EQ(line->ConnectSource(channel), 0);
        group->Add(static_cast<TCustomSignal *>(channel));
        group->Add(static_cast<TCustomSignal *>(line));
        return group;
    }
    PChunkItem Save(TCustomMSMO *group)
    {
        PChunkItem chunk = IFF->Root();
        // True goes with the root as the chunk to save below. To write over an earlier save, pass
        // the chunk returned here together with false.
        bool parent = true;
        (void)group->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    TGroupBytes Field(PChunkItem chunk, const char *id)
    {
        TIFFHelper fields(IFF, chunk);
        // The buffer takes the chunk's full stored size, so comparisons also catch extra or absent
        // bytes at the end.
        TGroupBytes bytes(fields.GetSize(TFourChars::FromText(id)));
        (void)fields.Read(
            TFourChars::FromText(id), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }

    // Must stay declared before IFF: members are built in this order, and IFF is created with the
    // address of Stream.
    TMemoryStream Stream;
    TIFFStream *IFF;
    std::vector<TComPtr<ISignal>> Kept;
};

// AsSignal and AsSink choose which interface of an object is handed to Add. A processing object
// has both and can go in by either.
ISignal *AsSignal(TCustomSignal *signal)
{
    return signal;
}

ISink *AsSink(TCustomSink *sink)
{
    return sink;
}

const TGroupBytes ChainConnections{
    0x02, 0, 0, 0, //
    0x01, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0,    0, 0, 0, 0xff, 0xff, 0xff, 0xff,
    0x02, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0,    0,    0,    0};

TEST_F(SignalGroupTest, AGroupSavesItsObjectsConnectionsAndEndsAndLoadsThemIntoNewObjects)
{
    GetAvailableSignals().AddLocalSignal(SignalClassOf<TTestMIMO>(), u"Filter", 3, 0);
    TCustomSignalGroup *group = NewGroup();
    auto *channel = Signal<TTestSource>();
    auto *mimo = Signal<TTestMIMO>(1);
    auto *line = Signal<TTestSink>();
    ASSERT_EQ(mimo->ConnectSource(channel), 0);
    ASSERT_EQ(line->ConnectSource(mimo->GetOutput(0).Get()), 0);
    group->Add(AsSignal(channel));
    group->Add(AsSink(mimo));
    group->Add(AsSignal(line));
    group->Sinks().Add(static_cast<ISink *>(line));
    group->Outputs().Add(mimo->GetOutput(0).Get());

    PChunkItem chunk = Save(group);
    EXPECT_EQ(Field(chunk, "CLST"), ChainConnections);
    // Three saved objects, then their positions 0, 1 and 2.
    EXPECT_EQ(Field(chunk, "SIDX"), (TGroupBytes{3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
    // One exposed sink: position 2, the line, with -1 because the object is itself the sink.
    EXPECT_EQ(Field(chunk, "RIDX"), (TGroupBytes{1, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
    // One exposed output: position 1, the processing object, and its output 0.
    EXPECT_EQ(Field(chunk, "TIDX"), (TGroupBytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

    TCustomSignalGroup *loaded = NewGroup();
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    ASSERT_EQ(loaded->GetSubObjectCount(), 3);
    // The temporary interface pointers are gone after this statement; the raw pointer stays usable
    // because the loaded group still holds the object.
    auto *newChannel =
        dynamic_cast<TTestSource *>(Query<ISource>(loaded->GetSubObject(0).Get()).Get());
    auto *newMimo = dynamic_cast<TTestMIMO *>(Query<ISink>(loaded->GetSubObject(1).Get()).Get());
    auto *newLine = dynamic_cast<TTestSink *>(Query<ISink>(loaded->GetSubObject(2).Get()).Get());
    ASSERT_TRUE(newChannel && newMimo && newLine);
    EXPECT_NE(newChannel, channel);
    ASSERT_EQ(newMimo->GetSourceCount(), 1);
    EXPECT_EQ(newMimo->GetSource(0).Get(), static_cast<ISource *>(newChannel));
    ASSERT_EQ(newLine->GetSourceCount(), 1);
    EXPECT_EQ(newLine->GetSource(0).Get(), newMimo->GetOutput(0).Get());
    ASSERT_EQ(loaded->GetSinkCount(), 1);
    EXPECT_EQ(loaded->GetSink(0).Get(), static_cast<ISink *>(newLine));
    ASSERT_EQ(loaded->GetOutputCount(), 1);
    EXPECT_EQ(loaded->GetOutput(0).Get(), newMimo->GetOutput(0).Get());
    EXPECT_TRUE(loaded->SkippedClasses().empty());
    (void)newLine->DisconnectSources();
    (void)newMimo->DisconnectSources();
    // Comes after the disconnects, since the raw pointers above hold no reference to the objects
    // the group gives up here.
    loaded->Clear();
}

TEST_F(SignalGroupTest, PositionsCountASinkContainerThatIsNotSaved)
{
    TCustomSignalGroup *group = NewGroup();
    auto *sinks = CreateObject<TCustomSinkContainer>();
    const TComPtr<ISinkContainer> holdSinks(sinks);
    auto *channel = Signal<TTestSource>();
    auto *line = Signal<TTestSink>();
    ASSERT_EQ(line->ConnectSource(channel), 0);
    sinks->Add(line);
    // The container takes position 0 among the sub-objects, which moves the channel to 1 and the
    // line to 2.
    group->AddSinkContainer(sinks);
    group->Add(AsSignal(channel));
    group->Add(AsSignal(line));
    group->Sinks().Add(static_cast<ISink *>(line));

    PChunkItem chunk = Save(group);
    // The line is written by its position among all sub-objects: 2.
    EXPECT_EQ(Field(chunk, "RIDX"), (TGroupBytes{1, 0, 0, 0, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));

    TCustomSignalGroup *loaded = NewGroup();
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    // The container was not written, so the line saved as position 2 is now at 1. Its connection
    // and its place among the exposed sinks must still be found through the saved positions.
    ASSERT_EQ(loaded->GetSubObjectCount(), 2);
    const TComPtr<ISink> newLine = Query<ISink>(loaded->GetSubObject(1).Get());
    ASSERT_TRUE(newLine);
    ASSERT_EQ(newLine->GetSourceCount(), 1);
    // Both sides are compared as IInterface, because pointers to different interfaces of one
    // object can differ.
    EXPECT_EQ(Query<IInterface>(newLine->GetSource(0).Get()).Get(), loaded->GetSubObject(0).Get());
    ASSERT_EQ(loaded->GetSinkCount(), 1);
    EXPECT_EQ(loaded->GetSink(0).Get(), newLine.Get());
    (void)newLine->DisconnectSources();
    loaded->Clear();
}

TEST_F(SignalGroupTest, SavingOverAnEarlierSaveReplacesItsObjects)
{
    TTestSource *channel = nullptr;
    TTestSink *line = nullptr;
    TCustomSignalGroup *group = ChannelAndLine(channel, line);
    PChunkItem chunk = Save(group);
    // The line stays alive in Kept and connected to the channel; only its membership ends.
    // Children left from the first save would make the loaded count 2.
    group->Remove(line->Self());
    bool parent = false;
    (void)group->SaveToIFFStream(IFF, chunk, parent, 0);

    TCustomSignalGroup *loaded = NewGroup();
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    ASSERT_EQ(loaded->GetSubObjectCount(), 1);
    EXPECT_TRUE(Query<ISource>(loaded->GetSubObject(0).Get()));
    loaded->Clear();
}

TEST_F(SignalGroupTest, TheSignalsInUseLoadAroundAnUnknownClassAndReportIt)
{
    // The processing object's class is not registered.
    auto *channel = Signal<TTestSource>();
    // Sits between the channel and the line, so skipping it on load moves the line from position 2
    // to 1 while its connection must still reach the channel.
    auto *mimo = Signal<TTestMIMO>(1);
    auto *line = Signal<TTestSink>();
    ASSERT_EQ(line->ConnectSource(channel), 0);
    ASSERT_EQ(mimo->ConnectSource(channel), 0);
    TActiveSignals &list = GetActiveSignals();
    list.Add(AsSignal(channel));
    list.Add(AsSink(mimo));
    list.Add(AsSignal(line));
    PChunkItem chunk = IFF->Root();
    bool parent = true;
    (void)list.SaveToIFFStream(IFF, chunk, parent, 0);

    TActiveSignals *fresh = CreateObject<TActiveSignals>();
    // Holds the list for the length of the test and releases it before the fixture's destructor
    // checks gAlive.
    const TComPtr<IInterface> holdFresh(fresh->Self());
    // Must be set before loading, or the new signals would not reach Kept and would stay
    // connected.
    fresh->OnSignalAdded = TNotifyIUnknown(Fixture(), &SignalGroupTest::Keep);
    (void)fresh->LoadFromIFFStream(IFF, chunk, 0);

    ASSERT_EQ(fresh->GetCount(), 2);
    const TComPtr<ISource> newChannel = Query<ISource>(fresh->GetSignal(0).Get());
    const TComPtr<ISink> newLine = Query<ISink>(fresh->GetSignal(1).Get());
    ASSERT_TRUE(newChannel && newLine);
    EXPECT_NE(newChannel.Get(), static_cast<ISource *>(channel));
    ASSERT_EQ(newLine->GetSourceCount(), 1);
    EXPECT_EQ(newLine->GetSource(0).Get(), newChannel.Get());
    // The skipped object is reported under the class GUID of TCustomMIMO, although it is a
    // TTestMIMO.
    EXPECT_EQ(fresh->SkippedClasses(), (std::vector<TGUID>{TCustomMIMO::ClassGUID()}));
}

// A processing object whose outputs hold four samples.
class TDataMIMO : public TTestMIMO
{
public:
    // The answer is the same for every output and counts samples, not bytes: 4 for an array of 32
    // bytes.
    std::int64_t GetOutputDataSize(TObject *) override { return 4; }
    // Points into this object, so it is valid only as long as the object lives and must not be
    // freed.
    void *GetOutputDataPointer(TObject *) override { return Samples; }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TDataMIMO>(); }

private:
    double Samples[4] = {1, 2, 3, 4};
};

// For every processing object's container below the chunk, in file order: whether its
// outputs' containers hold samples.
void CollectOutputData(TIFFStream *aIFF, PChunkItem chunk, std::vector<bool> &found)
{
    // pDeeper leads to the first child and pLower to the next one on the same level. A processing
    // object's container gives one entry and is not searched for further ones inside it.
    for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sTypeID != TFourChars::FromText("MIMO")) {
            CollectOutputData(aIFF, child, found);
            continue;
        }
        bool data = false;
        for (PChunkItem output = child->pDeeper; output != nullptr; output = output->pLower) {
            // One output with samples is enough to make the entry true.
            data = data
                   || (output->sTypeID == TFourChars::FromText("SRC ")
                       && aIFF->FindChunkIn(output, TFourChars::FromText("DATA"), 1) != nullptr);
        }
        found.push_back(data);
    }
}

TEST_F(SignalGroupTest, TheSignalsInUseRoundTripWithoutTheSamplesTheyComputeAgain)
{
    GetAvailableSignals().AddLocalSignal(SignalClassOf<TDataMIMO>(), u"Filter", 3, 0);
    auto *channel = Signal<TTestSource>();
    auto *mimo = Signal<TDataMIMO>();
    auto *line = Signal<TTestSink>();
    auto *outsideChannel = Signal<TTestSource>();
    auto *fedFromOutside = Signal<TDataMIMO>();
    ASSERT_EQ(mimo->ConnectSource(channel), 0);
    ASSERT_EQ(line->ConnectSource(mimo->GetOutput(0).Get()), 0);
    // Its source is never added to the list, so the file cannot feed this object after loading and
    // its samples have to be stored. The first object's source is saved along with it.
    ASSERT_EQ(fedFromOutside->ConnectSource(outsideChannel), 0);
    TActiveSignals &list = GetActiveSignals();
    for (ISignal *signal : {AsSignal(channel), AsSignal(mimo), AsSignal(line)}) {
        list.Add(signal);
    }
    list.Add(AsSignal(fedFromOutside));
    PChunkItem chunk = IFF->Root();
    bool parent = true;
    (void)list.SaveToIFFStream(IFF, chunk, parent, 0);

    std::vector<bool> outputData;
    CollectOutputData(IFF, chunk, outputData);
    // Only the object fed from outside the saved list keeps its outputs' samples.
    EXPECT_EQ(outputData, (std::vector<bool>{false, true}));

    TActiveSignals *fresh = CreateObject<TActiveSignals>();
    const TComPtr<IInterface> holdFresh(fresh->Self());
    fresh->OnSignalAdded = TNotifyIUnknown(Fixture(), &SignalGroupTest::Keep);
    // Kept already holds the five signals created above, so only the growth shows how many were
    // announced.
    const std::size_t keptBefore = Kept.size();
    (void)fresh->LoadFromIFFStream(IFF, chunk, 0);
    ASSERT_EQ(fresh->GetCount(), 4);
    EXPECT_EQ(Kept.size() - keptBefore, 4u); // each announced
    const TComPtr<ISource> newChannel = Query<ISource>(fresh->GetSignal(0).Get());
    auto *newMimo = dynamic_cast<TDataMIMO *>(Query<ISink>(fresh->GetSignal(1).Get()).Get());
    const TComPtr<ISink> newLine = Query<ISink>(fresh->GetSignal(2).Get());
    ASSERT_TRUE(newChannel && newMimo && newLine);
    ASSERT_EQ(newMimo->GetSourceCount(), 1);
    EXPECT_EQ(newMimo->GetSource(0).Get(), newChannel.Get());
    ASSERT_EQ(newLine->GetSourceCount(), 1);
    EXPECT_EQ(newLine->GetSource(0).Get(), newMimo->GetOutput(0).Get());
    (void)newLine->DisconnectSources();
    (void)newMimo->DisconnectSources();
}

TEST_F(SignalGroupTest, ARemovedSubObjectLeavesTheExposedListsAndItsLinkToTheGroup)
{
    TCustomSignalGroup *group = NewGroup();
    auto *channel = Signal<TTestSource>();
    auto *line = Signal<TTestSink>();
    group->Add(AsSignal(channel));
    // A second entry for the same object: the exposed output and the container link must last
    // until the final entry is removed.
    group->Add(AsSignal(channel));
    group->Add(AsSignal(line));
    channel->SetContainer(group->Self());
    group->Outputs().Add(static_cast<ISource *>(channel));
    group->Sinks().Add(static_cast<ISink *>(line));

    group->Remove(channel->Self());
    EXPECT_EQ(group->GetSubObjectCount(), 2); // added twice: still there
    group->Remove(channel->Self());
    EXPECT_EQ(group->GetOutputCount(), 0);
    EXPECT_FALSE(channel->GetContainer());
    // The line leaves the group without a call to Remove. Kept still refers to it, so the pointer
    // stays valid.
    line->Delete();
    EXPECT_EQ(group->GetSinkCount(), 0);
    EXPECT_EQ(group->GetSubObjectCount(), 0);
}

// Counts the output-list changes the group announces to itself.
class TCountingGroup : public TCustomSignalGroup
{
public:
    void Changed(std::uint32_t dwChanges) override
    {
        // dwChanges is a set of flags, so a call that carries other changes too still counts once.
        if (dwChanges & ChangeOutputList) {
            ++OutputListChanges;
        }
        TCustomSignalGroup::Changed(dwChanges);
    }
    int OutputListChanges = 0;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TCountingGroup>(); }
};

TEST_F(SignalGroupTest, EveryRemovedOutputIsAnnouncedAndListenersHearOnce)
{
    auto *group = Signal<TCountingGroup>();
    auto *mimo = Signal<TTestMIMO>(3);
    group->Add(AsSink(mimo));
    group->Outputs().Add(mimo->GetOutput(0).Get());
    group->Outputs().Add(mimo->GetOutput(2).Get());
    TLog log;
    // Attached after the outputs are added, so the log holds only what the removal causes.
    TChangeLog listener(group->Self(), log);

    group->Remove(mimo->Self());
    EXPECT_EQ(group->GetOutputCount(), 0);
    // The counter is not reset after the two adds, so an announcement from them would push it past
    // 2.
    EXPECT_EQ(group->OutputListChanges, 2);
    EXPECT_EQ(log, (TLog{"listener changed " + Hex(ChangeOutputList)}));
}

TEST_F(SignalGroupTest, ACombinerExposesTheEndsThatCrossItsBorderOnceAnUpdateEnds)
{
    auto *outsideSource = Signal<TTestSource>();
    auto *outsideLine = Signal<TTestSink>();
    auto *mimo = Signal<TTestMIMO>(1);
    auto *idle = Signal<TTestSink>();
    ASSERT_EQ(mimo->ConnectSource(outsideSource), 0);
    ASSERT_EQ(outsideLine->ConnectSource(mimo->GetOutput(0).Get()), 0);
    auto *combiner = Signal<TCustomSignalCombiner>();

    // Updates nest: two begins need two ends. After the first end one is still open, so the
    // exposed lists stay empty.
    combiner->BeginUpdate();
    combiner->BeginUpdate();
    combiner->Add(AsSink(mimo));
    combiner->Add(AsSignal(idle));
    combiner->EndUpdate();
    EXPECT_EQ(combiner->GetSinkCount(), 0);
    combiner->EndUpdate();
    combiner->EndUpdate(); // unmatched: ignored

    // Only the processing object is fed from outside. The idle line has no connection, so it
    // crosses no border and is not exposed.
    ASSERT_EQ(combiner->GetSinkCount(), 1);
    EXPECT_EQ(Query<IInterface>(combiner->GetSink(0).Get()).Get(), mimo->Self());
    ASSERT_EQ(combiner->GetOutputCount(), 1);
    EXPECT_EQ(combiner->GetOutput(0).Get(), mimo->GetOutput(0).Get());
    combiner->Clear();
}

TEST_F(SignalGroupTest, DamagedPositionChunksLoadWithoutHarm)
{
    TTestSource *channel = nullptr;
    TTestSink *line = nullptr;
    TCustomSignalGroup *group = ChannelAndLine(channel, line);
    // Exposing both ends makes the undamaged save fill RIDX and TIDX before the cases replace
    // them.
    group->Sinks().Add(static_cast<ISink *>(line));
    group->Outputs().Add(static_cast<ISource *>(channel));
    PChunkItem chunk = Save(group);

    struct TCase
    {
        const char *Id;
        TGroupBytes Bytes;
    };
    // Counts that promise far more than follows, such as 2147483647 sinks with one number after
    // it; position 9 in a group of two; output 7 of a plain channel; negative numbers; a chunk cut
    // off within a number; and an empty one.
    const TCase cases[] = {
        {"RIDX", {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0}},
        {"TIDX", {5, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}},
        {"TIDX", {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {"SIDX", {0xff, 0xff, 0xff, 0xff, 1}},
        {"CLST", {0x10, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}},
        {"RIDX", {}},
    };
    // The chunk is saved once, so the damage adds up: later cases load with the earlier chunks
    // still damaged.
    for (const TCase &c : cases) {
        TIFFHelper(IFF, chunk)
            .Write(TFourChars::FromText(c.Id),
                   c.Bytes.data(),
                   static_cast<std::uint32_t>(c.Bytes.size()),
                   true);
        TCustomSignalGroup *loaded = NewGroup();
        (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
        // Both objects load in every case, even with SIDX damaged; only connections and exposed
        // ends may be lost.
        EXPECT_EQ(loaded->GetSubObjectCount(), 2) << c.Id;
        if (const TComPtr<ISink> sink = Query<ISink>(loaded->GetSubObject(1).Get())) {
            (void)sink->DisconnectSources();
        }
        loaded->Clear();
    }
}

} // namespace
} // namespace kelvara::signal_test
