/*
 * Checks how a graph's settings, cursors, scale containers, sub-objects and comments are stored in
 * and loaded from chunks. The fixture puts an empty graph group into a memory stream; tests fill
 * it through the writers under test or directly through TIFFHelper, then read it back or compare
 * raw bytes. Loaders that hand work to a target get one that records the calls and builds nothing.
 * Cursors load in two steps: ReadGraphCursorFields turns chunks into optional values, and
 * GraphCursorLoad decides from these what is shown and kept. The last test feeds the second step
 * by hand, without a stream.
 */
#include "display/graph/core/GraphChunks.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/ISignal.h"
#include "platform/rtl/TMemoryStream.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A graph group in a chunk stream in memory.
struct GraphChunksTest : ::testing::Test
{
    // The order of these three members matters: the chunk stream is built on the memory stream,
    // and the graph group is added through the chunk stream.
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem graph = iff->AddStdChunkIn(iff->Root(), kIFFRiffID, GraphGroupTypeID);
    // The destructor body runs before the members are destroyed, so the memory stream still exists
    // while the chunk stream is freed.
    ~GraphChunksTest() override { iff->Free(); }

    // The identifiers of the graph group's direct children, in order.
    std::vector<std::string> ChildIDs() const
    {
        std::vector<std::string> ids;
        // pDeeper leads to the first child and pLower to the next one on the same level, so chunks
        // inside nested groups are not listed.
        for (PChunkItem c = graph->pDeeper; c != nullptr; c = c->pLower) {
            ids.emplace_back(c->sID.Chars.begin(), c->sID.Chars.end());
        }
        return ids;
    }
    // A child chunk's header and data as stored.
    std::vector<std::uint8_t> Bytes(const char *id)
    {
        // GetSize gives the size of the data alone, without the header. A chunk that is absent
        // ends in an empty vector, which fails any comparison with expected bytes.
        TIFFHelper fields(iff, graph);
        const std::uint32_t size = fields.GetSize(TFourChars::FromText(id));
        for (PChunkItem c = graph->pDeeper; c != nullptr; c = c->pLower) {
            if (c->sID == TFourChars::FromText(id)) {
                const std::uint8_t *at = stream.Memory() + c->nPosition;
                // nPosition is where the header starts. Its 8 bytes are the four characters of the
                // identifier and a 32-bit size, so a chunk with 2 bytes of data gives 10 bytes
                // here.
                return {at, at + 8 + size};
            }
        }
        return {};
    }
    // Adds a nested group to the graph. Its type, such as AXCO or COMM, is what the loaders select
    // by.
    PChunkItem AddGroup(TFourChars type) { return iff->AddStdChunkIn(graph, kIFFRiffID, type); }
};

