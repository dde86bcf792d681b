/*
 * Checks which chunks of an IFF tree are listed, picked, opened and highlighted under a set of
 * filters and veto events, and which text each chunk gets. The input files are built in memory
 * from nested chunk strings, and the chunks under test are reached by child indexes. Node states
 * are flattened to six-letter strings, and each filter case is checked twice: chunk by chunk, and
 * by a walk over the whole tree that must agree. The text tests run with the global text table
 * replaced by one whose entries spell their own identifier, so an expected string shows which
 * entry was looked up.
 */
#include "chunkfiles/IFFTreeRules.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "common/TextTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::LE;
using chunk_test::List;
using chunk_test::Riff;
using chunk_test::TOpenIFF;
using chunk_test::Utf16;

// The chunk reached by child indexes from the virtual root.
PChunkItem At(TIFFStream &iff, std::initializer_list<int> path)
{
    // An empty path gives the root itself. {0, 1, 2} goes to the first chunk of the file, then its
    // second child, then that one's third child.
    PChunkItem chunk = iff.Root();
    for (const int index : path) {
        chunk = iff.GetChunk(chunk, index);
    }
    return chunk;
}

// Each state has a fixed place, with '-' where it is off. "CE--D-" reads as may have children,
// expanded, not selectable, not visible, disabled, not hidden. Visible and Hidden are separate
// flags, so a chunk can have neither.
std::string Flags(const TIFFNodeState &state)
{
    std::string flags;
    flags += state.MayHaveChildren ? 'C' : '-';
    flags += state.Expanded ? 'E' : '-';
    flags += state.Selectable ? 'S' : '-';
    flags += state.Visible ? 'V' : '-';
    flags += state.Disabled ? 'D' : '-';
    flags += state.Hidden ? 'H' : '-';
    return flags;
}

// The walk over the children of every container in the tree below `parent` against the
// chunk-by-chunk decision: the same chunks in the same order, with the same states.
void ExpectWalksAgreeWithNodeStates(const TIFFTreeRules &rules,
                                    TIFFStream &iff,
                                    PChunkItem parent,
                                    const std::string &name)
{
    std::vector<std::pair<PChunkItem, std::string>> expected;
    for (PChunkItem chunk = parent->pDeeper; chunk != nullptr; chunk = chunk->pLower) {
        // Only Hidden keeps a chunk out of the expected rows. A container that is not Visible but
        // also not Hidden still has to appear in the walk.
        if (const TIFFNodeState state = rules.NodeState(iff, chunk); !state.Hidden) {
            expected.emplace_back(chunk, Flags(state));
        }
        // The recursion also enters hidden chunks, so the two ways are compared below them too.
        // For a chunk without children the loop collects nothing, and the walk must then append
        // nothing.
        ExpectWalksAgreeWithNodeStates(rules, iff, chunk, name);
    }
    TShownChunks shown;
    rules.AppendShownChildren(iff, parent, shown);
    std::vector<std::pair<PChunkItem, std::string>> walked;
    for (const TShownChunk &row : shown) {
        walked.emplace_back(row.Chunk, Flags(row.State));
    }
    EXPECT_EQ(walked, expected) << name << " below " << iff.GetPath(parent).c_str();
}

TEST(IFFTreeRulesTest, FilterListsTakePairsOnceAndIgnoreOddArrays)
{
    TIFFTreeRules rules;
    rules.AddShowFilter(ID("RIFF"), ID("INST"));
    std::vector<TFourChars> pairs;
    for (int i = 0; i < 9; ++i) {
        pairs.push_back(ID("RIFF"));
        pairs.push_back(TFourChars::FromText("T" + std::to_string(i) + "  "));
    }
    pairs.push_back(ID("RIFF"));
    pairs.push_back(ID("INST")); // 20 elements, the last pair already listed
    // An odd number of elements is refused as a whole. These 19 hold nine complete new pairs, yet
    // the list keeps its 2 elements.
    rules.AddShowFilters(std::span(pairs).first(19));
    EXPECT_EQ(rules.ShowFilters().size(), 2u);
    // The full array has ten pairs, of which RIFF/INST is already listed: 2 + 9 * 2 = 20 elements.
    rules.AddShowFilters(pairs);
    EXPECT_EQ(rules.ShowFilters().size(), 20u);
    EXPECT_EQ(rules.AllFilters().size(), 20u);

    // Two pairs make 4 elements. RIFF/INST is also a show filter, so the union grows by the "fmt "
    // pair only, from 20 to 22.
    rules.AddSelectionFilters(std::vector{ID("RIFF"), ID("INST"), ID("fmt "), TFourChars()});
    EXPECT_EQ(rules.SelectFilters().size(), 4u);
    EXPECT_EQ(rules.AllFilters().size(), 22u) << "the union keeps each pair once";
    rules.ClearShowFilters();
    EXPECT_EQ(rules.AllFilters(), rules.SelectFilters());
    // The new show pair differs from both selection pairs, so the union can equal the show filters
    // only if clearing the selection filters really takes their pairs out.
    rules.AddShowFilter(ID("LIST"), ID("INST"));
    rules.ClearSelectionFilters();
    EXPECT_EQ(rules.AllFilters(), rules.ShowFilters());
}

