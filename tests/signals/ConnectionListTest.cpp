/*
 * Checks how connections inside a container are recorded by position, written to a chunk, read
 * back and made again. TMSMOConnectionList collects them from the live container,
 * TCustomConnectionList holds loaded or hand-written ones, and ApplyConnections turns positions
 * into real connections. A position is a pair: the index of the sub-object, then the index of its
 * output, or -1 for the object itself. The fixture owns the chunk stream and the container, and
 * BuildChain has to run before ConnectChain.
 */
#include "ProcessingTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TObjectIndices.h"

#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

constexpr TFourChars ChunkConnections = TFourChars::FromText("CLST");

// A container that is only its list of sub-objects; nothing exposed.
class TTestContainer : public TSignalInterfaced<TCustomSignal, IMSMO>
{
public:
    std::vector<TComPtr<IInterface>> Objects;

    TComPtr<ISink> GetSink(std::int32_t) override { return nullptr; }
    std::int32_t GetSinkCount() override { return 0; }
    std::int32_t IndexOfSink(IInterface *) override { return -1; }
    TComPtr<ISource> GetOutput(std::int32_t) override { return nullptr; }
    std::int32_t GetOutputCount() override { return 0; }
    std::int32_t IndexOfOutput(IInterface *) override { return -1; }
    TComPtr<IInterface> GetSubObject(std::int32_t nIndex) override
    {
        // A bad index throws: at() refuses anything from size() upwards, and a negative index
        // becomes a huge unsigned one. Callers have to check against GetSubObjectCount first.
        return Objects.at(static_cast<std::size_t>(nIndex));
    }
    std::int32_t GetSubObjectCount() override { return static_cast<std::int32_t>(Objects.size()); }
    std::int32_t IndexOfSubObject(IInterface *aObject) override
    {
        // One object has different addresses for its different interfaces. Asking for IInterface
        // gives the one pointer that identifies it, so a sub-object is found whichever interface
        // the caller holds.
        const TComPtr<IInterface> identity = Query<IInterface>(aObject);
        for (std::size_t i = 0; i < Objects.size(); ++i) {
            if (Objects[i].Get() == identity.Get()) {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TTestContainer>(); }
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("MSMO"); }
};

// A list whose entries a test writes directly.
class TWrittenList : public TCustomConnectionList
{
public:
    void Entry(TObjectIndices sink, std::vector<TObjectIndices> sources)
    {
        // AddSource is not told a sink, so the entry has to be added first and its sources
        // directly after it.
        AddEntry(sink);
        for (const TObjectIndices &source : sources) {
            AddSource(source);
        }
    }
};

class ConnectionListTest : public ::testing::Test
{
protected:
    ConnectionListTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
        , Container(CreateObject<TTestContainer>())
        , Hold(static_cast<IMSMO *>(Container))
    {
        RegisterRangeVariantType();
    }
    ~ConnectionListTest() override
    {
        // The destructor body runs before the members are destroyed, so the chunk stream goes
        // while Stream, which it works on, still exists.
        IFF->Free();
        // Connections hold their ends: undo them before the objects go.
        for (const TComPtr<IInterface> &object : Container->Objects) {
            // Plain sources do not offer ISink; the query gives null for them and they are passed
            // over.
            if (const TComPtr<ISink> sink = Query<ISink>(object.Get())) {
                (void)sink->DisconnectSources();
            }
        }
        Container->Objects.clear();
        // This is the fixture's hold on the container, so Container must not be used after it. The
        // count is checked only once everything has been let go.
        Hold = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    template <class T, class... Args>
    T *Sub(Args &&...args)
    {
        T *object = CreateObject<T>(std::forward<Args>(args)...);
        // The container owns the object and the caller gets a plain pointer. The position is the
        // order of the calls: the first Sub of a test is 0, the next 1.
        Container->Objects.emplace_back(object->Self());
        return object;
    }
    // Channel (0) -> processing object (1) -> output 0 -> line (2).
    void BuildChain()
    {
        // The order of these three calls is fixed, since the positions 0, 1 and 2 are written into
        // the tests' entries and into ChainBytes.
        Channel = Sub<TTestSource>();
        Mimo = Sub<TTestMIMO>(1);
        Line = Sub<TTestSink>();
    }
    void ConnectChain()
    {
        ASSERT_EQ(Mimo->ConnectSource(Channel), 0);
        ASSERT_EQ(Line->ConnectSource(Mimo->GetOutput(0).Get()), 0);
    }
    std::vector<unsigned char> SaveBytes(TCustomConnectionList *list)
    {
        // Each save gets a new group and looks only inside it, so a chunk from an earlier save
        // cannot be taken for this one.
        PChunkItem group = IFF->AddStdChunkIn(
            IFF->Root(), TFourChars::FromText("RIFF"), TFourChars::FromText("MSMO"));
        bool parent = true;
        (void)list->SaveToIFFStream(IFF, group, parent, 0);
        PChunkItem chunk = IFF->FindChunkIn(group, ChunkConnections, 1);
        // A list without connections writes no chunk. The empty result is how a test sees that.
        if (chunk == nullptr) {
            return {};
        }
        std::vector<unsigned char> bytes(IFF->GetChunkSize(chunk));
        (void)IFF->ReadChunkData(chunk, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
        return bytes;
    }

    // Declared before IFF, because members are made in this order and the chunk stream is given
    // the address of this one.
    TMemoryStream Stream;
    TIFFStream *IFF;
    TTestContainer *Container;
    // Keeps the container alive; the pointer above is only for reaching its class members.
    TComPtr<IMSMO> Hold;
    TTestSource *Channel = nullptr;
    TTestMIMO *Mimo = nullptr;
    TTestSink *Line = nullptr;
};

// What saving the chain of BuildChain and ConnectChain must give, byte for byte. The damaged
// chunks of the last test are altered copies of it, so a change here also shifts the offsets used
// there.
const std::vector<unsigned char> ChainBytes{
    0x02, 0, 0, 0, //
    0x01, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0,    0, 0, 0, 0xff, 0xff, 0xff, 0xff,
    0x02, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0x01, 0, 0, 0, 0,    0,    0,    0};

TEST_F(ConnectionListTest, AChainSavesItsConnectionsByPositionAndIsMadeAgainFromThem)
{
    BuildChain();
    ConnectChain();
    const TComPtr<IConnectionList> saved(CreateObject<TMSMOConnectionList>(Hold.Get()));
    auto *savedList = static_cast<TCustomConnectionList *>(saved.Get());
    EXPECT_EQ(savedList->TotalConnectionCount(), 2);
    // Stops the test on a difference, since the chunk written here is the one loaded below.
    ASSERT_EQ(SaveBytes(savedList), ChainBytes);

    // The same objects, unconnected, connected again from the loaded list.
    (void)Line->DisconnectSources();
    (void)Mimo->DisconnectSources();
    const TComPtr<IConnectionList> loaded(CreateObject<TCustomConnectionList>());
    // The chunk lies in the group made by SaveBytes, not directly under the root, so the search
    // has to go deeper than one level.
    PChunkItem chunk = IFF->FindChunkIn(IFF->Root(), ChunkConnections, -1);
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    // Nothing is entered here, so the stored positions are used as they are.
    const TComPtr<INewObjectIndices> same(CreateObject<TCustomObjectIndices>());
    EXPECT_TRUE(ApplyConnections(Hold.Get(), loaded.Get(), same.Get()));
    ASSERT_EQ(Mimo->GetSourceCount(), 1);
    // The cast picks the ISource address of the channel, which need not equal the address of the
    // object.
    EXPECT_EQ(Mimo->GetSource(0).Get(), static_cast<ISource *>(Channel));
    ASSERT_EQ(Line->GetSourceCount(), 1);
    EXPECT_EQ(Line->GetSource(0).Get(), Mimo->GetOutput(0).Get());
}

TEST_F(ConnectionListTest, ProducersAreConnectedFirstAndACycleEnds)
{
    BuildChain();
    // The line's entry first: the processing object's inputs must come before its output is used.
    TWrittenList *list = CreateObject<TWrittenList>();
    const TComPtr<IConnectionList> hold(list);
    // Sub-object 2 itself is fed by output 0 of sub-object 1.
    list->Entry({2, -1}, {{1, 0}});
    list->Entry({1, -1}, {{0, -1}, {1, 0}}); // its own output: a cycle, refused once
    const TComPtr<INewObjectIndices> same(CreateObject<TCustomObjectIndices>());

    // One refused connection makes the whole result False, yet the two possible ones are made:
    // channel to processing object, and its output to the line.
    EXPECT_FALSE(ApplyConnections(Hold.Get(), list, same.Get()));
    EXPECT_EQ(Mimo->GetSourceCount(), 1);
    EXPECT_EQ(Line->GetSourceCount(), 1);
}

TEST_F(ConnectionListTest, AHugeStoredObjectIndexCostsNothingAndTheRestConnects)
{
    BuildChain();
    TWrittenList *list = CreateObject<TWrittenList>();
    const TComPtr<IConnectionList> hold(list);
    // The largest 32-bit index, with only three sub-objects present. Anything sized by this number
    // would need room for over two billion elements; the entry has to be dropped instead, making
    // the result False, and the next one still connected.
    list->Entry({0x7FFFFFFF, -1}, {{0, -1}});
    list->Entry({1, -1}, {{0, -1}});
    const TComPtr<INewObjectIndices> same(CreateObject<TCustomObjectIndices>());

    EXPECT_FALSE(ApplyConnections(Hold.Get(), list, same.Get()));
    ASSERT_EQ(Mimo->GetSourceCount(), 1);
    EXPECT_EQ(Mimo->GetSource(0).Get(), static_cast<ISource *>(Channel));
}

TEST_F(ConnectionListTest, OnlyTheLeadingRunOfInsideSourcesIsRecorded)
{
    TTestSource *first = Sub<TTestSource>();
    TTestMIMO *sink = Sub<TTestMIMO>(0); // takes any number of sources
    TTestSource *third = Sub<TTestSource>();
    TTestSink *alone = Sub<TTestSink>();
    TTestSource *outside = nullptr;
    // Held only by this reference and not added to the container, so it has no position that could
    // be recorded.
    const auto holdOutside = Make<TTestSource, ISource>(outside);
    ASSERT_EQ(sink->ConnectSource(first), 0);
    // The outside source sits between two inside ones. Recording stops at it, so third is left out
    // although it is inside, and one connection remains.
    ASSERT_EQ(sink->ConnectSource(outside), 0);
    ASSERT_EQ(sink->ConnectSource(third), 0);
    ASSERT_EQ(alone->ConnectSource(outside), 0);

    const TComPtr<IConnectionList> list(CreateObject<TMSMOConnectionList>(Hold.Get()));
    // The sink named alone has an outside source first, so its leading run is empty and it gets no
    // entry at all.
    ASSERT_EQ(list->GetSinkCount(), 1);
    EXPECT_EQ(list->GetSinkIndices(0), (TObjectIndices{1, -1}));
    ASSERT_EQ(list->GetConnectionCount(0), 1);
    EXPECT_EQ(list->GetSourceIndices(0, 0), (TObjectIndices{0, -1}));
    (void)sink->DisconnectSources();
    (void)alone->DisconnectSources();
}

TEST_F(ConnectionListTest, AnEmptyListWritesNoChunk)
{
    const TComPtr<IConnectionList> list(CreateObject<TMSMOConnectionList>(Hold.Get()));
    EXPECT_TRUE(SaveBytes(static_cast<TCustomConnectionList *>(list.Get())).empty());
}

TEST_F(ConnectionListTest, DamagedChunksLoadOnlyTheEntriesThatAreWhole)
{
    // The last three fields are what loading must give: the entries kept, the connections in them
    // and the returned code.
    struct TCase
    {
        const char *Name;
        std::vector<unsigned char> Bytes;
        std::int32_t Entries;
        std::int32_t Connections;
        std::uint32_t Result;
    };
    // The last entry loses part of its only source and is dropped as a whole, leaving one entry
    // with one connection.
    std::vector<unsigned char> cut(ChainBytes.begin(), ChainBytes.end() - 4);
    std::vector<unsigned char> huge = ChainBytes;
    // The count becomes 0x7FFFFFFF, far more than the chunk can hold. Reading must stop at the end
    // of the data and keep the two entries that are there.
    huge[0] = 0xff;
    huge[1] = 0xff;
    huge[2] = 0xff;
    huge[3] = 0x7f;
    std::vector<unsigned char> negative = ChainBytes;
    // The first sink position becomes -2. The entry still has its full length, so it can be
    // skipped and the second one read.
    negative[4] = 0xfe;
    negative[5] = negative[6] = negative[7] = 0xff;
    std::vector<unsigned char> manySources = ChainBytes;
    // The source count of the first entry becomes 0x7F0000FF. The entry has no usable end, so the
    // start of the next is unknown and nothing is loaded.
    manySources[12] = 0xff;
    manySources[15] = 0x7f;
    std::vector<unsigned char> over = ChainBytes;
    // Both entries are whole and load, but the four bytes left over still make the result
    // incomplete.
    over.insert(over.end(), {0, 0, 0, 0});
    const TCase cases[] = {
        {"whole", ChainBytes, 2, 2, 0},
        {"last source cut off", cut, 1, 1, ConnectionListIncomplete},
        {"entry count beyond the chunk", huge, 2, 2, ConnectionListIncomplete},
        {"negative sink position skipped", negative, 1, 1, ConnectionListIncomplete},
        {"source count beyond the chunk", manySources, 0, 0, ConnectionListIncomplete},
        {"shorter than a count", {0x01, 0x00}, 0, 0, ConnectionListIncomplete},
        {"bytes over after the last entry", over, 2, 2, ConnectionListIncomplete},
    };
    PChunkItem group =
        IFF->AddStdChunkIn(IFF->Root(), TFourChars::FromText("RIFF"), TFourChars::FromText("MSMO"));
    for (const TCase &c : cases) {
        // Replacing keeps a single chunk in the group, so each case loads its own bytes.
        PChunkItem chunk = IFF->WriteChunkIn(group,
                                             ChunkConnections,
                                             c.Bytes.data(),
                                             static_cast<std::uint32_t>(c.Bytes.size()),
                                             /*replace=*/true);
        TCustomConnectionList *list = CreateObject<TCustomConnectionList>();
        const TComPtr<IConnectionList> hold(list);
        // EXPECT and the case name let the remaining cases run after a failure and tell which one
        // failed.
        EXPECT_EQ(list->LoadFromIFFStream(IFF, chunk, 0), c.Result) << c.Name;
        EXPECT_EQ(list->GetSinkCount(), c.Entries) << c.Name;
        EXPECT_EQ(list->TotalConnectionCount(), c.Connections) << c.Name;
    }
}

} // namespace
} // namespace kelvara::signal_test
