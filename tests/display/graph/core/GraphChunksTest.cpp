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
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A graph group in a chunk stream in memory.
struct GraphChunksTest : ::testing::Test
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem graph = iff->AddStdChunkIn(iff->Root(), kIFFRiffID, GraphGroupTypeID);
    ~GraphChunksTest() override { iff->Free(); }

    // The identifiers of the graph group's direct children, in order.
    std::vector<std::string> ChildIDs() const
    {
        std::vector<std::string> ids;
        for (PChunkItem c = graph->pDeeper; c != nullptr; c = c->pLower) {
            ids.emplace_back(c->sID.Chars.begin(), c->sID.Chars.end());
        }
        return ids;
    }
    // A child chunk's header and data as stored.
    std::vector<std::uint8_t> Bytes(const char *id)
    {
        TIFFHelper fields(iff, graph);
        const std::uint32_t size = fields.GetSize(TFourChars::FromText(id));
        for (PChunkItem c = graph->pDeeper; c != nullptr; c = c->pLower) {
            if (c->sID == TFourChars::FromText(id)) {
                const std::uint8_t *at = stream.Memory() + c->nPosition;
                return {at, at + 8 + size};
            }
        }
        return {};
    }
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
    WriteGraphCursorFields(iff, graph, {});
    EXPECT_EQ(
        ChildIDs(),
        (std::vector<std::string>{"NUM ", "PCID", "ALGN", "RECT", "VNRD", "VISR", "SVCR", "SHCR"}));
    EXPECT_EQ(Bytes("VNRD"),
              (std::vector<std::uint8_t>{0x56, 0x4E, 0x52, 0x44, 2, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes("SVCR"), (std::vector<std::uint8_t>{0x53, 0x56, 0x43, 0x52, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes("VISR"),
              (std::vector<std::uint8_t>{0x56, 0x49, 0x53, 0x52, 0x10, 0, 0, 0, 0, 0, 0,    0,
                                         0,    0,    0xD0, 0x3F, 0,    0, 0, 0, 0, 0, 0xE8, 0x3F}));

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
    };
    const auto doubles = [](double a, double b) {
        std::vector<std::uint8_t> bytes(16);
        std::memcpy(bytes.data(), &a, 8);
        std::memcpy(bytes.data() + 8, &b, 8);
        return bytes;
    };
    const Case cases[] = {
        {"short VISR", "VISR", {0, 0, 0, 0, 0, 0, 0xD0, 0x3F}},
        {"NaN VISR", "VISR", doubles(nan, 0.5)},
        {"infinite VISR", "VISR", doubles(0.1, inf)},
        {"GRTY 7", "GRTY", {7, 0, 0, 0}},
        {"short CTRL", "CTRL", {0, 0}},
        {"short VNRD", "VNRD", {0}},
    };
    for (const Case &c : cases) {
        TIFFHelper(iff, graph)
            .Write(TFourChars::FromText(c.ID),
                   c.Data.data(),
                   static_cast<std::uint32_t>(c.Data.size()),
                   true);
        const TGraphFieldsRead read = ReadGraphFields(iff, graph);
        EXPECT_EQ(read.ScrollWindow.rLow, 0) << c.Name;
        EXPECT_EQ(read.ScrollWindow.rHigh, 1) << c.Name;
        EXPECT_EQ(read.GraphType,
                  c.ID == std::string("GRTY") ? std::nullopt : std::optional(gtTime))
            << c.Name;
        EXPECT_TRUE(read.ShowControls) << c.Name;
        EXPECT_TRUE(read.SmoothDrawing) << c.Name;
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
    std::vector<std::pair<TGraphSubObjectKind, std::optional<std::uint32_t>>> SubObjects;

    void
    LoadScaleContainer(TScaleContainerSide side, TIFFStream *, PChunkItem, std::uint32_t) override
    {
        Containers.push_back(side);
    }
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
    LoadGraphScaleContainers(iff, graph, target, 0);
    EXPECT_EQ(target.Containers,
              (std::vector<TScaleContainerSide>{TScaleContainerSide::scsLeft,
                                                TScaleContainerSide::scsRight,
                                                TScaleContainerSide::scsBottom}));

    PChunkItem axis = AddGroup(TFourChars::FromText("AXIS"));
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
    for (const Case &c : cases) {
        PChunkItem sub = AddGroup(TFourChars::FromText("SINK"));
        TIFFHelper fields(iff, sub);
        if (c.ClassID) {
            fields.Write(TFourChars::FromText("CLID"), &*c.ClassID, c.ClassSize, true);
        }
        if (c.Number) {
            fields.WriteDWORD(TFourChars::FromText("NUM "), *c.Number, true);
        }
        TRecordingTarget target;
        EXPECT_EQ(CreateGraphSubObject(target, iff, sub, 0), nullptr);
        if (c.Kind == K::gskNone) {
            EXPECT_TRUE(target.SubObjects.empty()) << c.Name;
        } else {
            ASSERT_EQ(target.SubObjects.size(), 1U) << c.Name;
            EXPECT_EQ(target.SubObjects[0].first, c.Kind) << c.Name;
            EXPECT_EQ(target.SubObjects[0].second, c.Number) << c.Name;
        }
    }
    EXPECT_FALSE(HasSinkIndexChunk(iff, graph));
    TIFFHelper(iff, graph).WriteDWORD(TFourChars::FromText("RIDX"), 0, true);
    EXPECT_TRUE(HasSinkIndexChunk(iff, graph));
}

} // namespace
} // namespace kelvara