TEST(IFFTreeRulesTest, NodeStatesFollowTheFilters)
{
    // DESK holds LIST.INST holding RIFF.INST; a WAVE beside it holds two INST forms.
    TOpenIFF file(Riff("DESK",
                       List("INST", Riff("INST", Chunk("NAME", ""))) +
                           List("WAVE", Riff("INST", "") + Riff("INST", "") + Chunk("data", "xy"))));
    TIFFStream &iff = *file.IFF;
    PChunkItem desk = At(iff, {0});
    PChunkItem list = At(iff, {0, 0});
    PChunkItem inst = At(iff, {0, 0, 0});
    PChunkItem wave = At(iff, {0, 1});
    PChunkItem first = At(iff, {0, 1, 0});
    PChunkItem second = At(iff, {0, 1, 1});
    PChunkItem data = At(iff, {0, 1, 2});
    ASSERT_NE(data, nullptr);

    struct TCase
    {
        const char *Name;
        bool ShowInst;
        bool SelectInst;
        bool ShowAll;
        bool VetoFirstOfWave;
        std::vector<std::pair<PChunkItem, std::string>> Expected;
        // Placed last with a default, so that only the row that needs it has to name it.
        bool SelectData = false;
    };
    // Containers on the way to a match get "CE--D-": opened and listed, but not pickable. A form
    // matched by a show filter alone gets "---VD-", visible but disabled, and without the children
    // flag although it holds a NAME chunk. Selecting it gives "--SV--" instead. With ShowAll, a
    // chunk that matches no filter turns from "----DH" into "---VD-".
    const std::vector<TCase> cases = {
        {"no filters", false, false, false, false,
         {{desk, "C-SV--"}, {inst, "C-SV--"}, {data, "--SV--"}}},
        {"show only", true, false, false, false,
         {{desk, "CE--D-"}, {list, "CE--D-"}, {inst, "---VD-"}, {data, "----DH"}}},
        {"select", false, true, false, false,
         {{desk, "CE--D-"}, {inst, "--SV--"}, {wave, "CE--D-"}, {data, "----DH"}}},
        {"show all", false, true, true, false,
         {{inst, "C-SV--"}, {data, "---VD-"}}},
        {"veto", false, true, false, true,
         {{first, "----DH"}, {second, "--SV--"}, {wave, "CE--D-"}}},
        {"show veto", true, false, false, true,
         {{first, "----DH"}, {second, "---VD-"}, {wave, "CE--D-"}}},
        {"select a data chunk", true, false, false, false,
         {{data, "--SV--"}, {wave, "CE--D-"}, {At(iff, {0, 0, 0, 0}), "----DH"}}, true},
    };
    for (const TCase &c : cases) {
        TIFFTreeRules rules;
        if (c.ShowInst) {
            rules.AddShowFilter(ID("RIFF"), ID("INST"));
        }
        if (c.SelectInst) {
            rules.AddSelectionFilter(ID("RIFF"), ID("INST"));
        }
        if (c.SelectData) {
            // A data chunk has no type, so its filter pair carries an empty second half.
            rules.AddSelectionFilter(ID("data"), TFourChars());
        }
        rules.ShowAll = c.ShowAll;
        if (c.VetoFirstOfWave) {
            // The same function serves both events, so the first INST form of WAVE is refused
            // whether the filter shows it or selects it. Its sibling still passes and keeps WAVE
            // expanded.
            const TChunkVeto veto = [&](TIFFStream *, PChunkItem chunk, bool &value) {
                value = chunk != first;
            };
            rules.OnGetSelectable = veto;
            rules.OnGetVisible = veto;
        }
        for (const auto &[chunk, flags] : c.Expected) {
            EXPECT_EQ(Flags(rules.NodeState(iff, chunk)), flags)
                << c.Name << " " << iff.GetPath(chunk).c_str();
        }
        // Starting at the virtual root covers the chunks that the expected list of the case leaves
        // out.
        ExpectWalksAgreeWithNodeStates(rules, iff, iff.Root(), c.Name);
    }
}