TEST_F(GraphChunksTest, NewGraphWritesOnlyTheAlwaysFieldsAndTheirBytes)
{
    TGraphFields fields;
    fields.Number = 2;
    fields.ParentID = 77;
    fields.Bounds = {0, 0, 400, 300};
    fields.ScrollWindow = {0.25, 0.75};
    WriteGraphFields(iff, graph, fields);
    // Cursors with nothing set still write their two switches, SVCR and SHCR, but no position
    // pairs.
    WriteGraphCursorFields(iff, graph, {});
    EXPECT_EQ(
        ChildIDs(),
        (std::vector<std::string>{"NUM ", "PCID", "ALGN", "RECT", "VNRD", "VISR", "SVCR", "SHCR"}));
    // Identifier, size 2 with the low byte first, then the value with all bits set. SVCR below has
    // the same form with the value 0.
    EXPECT_EQ(Bytes("VNRD"),
              (std::vector<std::uint8_t>{0x56, 0x4E, 0x52, 0x44, 2, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes("SVCR"), (std::vector<std::uint8_t>{0x53, 0x56, 0x43, 0x52, 2, 0, 0, 0, 0, 0}));
    // Size 0x10, then two doubles with the low byte first: 0.25 ends in D0 3F and 0.75 in E8 3F.
    EXPECT_EQ(Bytes("VISR"),
              (std::vector<std::uint8_t>{0x56, 0x49, 0x53, 0x52, 0x10, 0, 0, 0, 0, 0, 0,    0,
                                         0,    0,    0xD0, 0x3F, 0,    0, 0, 0, 0, 0, 0xE8, 0x3F}));

    // GRTY, CTRL, REFV and DRST were not written, so the reader has to supply the same defaults
    // the writer left out. If the two sides disagreed, an untouched graph would change on loading.
    const TGraphFieldsRead read = ReadGraphFields(iff, graph);
    EXPECT_EQ(read.GraphType, gtTime);
    EXPECT_EQ(read.ScrollWindow.rLow, 0.25);
    EXPECT_EQ(read.ScrollWindow.rHigh, 0.75);
    EXPECT_TRUE(read.ShowControls);
    EXPECT_TRUE(read.ReferencesVisible);
    EXPECT_TRUE(read.SmoothDrawing);
    EXPECT_EQ(read.DrawStyle, dsNoInterpolation);
}

TEST_F(GraphChunksTest, FieldsOtherThanTheirDefaultsComeBack)
{
    // Each setting changed here adds its own chunk to the list below, for example GRTY for the
    // type and CTRL for the controls. ParentID is left alone, and PCID is missing from the list.
    TGraphFields fields;
    fields.GraphType = gtXY;
    fields.InsideWindow = false;
    fields.ShowZeroH = true;
    fields.ShowControls = false;
    fields.ReferencesVisible = false;
    fields.SnapVCursors = true;
    fields.DrawStyle = dsLinearInterpolation;
    fields.SmoothDrawing = false;
    WriteGraphFields(iff, graph, fields);
    // One pair of cursors is shown and the other hidden, yet both position pairs are written: FCOO
    // follows SVCR and FCO2 follows SHCR.
    WriteGraphCursorFields(iff, graph, {true, TBounds{0.2, 0.7}, false, TBounds{0.1, 0.5}});
    EXPECT_EQ(ChildIDs(),
              (std::vector<std::string>{"NUM ",
                                        "GRTY",
                                        "RECT",
                                        "WIND",
                                        "ZERL",
                                        "CTRL",
                                        "REFV",
                                        "SNVC",
                                        "DRST",
                                        "VNRD",
                                        "VISR",
                                        "SVCR",
                                        "FCOO",
                                        "SHCR",
                                        "FCO2"}));
    const TGraphFieldsRead read = ReadGraphFields(iff, graph);
    EXPECT_EQ(read.GraphType, gtXY);
    EXPECT_TRUE(read.ShowZeroH);
    EXPECT_FALSE(read.ShowControls);
    EXPECT_FALSE(read.ReferencesVisible);
    EXPECT_TRUE(read.SnapVCursors);
    EXPECT_EQ(read.DrawStyle, dsLinearInterpolation);
    EXPECT_FALSE(read.SmoothDrawing);
}

TEST_F(GraphChunksTest, DamagedFieldsLeaveTheDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *Name;
        const char *ID;
        std::vector<std::uint8_t> Data;
        // Whether the read notes a short record on the stream; none for the typed fields,
        // whose own readers decide.
        std::optional<bool> Noted;
    };
    // Builds the 16 bytes of a VISR chunk by copying the doubles bit for bit, so NaN and infinity
    // reach the reader unchanged.
    const auto doubles = [](double a, double b) {
        std::vector<std::uint8_t> bytes(16);
        std::memcpy(bytes.data(), &a, 8);
        std::memcpy(bytes.data() + 8, &b, 8);
        return bytes;
    };
    // The NaN and infinite windows have the full length, so they are refused for their values and
    // leave no note. GRTY 7 is noted although it is complete, because 7 is no known type. Two
    // bytes are too few for CTRL, ZERL and SNVC, while SVCR and VNRD are complete with two.
    const Case cases[] = {
        {"short VISR", "VISR", {0, 0, 0, 0, 0, 0, 0xD0, 0x3F}, true},
        {"NaN VISR", "VISR", doubles(nan, 0.5), false},
        {"infinite VISR", "VISR", doubles(0.1, inf), false},
        {"GRTY 7", "GRTY", {7, 0, 0, 0}, true},
        {"short CTRL", "CTRL", {0, 0}, std::nullopt},
        {"short VNRD", "VNRD", {0}, std::nullopt},
        {"short ZERL", "ZERL", {1, 0}, std::nullopt},
        {"short SNVC", "SNVC", {0xFF, 0xFF}, std::nullopt},
    };
    for (const Case &c : cases) {
        TIFFHelper(iff, graph)
            .Write(TFourChars::FromText(c.ID),
                   c.Data.data(),
                   static_cast<std::uint32_t>(c.Data.size()),
                   true);
        (void)iff->TakeShortRecordNote();
        // Any earlier note has just been taken and dropped, so a note found after this call comes
        // from this read.
        const TGraphFieldsRead read = ReadGraphFields(iff, graph);
        if (c.Noted) {
            EXPECT_EQ(iff->TakeShortRecordNote(), *c.Noted) << c.Name;
        }
        EXPECT_EQ(read.ScrollWindow.rLow, 0) << c.Name;
        EXPECT_EQ(read.ScrollWindow.rHigh, 1) << c.Name;
        // An unknown type is reported as no type at all, whereas a missing GRTY chunk means
        // gtTime. The caller can thus tell a damaged graph from one that simply uses the default.
        EXPECT_EQ(read.GraphType,
                  c.ID == std::string("GRTY") ? std::nullopt : std::optional(gtTime))
            << c.Name;
        EXPECT_TRUE(read.ShowControls) << c.Name;
        EXPECT_TRUE(read.SmoothDrawing) << c.Name;
        EXPECT_FALSE(read.ShowZeroH) << c.Name;
        EXPECT_FALSE(read.SnapVCursors) << c.Name;
        // Each case must start without the damaged chunk of the one before; a GRTY of 7 left
        // behind would make the later cases fail.
        TIFFHelper(iff, graph).Remove(TFourChars::FromText(c.ID));
    }
    // Any stored draw style but none, dots included, loads as linear interpolation.
    TIFFHelper(iff, graph).WriteDWORD(TFourChars::FromText("DRST"), dsDot, true);
    EXPECT_EQ(ReadGraphFields(iff, graph).DrawStyle, dsLinearInterpolation);
}

// Records what the loader hands on; sub-objects come back as nil.
struct TRecordingTarget : IGraphLoadTarget
{
    std::vector<TScaleContainerSide> Containers;
    // Keeps the number as an optional, so a sub-object without a number can be told from one
    // numbered 0.
    std::vector<std::pair<TGraphSubObjectKind, std::optional<std::uint32_t>>> SubObjects;

    void
    LoadScaleContainer(TScaleContainerSide side, TIFFStream *, PChunkItem, std::uint32_t) override
    {
        Containers.push_back(side);
    }
    std::vector<PChunkItem> Comments;

    void LoadComment(TIFFStream *, PChunkItem group, std::uint32_t) override
    {
        // Stores the group itself, so a test can check which groups were handed over and in what
        // order.
        Comments.push_back(group);
    }
    // Records nothing; the value window group is checked through ReadGraphCursorFields instead.
    void LoadCursorWindow(TIFFStream *, PChunkItem, std::uint32_t) override {}
    TComPtr<ISignal> CreateSubObject(TGraphSubObjectKind kind,
                                     std::optional<std::uint32_t> number,
                                     TIFFStream *,
                                     PChunkItem,
                                     std::uint32_t) override
    {
        SubObjects.emplace_back(kind, number);
        return nullptr;
    }
};

TEST_F(GraphChunksTest, ScaleContainersGoWhereTheirAlignmentSays)
{
    // In this list 0 means that no ALIG chunk is written. Of the five containers only three are
    // loaded: 2 goes left, 3 right and 1 to the bottom, while the missing alignment and the
    // unknown 9 are skipped.
    const std::uint32_t aligns[] = {2, 3, 0, 9, 1};
    for (std::uint32_t align : aligns) {
        PChunkItem group = AddGroup(TFourChars::FromText("AXCO"));
        if (align != 0) {
            TIFFHelper(iff, group).WriteDWORD(TFourChars::FromText("ALIG"), align, true);
        }
    }
    // A group of another type is no container, whatever it holds.
    TIFFHelper(iff, AddGroup(TFourChars::FromText("COMM")))
        .WriteDWORD(TFourChars::FromText("ALIG"), 1, true);
    TRecordingTarget target;
    // The COMM group also holds alignment 1, so choosing by ALIG alone would add a second bottom
    // container.
    LoadGraphScaleContainers(iff, graph, target, 0);
    EXPECT_EQ(target.Containers,
              (std::vector<TScaleContainerSide>{TScaleContainerSide::scsLeft,
                                                TScaleContainerSide::scsRight,
                                                TScaleContainerSide::scsBottom}));

    PChunkItem axis = AddGroup(TFourChars::FromText("AXIS"));
    // The kind follows from which chunks are present. The values written below are 0, so their
    // content plays no part: DOMN makes a base scale, and DWAR added to it makes a coupled one.
    EXPECT_EQ(ScaleGroupKind(iff, axis), TScaleGroupKind::sgkNone);
    TIFFHelper(iff, axis).WriteDWORD(TFourChars::FromText("DOMN"), 0, true);
    EXPECT_EQ(ScaleGroupKind(iff, axis), TScaleGroupKind::sgkBase);
    TIFFHelper(iff, axis).WriteDWORD(TFourChars::FromText("DWAR"), 0, true);
    EXPECT_EQ(ScaleGroupKind(iff, axis), TScaleGroupKind::sgkCoupled);
}

TEST_F(GraphChunksTest, SubObjectsAreMadeByClassIdentifier)
{
    struct Case
    {
        const char *Name;
        std::optional<TGUID> ClassID;
        std::uint32_t ClassSize;
        std::optional<std::uint32_t> Number;
        TGraphSubObjectKind Kind; // gskNone: nothing asked of the target
    };
    // A well-formed identifier that belongs to none of the known classes, unlike the cut one
    // below, which has only 8 of its 16 bytes.
    const TGUID unknown = TGUID::FromText("{00000000-1111-2222-3333-444444444444}");
    using K = TGraphSubObjectKind;
    const Case cases[] = {
        {"line with its number", SinkLineClassID, 16, 3, K::gskLine},
        {"line without number", SinkLineClassID, 16, std::nullopt, K::gskLine},
        {"hold of one", MemHoldClassID, 16, std::nullopt, K::gskMemHold},
        {"hold of two", MemHold2ClassID, 16, 1, K::gskMemHold2},
        {"hold of three", MemHold3ClassID, 16, std::nullopt, K::gskMemHold3},
        {"logarithm", LogClassID, 16, std::nullopt, K::gskLog},
        {"unknown class", unknown, 16, 1, K::gskNone},
        {"no class", std::nullopt, 0, 1, K::gskNone},
        {"cut class", SinkLineClassID, 8, 1, K::gskNone},
    };
    // The groups pile up in the graph, but each call is given its own group, so earlier cases do
    // not affect later ones.
    for (const Case &c : cases) {
        PChunkItem sub = AddGroup(TFourChars::FromText("SINK"));
        TIFFHelper fields(iff, sub);
        if (c.ClassID) {
            // Writes the raw bytes of the identifier. ClassSize cuts them short for the damaged
            // case.
            fields.Write(TFourChars::FromText("CLID"), &*c.ClassID, c.ClassSize, true);
        }
        if (c.Number) {
            fields.WriteDWORD(TFourChars::FromText("NUM "), *c.Number, true);
        }
        TRecordingTarget target;
        // The target returns null for every kind, so this result cannot show whether it was asked.
        // The recorded calls below do.
        EXPECT_EQ(CreateGraphSubObject(target, iff, sub, 0), nullptr);
        if (c.Kind == K::gskNone) {
            EXPECT_TRUE(target.SubObjects.empty()) << c.Name;
        } else {
            // Stops the test if nothing was recorded, because the next lines read element 0.
            ASSERT_EQ(target.SubObjects.size(), 1U) << c.Name;
            EXPECT_EQ(target.SubObjects[0].first, c.Kind) << c.Name;
            EXPECT_EQ(target.SubObjects[0].second, c.Number) << c.Name;
        }
    }
    EXPECT_FALSE(HasSinkIndexChunk(iff, graph));
    // The value 0 is deliberate in effect: the presence of RIDX counts, not what it holds.
    TIFFHelper(iff, graph).WriteDWORD(TFourChars::FromText("RIDX"), 0, true);
    EXPECT_TRUE(HasSinkIndexChunk(iff, graph));
}


// Lays out a cursor pair as FCOO and FCO2 store it: two doubles, the lower one first, 16 bytes in
// all.
std::vector<std::uint8_t> PairBytes(double a, double b)
{
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &a, 8);
    std::memcpy(bytes.data() + 8, &b, 8);
    return bytes;
}

