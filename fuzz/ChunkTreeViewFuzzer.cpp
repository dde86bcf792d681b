// libFuzzer target: opens arbitrary bytes as a chunk stream and runs, over every chunk, what
// the chunk tree decides when it initialises a node (filters, vetoes, the expansion test)
// and the text it shows. Any crash or sanitizer report is a finding, and so is a node
// state that breaks the rules: a pickable node that is disabled or not visible, a hidden
// node that may have children, an expanded node without children, and a walk over a
// container's children that shows other chunks or states than the decisions one by one.
// Built by scripts/fuzz-chunks, not part of the test run.
#include "chunkfiles/IFFTreeRules.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kelvara {
namespace {

void Walk(PChunkItem item, std::vector<PChunkItem> &items)
{
    for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
        items.push_back(child);
        Walk(child, items);
    }
}

constexpr TFourChars ID(const char (&text)[5]) noexcept
{
    return TFourChars::FromText(std::string_view(text, 4));
}

bool SameState(const TIFFNodeState &a, const TIFFNodeState &b)
{
    return a.MayHaveChildren == b.MayHaveChildren && a.Expanded == b.Expanded &&
           a.Selectable == b.Selectable && a.Visible == b.Visible && a.Disabled == b.Disabled &&
           a.Hidden == b.Hidden;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    try {
        iff = CreateObject<TIFFStream>(&stream, false, false);
    } catch (const Exception &) {
        return 0;
    }
    std::vector<PChunkItem> items;
    Walk(iff->Root(), items);

    // The rule sets the program's dialogs use: none, objects to pick among shown desktops
    // with a veto on every third chunk, and audio formats with everything shown.
    std::array<TIFFTreeRules, 4> sets;
    sets[1].AddShowFilters(std::vector{ID("RIFF"), ID("DESK"), ID("LIST"), ID("INST")});
    sets[1].AddSelectionFilters(
        std::vector{ID("RIFF"), ID("INST"), ID("RIFF"), ID("AWG "), ID("RIFF"), ID("SRC ")});
    std::size_t calls = 0;
    sets[1].OnGetSelectable = [&](TIFFStream *, PChunkItem, bool &value) { value = ++calls % 3 != 0; };
    sets[1].OnGetVisible = [&](TIFFStream *, PChunkItem, bool &value) { value = ++calls % 2 != 0; };
    sets[2].AddSelectionFilter(ID("fmt "), TFourChars());
    sets[2].ShowAll = true;
    sets[2].ShowAllRoots = true;
    // Filters without vetoes, so that the walk and the single decisions must agree.
    sets[3].AddShowFilter(ID("LIST"), ID("INST"));
    sets[3].AddSelectionFilter(ID("RIFF"), ID("INST"));
    sets[3].AddSelectionFilter(ID("NAME"), TFourChars());

    for (PChunkItem chunk : items) {
        for (const TIFFTreeRules &rules : sets) {
            const TIFFNodeState state = rules.NodeState(*iff, chunk);
            Check(!state.Selectable || (state.Visible && !state.Disabled));
            Check(!state.Hidden || !state.MayHaveChildren);
            Check(!state.Expanded || state.MayHaveChildren);
            Check(!state.MayHaveChildren || chunk->pDeeper != nullptr);
            (void)rules.PassesExpansionTest(*iff, chunk, false);
        }
        (void)TIFFInfo::TreeGetText(*iff, chunk);
    }
    items.push_back(iff->Root());
    for (const TIFFTreeRules *rules : {&sets[0], &sets[2], &sets[3]}) {
        for (PChunkItem parent : items) {
            TShownChunks shown;
            rules->AppendShownChildren(*iff, parent, shown);
            std::size_t next = 0;
            for (PChunkItem chunk = parent->pDeeper; chunk; chunk = chunk->pLower) {
                const TIFFNodeState state = rules->NodeState(*iff, chunk);
                if (!state.Hidden) {
                    Check(next < shown.size() && shown[next].Chunk == chunk &&
                          SameState(shown[next].State, state));
                    ++next;
                }
            }
            Check(next == shown.size());
        }
    }
    (void)TIFFInfo::TreeGetText(*iff, iff->Root());
    iff->Free();
    return 0;
}