TEST(IFFTreeRulesTest, ExpansionLooksBelowAndAmongLaterSiblings)
{
    // Three containers in a row; only the last one holds a pickable chunk.
    TOpenIFF file(Riff("DESK", List("A   ", Chunk("x   ", "")) + List("B   ", Riff("INST", "")) +
                                   List("C   ", Riff("INST", ""))));
    TIFFStream &iff = *file.IFF;
    TIFFTreeRules rules;
    rules.AddSelectionFilter(ID("RIFF"), ID("INST"));
    PChunkItem a = At(iff, {0, 0});
    PChunkItem bInst = At(iff, {0, 1, 0});
    PChunkItem cInst = At(iff, {0, 2, 0});
    // The first container holds no match itself. It passes because the later siblings B and C do.
    EXPECT_TRUE(rules.PassesExpansionTest(iff, a, true));
    // With false the chunk itself counts, and this one matches the filter. It has no children and
    // no later siblings that could pass in its place.
    EXPECT_TRUE(rules.PassesExpansionTest(iff, bInst, false));
    EXPECT_FALSE(rules.PassesExpansionTest(iff, cInst, true)) << "self excluded, nothing after";

    // Only the INST form in C stays selectable, so the match below B must not end the search.
    rules.OnGetSelectable = [&](TIFFStream *, PChunkItem chunk, bool &value) { value = chunk == cInst; };
    EXPECT_TRUE(rules.PassesExpansionTest(iff, At(iff, {0, 1}), true))
        << "a vetoed match below passes on to the match among later siblings";
    rules.OnGetSelectable = [](TIFFStream *, PChunkItem, bool &value) { value = false; };
    EXPECT_FALSE(rules.PassesExpansionTest(iff, At(iff, {0}), true));
    // Matching a selection filter is not enough to be highlighted, because the veto still applies.
    EXPECT_TRUE(rules.IsHighlighted(iff, cInst) == false);
}

// Every text the tree shows is "<identifier in hex>" so that tests see which one was used.
class IFFTreeTextsTest : public ::testing::Test
{
protected:
    // The table is global, so the copy taken here is put back by the destructor; otherwise later
    // tests in the same process would see the hex texts.
    IFFTreeTextsTest() : FSaved(UITexts)
    {
        UITexts = TJXIDWideStrings();
        for (const std::uint32_t id : {0x100036u, 0x100038u, 0x10003Au, 0x10003Du, 0x10003Fu,
                                       0x100041u, 0x1002D5u, 0x1000C7u, 0x100252u, 0x1001A8u,
                                       0x100004u, 0x10005Fu, 0x100061u, 0x10006Au, 0x1000A0u,
                                       0x1000A3u, 0x123456u}) {
            // The longest text is "<", eight hex digits, ">" and the final zero, 11 characters in
            // all.
            char text[16];
            std::snprintf(text, sizeof text, "<%X>", id);
            UITexts.AddItem(id, Utf8ToWide(text));
        }
    }
    ~IFFTreeTextsTest() override { UITexts = FSaved; }

private:
    TJXIDWideStrings FSaved;
};

// Builds a 16-byte "fmt " body, low bytes first: 2 + 2 + 4 + 4 + 2 + 2. The third field is
// derived, for instance 48000 * 4 = 192000 bytes per second.
std::string Fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign, std::uint16_t bits)
{
    std::string bytes;
    const auto word = [&](std::uint16_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    };
    word(1);
    word(channels);
    bytes += LE(rate);
    bytes += LE(rate * blockAlign);
    word(blockAlign);
    word(bits);
    return Chunk("fmt ", bytes);
}