TEST_F(GraphChunksTest, HiddenCursorsWriteTheirKeptPairsAndReadThemBack)
{
    const TCursorPair none = NoCursorPair;
    TGraphCursorFields fields;
    // Hidden cursors have no current positions, so the kept pair {0.2, 0.7} is what gets saved.
    fields.VCursors = SavedCursorPair(false, none, {0.2, 0.7});
    // Horizontal cursors as fractions of the visible vertical window.
    fields.ShowHCursors = true;
    // Within the window 0.25 to 0.75, position 0.3 becomes (0.3 - 0.25) / 0.5 = 0.1 and 0.5 stays
    // 0.5.
    fields.HCursors = SavedHCursorPair(true, {0.3, 0.5}, none, {0.25, 0.75});
    WriteGraphCursorFields(iff, graph, fields);
    EXPECT_EQ(Bytes("SVCR"), (std::vector<std::uint8_t>{0x53, 0x56, 0x43, 0x52, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes("FCOO"),
              (std::vector<std::uint8_t>{0x46, 0x43, 0x4F, 0x4F, 0x10, 0, 0, 0, 0x9A, 0x99, 0x99,
                                         0x99, 0x99, 0x99, 0xC9, 0x3F, 0x66, 0x66, 0x66, 0x66,
                                         0x66, 0x66, 0xE6, 0x3F}));

    const TGraphCursorFieldsRead read = ReadGraphCursorFields(iff, graph);
    EXPECT_EQ(read.ShowVCursors, false);
    ASSERT_TRUE(read.VCursors && read.HCursors);
    EXPECT_EQ(read.VCursors->rLow, 0.2);
    EXPECT_EQ(read.VCursors->rHigh, 0.7);
    EXPECT_EQ(read.ShowHCursors, true);
    // The conversion to fractions rounds, so these are compared with a tolerance. The vertical
    // pair above is stored as given and must come back exactly.
    EXPECT_NEAR(read.HCursors->rLow, 0.1, 1e-12);
    EXPECT_NEAR(read.HCursors->rHigh, 0.5, 1e-12);
    EXPECT_EQ(read.CursorWindow, nullptr);

    // No pair is written for hidden cursors that keep nothing, nor for a flat window.
    EXPECT_FALSE(SavedCursorPair(false, {0.1, 0.2}, {0.3, none[1]}));
    EXPECT_FALSE(SavedHCursorPair(true, {0.3, 0.5}, none, {0.5, 0.5}));
}

TEST_F(GraphChunksTest, DamagedCursorRowsCountAsMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *Name;
        const char *ID;
        std::vector<std::uint8_t> Data;
    };
    // The rows with NaN and infinity have the right length and fail on one bad value, which
    // discards the whole pair. The SHCR row is a chunk with no data at all.
    const Case cases[] = {
        {"short SVCR", "SVCR", {0xFF}},
        {"short SHCR", "SHCR", {}},
        {"short FCOO", "FCOO", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"NaN FCOO", "FCOO", PairBytes(0.2, nan)},
        {"infinite FCO2", "FCO2", PairBytes(-std::numeric_limits<double>::infinity(), 0.5)},
    };
    for (const Case &c : cases) {
        const TFourChars id = TFourChars::FromText(c.ID);
        TIFFHelper(iff, graph).Write(id, c.Data.data(), static_cast<std::uint32_t>(c.Data.size()), true);
        const TGraphCursorFieldsRead read = ReadGraphCursorFields(iff, graph);
        // This asks whether each optional holds something, not what it holds. A damaged switch
        // read as false would therefore fail as well; it has to come back as missing.
        EXPECT_FALSE(read.ShowVCursors || read.ShowHCursors || read.VCursors || read.HCursors)
            << c.Name;
        TIFFHelper(iff, graph).Remove(id);
    }
}

TEST_F(GraphChunksTest, CommentsAndTheValueWindowGroupAreFoundInOrder)
{
    // The scale container between the two comments shows that other groups are passed over and do
    // not end the search.
    PChunkItem first = AddGroup(TFourChars::FromText("COMM"));
    AddGroup(TFourChars::FromText("AXCO"));
    PChunkItem second = AddGroup(TFourChars::FromText("COMM"));
    PChunkItem window = AddGroup(TFourChars::FromText("CUWI"));
    const std::vector<std::uint8_t> pair = PairBytes(0.4, 0.6);
    // The same identifier FCOO is used inside the window group and directly in the graph. Where it
    // is found decides whether it becomes WindowVCursors or VCursors, which stays empty here.
    TIFFHelper(iff, window).Write(TFourChars::FromText("FCOO"), pair.data(), 16, true);
    AddGroup(TFourChars::FromText("CUWI"));

    TRecordingTarget target;
    LoadGraphComments(iff, graph, target, 0);
    EXPECT_EQ(target.Comments, (std::vector<PChunkItem>{first, second}));
    const TGraphCursorFieldsRead read = ReadGraphCursorFields(iff, graph);
    // A second CUWI group was added after this one, and the first one wins.
    EXPECT_EQ(read.CursorWindow, window);
    ASSERT_TRUE(read.WindowVCursors);
    EXPECT_EQ(read.WindowVCursors->rLow, 0.4);
    EXPECT_FALSE(read.VCursors);
}

TEST(GraphCursorLoadTest, RowsDecideShowingPositionsAndKeptPairs)
{
    const std::optional<bool> unset;
    const std::optional<TBounds> none;
    const TBounds a{0.1, 0.5};
    // The graph's own pair and the one from the value window, named old, differ, so the expected
    // positions show which of them was used.
    const TBounds b{0.2, 0.7};
    const TBounds old{0.3, 0.6};
    // NaN marks a place that is not set, in the positions as well as in the kept pair.
    const double n = std::numeric_limits<double>::quiet_NaN();
    const TCursorPair no{n, n};
    // Rows read (SHCR, FCO2, SVCR, FCOO, CUWI, FCOO in CUWI) and what loading does of them.
    struct Case
    {
        const char *Name;
        std::optional<bool> ShowH;
        std::optional<TBounds> H;
        std::optional<bool> ShowV;
        std::optional<TBounds> V;
        bool Window;
        std::optional<TBounds> WindowV;
        bool HShow;
        TCursorPair HPositions;
        TCursorPair HKept;
        bool VShow;
        TCursorPair VPositions;
        TCursorPair VKept;
        bool StopAutoEnable;
    };
    // StopAutoEnable is expected exactly where a pair is kept. A shown vertical pair from the
    // graph is kept too, while a shown horizontal one is not. Kept places are limited to 0 to 1,
    // so {-0.5, 1.5} becomes {0, 1}. If both vertical pairs exist, the window's wins when SVCR is
    // false and the graph's when it is true.
    const Case cases[] = {
        {"nothing", unset, none, unset, none, false, none, false, no, no, false, no, no, false},
        {"switches off", false, none, false, none, false, none, false, no, no, false, no, no, false},
        {"shown horizontal pair", true, a, unset, none, false, none,
         true, {0.1, 0.5}, no, false, no, no, false},
        {"FCO2 without SHCR shows", unset, a, unset, none, false, none,
         true, {0.1, 0.5}, no, false, no, no, false},
        {"hidden horizontal pair kept clamped", false, TBounds{-0.5, 1.5}, unset, none, false, none,
         false, no, {0, 1}, false, no, no, true},
        {"shown without pairs take reset places", true, none, true, none, false, none,
         true, no, no, true, no, no, false},
        {"hidden vertical pair kept", unset, none, false, b, false, none,
         false, no, no, false, no, {0.2, 0.7}, true},
        {"FCOO without SVCR shows and keeps", unset, none, unset, b, false, none,
         false, no, no, true, {0.2, 0.7}, {0.2, 0.7}, true},
        {"older file: pair in the value window", unset, none, unset, none, true, old,
         false, no, no, true, {0.3, 0.6}, no, false},
        {"older file: the window's pair ignored without the window", unset, none, unset, none,
         false, old, false, no, no, false, no, no, false},
        {"hidden cursors: the window's pair shows and is kept", unset, none, false, b, true, old,
         false, no, no, true, {0.3, 0.6}, {0.3, 0.6}, true},
        {"shown cursors: the graph-level pair wins", unset, none, true, b, true, old,
         false, no, no, true, {0.2, 0.7}, {0.2, 0.7}, true},
    };
    const auto same = [](const TCursorPair &x, const TCursorPair &y) {
        for (std::size_t i = 0; i < 2; ++i) {
            // NaN never equals itself, so two unset places need the second half of this test to
            // count as equal.
            if (!(x[i] == y[i] || (std::isnan(x[i]) && std::isnan(y[i])))) {
                return false;
            }
        }
        return true;
    };
    // An empty item whose address serves as a non-null CursorWindow; no chunk stream is involved.
    TChunkItem group{};
    for (const Case &c : cases) {
        TGraphCursorFieldsRead read;
        read.ShowHCursors = c.ShowH;
        read.HCursors = c.H;
        read.ShowVCursors = c.ShowV;
        read.VCursors = c.V;
        read.CursorWindow = c.Window ? &group : nullptr;
        read.WindowVCursors = c.WindowV;
        const TGraphCursorLoad load = GraphCursorLoad(read);
        EXPECT_EQ(load.H.Show, c.HShow) << c.Name;
        EXPECT_TRUE(same(load.H.Positions, c.HPositions)) << c.Name;
        EXPECT_TRUE(same(load.H.Kept, c.HKept)) << c.Name;
        EXPECT_EQ(load.V.Show, c.VShow) << c.Name;
        EXPECT_TRUE(same(load.V.Positions, c.VPositions)) << c.Name;
        EXPECT_TRUE(same(load.V.Kept, c.VKept)) << c.Name;
        // The presence of the window group alone decides this, even when the pair inside it is not
        // used, so the expected value is the input itself.
        EXPECT_EQ(load.OpenValueWindow, c.Window) << c.Name;
        EXPECT_EQ(load.StopAutoEnable, c.StopAutoEnable) << c.Name;
    }
}

} // namespace
} // namespace kelvara
