#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphChunks.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A graph window with its one graph, and a chunk stream in memory.
class DXGraphChunkTest : public ::testing::Test
{
protected:
    DXGraphChunkTest()
    {
        test::FillTextTablesFromCatalogue();
        InitializeDisplayGraph();
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        View->show();
    }
    ~DXGraphChunkTest() override
    {
        iff->Free();
        View.reset();
        FinalizeDisplayGraph();
    }

    PChunkItem Save(TDXGraph &graph)
    {
        PChunkItem chunk = iff->Root();
        bool parent = true;
        EXPECT_EQ(graph.SaveToIFFStream(iff, chunk, parent, 0), 0);
        EXPECT_FALSE(parent);
        return chunk;
    }
    // The group's direct children: data chunks by ID, groups by their type.
    static std::vector<std::string> Children(PChunkItem group)
    {
        std::vector<std::string> ids;
        for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
            const TFourChars id = c->sID == kIFFRiffID ? c->sTypeID : c->sID;
            ids.emplace_back(id.Chars.begin(), id.Chars.end());
        }
        return ids;
    }
    std::vector<std::uint8_t> Bytes(PChunkItem group, const char *id)
    {
        const std::uint32_t size = TIFFHelper(iff, group).GetSize(TFourChars::FromText(id));
        for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
            if (c->sID == TFourChars::FromText(id)) {
                const std::uint8_t *at = stream.Memory() + c->nPosition;
                return {at, at + 8 + size};
            }
        }
        return {};
    }

    std::unique_ptr<TDXView> View;
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
};

TEST_F(DXGraphChunkTest, AResetGraphAloneInItsWindowWritesTheAlwaysRows)
{
    TDXGraph &graph = *View->GetGraph(0);
    graph.Reset();
    const PChunkItem group = Save(graph);
    EXPECT_EQ(group->sTypeID, GraphGroupTypeID);
    const std::vector<std::string> children = Children(group);
    const std::vector<std::string> rows(
        children.begin(), children.begin() + std::min<std::size_t>(11, children.size()));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"NUM ",
                                        "PCID",
                                        "ALGN",
                                        "RECT",
                                        "VNRD",
                                        "VISR",
                                        "AXCO",
                                        "AXCO",
                                        "AXCO",
                                        "SVCR",
                                        "SHCR"}));
    std::vector<std::uint32_t> aligns;
    for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
        if (c->sID == kIFFRiffID && c->sTypeID == TFourChars::FromText("AXCO")) {
            aligns.push_back(TIFFHelper(iff, c).ReadDWORD(TFourChars::FromText("ALIG"), 0));
        }
    }
    EXPECT_EQ(aligns, (std::vector<std::uint32_t>{2, 3, 1}));
    EXPECT_EQ(Bytes(group, "VNRD"),
              (std::vector<std::uint8_t>{0x56, 0x4E, 0x52, 0x44, 2, 0, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(group, "SVCR"),
              (std::vector<std::uint8_t>{0x53, 0x56, 0x43, 0x52, 2, 0, 0, 0, 0, 0}));
    // The window names its own identity as the graph's parent.
    EXPECT_EQ(TIFFHelper(iff, group).ReadInt64(TFourChars::FromText("PCID"), 0),
              View->LayoutControlID(*View));

    // A new graph draws with linear interpolation, which the file keeps.
    TDXGraph fresh;
    const PChunkItem second = Save(fresh);
    EXPECT_EQ(TIFFHelper(iff, second).ReadDWORD(TFourChars::FromText("DRST"), 0), 1U);
    EXPECT_EQ(TIFFHelper(iff, second).ReadDWORD(TFourChars::FromText("WIND"), 0), 1U);
    EXPECT_FALSE(TIFFHelper(iff, second).Contains(TFourChars::FromText("PCID")));
}

} // namespace
} // namespace kelvara