TEST_F(IFFTreeTextsTest, TextsOfObjectFormsAudioAndPlainChunks)
{
    const std::string name = Chunk("NAME", Utf16("Osc"));
    const std::string num3 = Chunk("NUM ", LE(3));
    struct TCase
    {
        std::string Content; // the only chunk inside a "DESK" form
        std::string Expected;
    };
    // A NUM of 0 adds no count, but an OUT# chunk wins over NUM and is shown even as 0. A form
    // without a name keeps the " : " except for GRPH, which shows just the count. DINF needs four
    // bytes and SVER eight, or the chunk identifier is shown instead. The SVER words are stored as
    // 4, 3, 2, 1 and printed from last to first, giving 1.2.3.4.
    const std::vector<TCase> cases = {
        {Riff("INST", name + num3), "<100038> : Osc (3)"},
        {Riff("AWG ", name), "<10003A> : Osc"},
        {Riff("SRC ", name + Chunk("NUM ", LE(0))), "<10003D> : Osc"},
        {Riff("SRC ", name + num3 + Chunk("OUT#", LE(0))), "<10003D> : Osc (0)"},
        {Riff("SRC ", name + num3), "<10003D> : Osc (3)"},
        {Riff("SINK", num3), "<10003F> :  (3)"},
        {Riff("MIMO", name), "<100041> : Osc"},
        {Riff("MSMO", name), "<1002D5> : Osc"},
        {Riff("GRPH", num3), "<1000C7> (3)"},
        {Riff("GRPH", ""), "<1000C7>"},
        {Riff("OBGP", ""), "<100252>"},
        {Riff("WAVE", ""), "WAVE audio"},
        {Riff("DESK", ""), "Desktop"},
        {Riff("ENCR", ""), "<1001A8>"},
        {Chunk("DINF", LE(0x123456)), "<123456>"},
        {Chunk("DINF", "ab"), "DINF"},
        {Chunk("SVER", std::string("\x04\0\x03\0\x02\0\x01\0", 8)), "<100004> 1.2.3.4"},
        {Chunk("SVER", "1234"), "SVER"},
        {List("abcd", ""), "abcd"},
        {Chunk("zzzz", "1"), "zzzz"},
        {List("WAVE", Fmt(2, 48000, 4, 16) + Chunk("data", std::string(19200, '\0'))),
         "WAVE audio"},
    };
    for (const TCase &c : cases) {
        TOpenIFF file(Riff("TEST", c.Content));
        EXPECT_EQ(WideToUtf8(TIFFInfo::TreeGetText(*file.IFF, At(*file.IFF, {0, 0}))), c.Expected)
            << c.Expected;
    }
}

TEST_F(IFFTreeTextsTest, WaveFormatSummary)
{
    struct TCase
    {
        std::string Content; // the chunks beside "fmt " in a "WAVE" form
        std::string Expected;
    };
    const std::string data = Chunk("data", std::string(19200, '\0'));
    // The length is the data size divided by the block alignment: 19200 / 4 = 4800. An alignment
    // of 0 is an error only when there is data to divide, and without a data chunk the length is
    // simply left out. One channel and several use different texts. The last row is one byte short
    // of the 16 that the format needs.
    const std::vector<TCase> cases = {
        {Fmt(2, 48000, 4, 16) + data, "2 <100061>, 4800 <10006A>, 16 <1000A0>, 48.000 k<1000A3>"},
        {Fmt(1, 8000, 1, 8), "1 <10005F>, 8 <1000A0>, 8.000 k<1000A3>"},
        {Fmt(2, 48000, 0, 16) + data, "<100036>"},
        {Fmt(2, 48000, 0, 16), "2 <100061>, 16 <1000A0>, 48.000 k<1000A3>"},
        {Chunk("fmt ", std::string(15, '\1')), "<100036>"},
    };
    for (const TCase &c : cases) {
        TOpenIFF file(Riff("WAVE", c.Content));
        EXPECT_EQ(WideToUtf8(TIFFInfo::TreeGetText(*file.IFF, At(*file.IFF, {0, 0}))), c.Expected)
            << c.Expected;
    }
}

} // namespace
} // namespace kelvara
