/*
 * Decides which chunks of a file tree appear as nodes, whether they can be selected or expanded,
 * and what caption they get. Rules are filled first with (group ID, type ID) pairs in a show list
 * and a selection list; a third list is the union of both, and whatever changes one of them must
 * keep it so. A decision matches the chunk against these lists, then lets the handlers turn it
 * down. Captions don't depend on the filters: they come from the chunk's IDs and, for some kinds,
 * from its fields or data.
 */
#include "chunkfiles/IFFTreeRules.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace kelvara {

namespace {

constexpr TFourChars ID(const char (&text)[5]) noexcept
{
    return TFourChars::FromText(std::string_view(text, 4));
}

bool Contains(std::span<const TFourChars> list, TFourChars groupID, TFourChars typeID) noexcept
{
    // Stepping by two compares whole pairs only, so the type ID of one pair and the group ID of
    // the next never make a match.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i] == groupID && list[i + 1] == typeID) {
            return true;
        }
    }
    return false;
}

void AddPair(TChunkIDArray &list, TFourChars groupID, TFourChars typeID)
{
    // Both IDs go in together or not at all, which keeps the list in pairs and free of duplicates.
    if (!Contains(list, groupID, typeID)) {
        list.push_back(groupID);
        list.push_back(typeID);
    }
}

WideString FourCharsText(TFourChars chars)
{
    return AnsiToWide(std::string_view(chars.Chars.data(), 4));
}

WideString Number(std::uint32_t value)
{
    return AnsiToWide(std::to_string(value));
}

// Joins channel count, block count, bits per sample and sample rate into one text. The block count
// needs the "data" chunk beside `chunk`, so that part is left out when the parent has none.
WideString WaveFormatSummary(TIFFStream &iff, PChunkItem chunk)
{
    std::array<std::uint8_t, 16> record{};
    if (!iff.ReadChunkData(chunk, record.data(), 16, 0)) {
        return UITexts.GetItem(0x100036);
    }
    // Values are stored low byte first: the bytes 44 AC 00 00 at offset 4 give 0xAC44, a rate of
    // 44100.
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
    };
    const std::uint16_t channels = word(2);
    const std::uint32_t sampleRate = static_cast<std::uint32_t>(word(4)) |
                                     (static_cast<std::uint32_t>(word(6)) << 16);
    const std::uint16_t blockAlign = word(12);
    const std::uint16_t bitsPerSample = word(14);

    WideString text = channels == 1 ? u"1 " + UITexts.GetItem(0x10005F)
                                    : Number(channels) + u" " + UITexts.GetItem(0x100061);
    if (PChunkItem data = iff.FindChunkIn(chunk->pParent, ID("data"), 1)) {
        // The division below needs a block size other than zero. With 4-byte blocks, 176400 bytes
        // give 44100, and an incomplete last block is dropped.
        if (blockAlign == 0) {
            return UITexts.GetItem(0x100036);
        }
        text += u", " + Number(iff.GetChunkSize(data) / blockAlign) + u" " +
                UITexts.GetItem(0x10006A);
    }
    text += u", " + Number(bitsPerSample) + u" " + UITexts.GetItem(0x1000A0);
    text += u", " + FloatToStrSI(sampleRate, 6, 3, true) + UITexts.GetItem(0x1000A3);
    return text;
}

// 0xFFFFFFFF means no output number, either because "OUT#" is missing or because the caller wants
// none. An output number of 0 is shown, while a "NUM " of 0 counts as absent. With "OUT#" 2 and
// "NUM " 5 the caption ends in " (2)".
WideString ObjectCaption(std::uint32_t textID, TIFFHelper &fields, bool withOutput)
{
    WideString text = UITexts.GetItem(textID) + u" : " + fields.ReadWS(ID("NAME"), WideString());
    const std::uint32_t output = withOutput ? fields.ReadDWORD(ID("OUT#"), 0xFFFFFFFF) : 0xFFFFFFFF;
    const std::uint32_t number = fields.ReadDWORD(ID("NUM "), 0);
    if (output != 0xFFFFFFFF) {
        text += u" (" + Number(output) + u")";
    } else if (number != 0) {
        text += u" (" + Number(number) + u")";
    }
    return text;
}

// The first match wins, and tests of the type ID are mixed with tests of the chunk ID, so moving
// one can change captions. A "DINF" or "SVER" chunk whose data can't be read falls through to the
// last line and shows its bare ID.
WideString ChunkText(TIFFStream &iff, PChunkItem chunk)
{
    TIFFHelper fields(&iff, chunk);
    const TFourChars type = chunk->sTypeID;
    struct TCaption
    {
        TFourChars Type;
        std::uint32_t TextID;
    };
    static constexpr std::array<TCaption, 5> kObjects{{{ID("INST"), 0x100038},
                                                       {ID("AWG "), 0x10003A},
                                                       {ID("SINK"), 0x10003F},
                                                       {ID("MIMO"), 0x100041},
                                                       {ID("MSMO"), 0x1002D5}}};
    if (type == ID("DESK")) {
        return u"Desktop";
    }
    if (type == ID("SRC ")) {
        return ObjectCaption(0x10003D, fields, true);
    }
    for (const TCaption &caption : kObjects) {
        if (type == caption.Type) {
            return ObjectCaption(caption.TextID, fields, false);
        }
    }
    if (type == ID("GRPH")) {
        const std::uint32_t number = fields.ReadDWORD(ID("NUM "), 0);
        return UITexts.GetItem(0x1000C7) + (number != 0 ? u" (" + Number(number) + u")" : u"");
    }
    if (type == ID("OBGP")) {
        return UITexts.GetItem(0x100252);
    }
    if (type == ID("WAVE")) {
        return u"WAVE audio";
    }
    if (chunk->sID == ID("fmt ")) {
        // Caught here so that a failure gives the same text as an unreadable record; otherwise
        // TreeGetText would catch it and show the bare ID.
        try {
            return WaveFormatSummary(iff, chunk);
        } catch (const std::exception &) {
            return UITexts.GetItem(0x100036);
        }
    }
    if (type == ID("ENCR")) {
        return UITexts.GetItem(0x1001A8);
    }
    if (chunk->sID == ID("DINF")) {
        std::array<std::uint8_t, 4> bytes{};
        if (iff.ReadChunkData(chunk, bytes.data(), 4, 0)) {
            try {
                // The data is itself a text ID, low byte first: 04 00 10 00 gives 0x100004. If the
                // lookup throws, the caption is empty.
                return UITexts.GetItem(static_cast<std::uint32_t>(bytes[0]) | (bytes[1] << 8) |
                                       (bytes[2] << 16) |
                                       (static_cast<std::uint32_t>(bytes[3]) << 24));
            } catch (const std::exception &) {
                return WideString();
            }
        }
    }
    if (chunk->sID == ID("SVER")) {
        std::array<std::uint8_t, 8> bytes{};
        if (iff.ReadChunkData(chunk, bytes.data(), 8, 0)) {
            std::uint64_t version = 0;
            // Running from the last byte down makes byte 0 the lowest: 01 00 00 00 02 00 00 00
            // gives 0x200000001.
            for (int i = 7; i >= 0; --i) {
                version = (version << 8) | bytes[static_cast<std::size_t>(i)];
            }
            return UITexts.GetItem(0x100004) + u" " + VersionToStr(version);
        }
    }
    return FourCharsText(type != TFourChars() ? type : chunk->sID);
}

// The filters and switches of the rules as the decision for a chunk reads them, taken once
// for a walk over many chunks so that each decision reads little more than the chunk.
struct TDecisionInputs
{
    explicit TDecisionInputs(const TIFFTreeRules &rules) noexcept
        : Rules(rules), All(rules.AllFilters()), Select(rules.SelectFilters()),
          Show(rules.ShowFilters()), ShowAll(rules.ShowAll)
    {
    }
    // This reference and the spans below only view the rules, so the rules must outlive this
    // object and their lists must not change while it is in use.
    const TIFFTreeRules &Rules;
    std::span<const TFourChars> All;
    std::span<const TFourChars> Select;
    std::span<const TFourChars> Show;
    bool ShowAll;
};

[[gnu::always_inline]] inline bool
Selectable(const TDecisionInputs &inputs, TIFFStream &iff, PChunkItem chunk)
{
    if (!Contains(inputs.Select, chunk->sID, chunk->sTypeID)) {
        return false;
    }
    bool selectable = true;
    // The handler is asked only about chunks the selection list names and starts from true, so it
    // can refuse a selection but not grant one.
    if (inputs.Rules.OnGetSelectable) {
        inputs.Rules.OnGetSelectable(&iff, chunk, selectable);
    }
    return selectable;
}

// The state of a node of `chunk` (not nil).
[[gnu::always_inline]] inline TIFFNodeState
Decide(const TDecisionInputs &inputs, TIFFStream &iff, PChunkItem chunk)
{
    // Without filters nothing is hidden and no handler is asked.
    if (inputs.All.empty()) {
        return {.MayHaveChildren = chunk->pDeeper != nullptr, .Selectable = true, .Visible = true};
    }
    // The search goes by the filter lists alone. A handler may still turn down what it finds, so a
    // node can claim children and then show none.
    const bool mayHaveChildren =
        chunk->pDeeper != nullptr &&
        (inputs.ShowAll || iff.FindStdChunkIn(chunk, inputs.All, -1) != nullptr);
    const bool expanded = mayHaveChildren && inputs.Rules.PassesExpansionTest(iff, chunk, true);
    const bool selectable = Selectable(inputs, iff, chunk);
    bool visible = selectable;
    // A selectable chunk is visible without asking OnGetVisible. A chunk refused by
    // OnGetSelectable gets here too, but needs ShowAll or a pair in the show list to stay visible.
    if (!selectable && (inputs.ShowAll || Contains(inputs.Show, chunk->sID, chunk->sTypeID))) {
        bool shown = true;
        if (inputs.Rules.OnGetVisible) {
            inputs.Rules.OnGetVisible(&iff, chunk, shown);
        }
        visible = shown;
    }
    // A chunk that is not visible but may have children is not hidden: it stays as a disabled node
    // that leads to the chunks below it.
    return {.MayHaveChildren = mayHaveChildren,
            .Expanded = expanded,
            .Selectable = selectable,
            .Visible = visible,
            .Disabled = !selectable,
            .Hidden = !visible && !mayHaveChildren};
}

} // namespace

void TIFFTreeRules::AddShowFilter(TFourChars groupID, TFourChars typeID)
{
    AddPair(FShowFilters, groupID, typeID);
    AddPair(FAllFilters, groupID, typeID);
}

void TIFFTreeRules::AddSelectionFilter(TFourChars groupID, TFourChars typeID)
{
    AddPair(FSelectFilters, groupID, typeID);
    AddPair(FAllFilters, groupID, typeID);
}

void TIFFTreeRules::AddShowFilters(std::span<const TFourChars> filters)
{
    // A list of odd length is ignored as a whole, not just its last entry.
    if (filters.size() % 2 == 0) {
        for (std::size_t i = 0; i < filters.size(); i += 2) {
            AddShowFilter(filters[i], filters[i + 1]);
        }
    }
}

void TIFFTreeRules::AddSelectionFilters(std::span<const TFourChars> filters)
{
    if (filters.size() % 2 == 0) {
        for (std::size_t i = 0; i < filters.size(); i += 2) {
            AddSelectionFilter(filters[i], filters[i + 1]);
        }
    }
}

void TIFFTreeRules::ClearShowFilters()
{
    FShowFilters.clear();
    // With one list empty the union is the other list, so a pair that was in both is kept.
    FAllFilters = FSelectFilters;
}

void TIFFTreeRules::ClearSelectionFilters()
{
    FSelectFilters.clear();
    FAllFilters = FShowFilters;
}

bool TIFFTreeRules::IsSelectable(TIFFStream &iff, PChunkItem chunk) const
{
    // The nil test must come first, since Selectable reads the chunk's IDs.
    return chunk != nullptr && Selectable(TDecisionInputs(*this), iff, chunk);
}

bool TIFFTreeRules::PassesExpansionTest(TIFFStream &iff, PChunkItem chunk, bool excludeSelf) const
{
    // With nothing to search for, every node that may have children starts expanded.
    if (FSelectFilters.empty()) {
        return true;
    }
    // The search among later siblings is a loop, so that a long run of vetoed chunks does
    // not deepen the stack; the search below a chunk goes one level deeper each time.
    while (chunk != nullptr) {
        if (!excludeSelf && IsSelectable(iff, chunk)) {
            return true;
        }
        // Only the chunk passed in is exempt; those reached later in the loop are tested
        // themselves.
        excludeSelf = false;
        // A match by ID is not enough, because OnGetSelectable may refuse it. The inner call asks
        // the handler and, if refused, searches on from there.
        if (PChunkItem inner = iff.FindStdChunkIn(chunk, FSelectFilters, -1);
            inner != nullptr && PassesExpansionTest(iff, inner, false)) {
            return true;
        }
        chunk = iff.FindStdChunkBelow(chunk, FSelectFilters, -1);
    }
    return false;
}

TIFFNodeState TIFFTreeRules::NodeState(TIFFStream &iff, PChunkItem chunk) const
{
    return Decide(TDecisionInputs(*this), iff, chunk);
}

void TIFFTreeRules::AppendShownChildren(TIFFStream &iff,
                                        PChunkItem parent,
                                        TShownChunks &shown) const
{
    const TDecisionInputs inputs(*this);
    // With filters and without ShowAll, a data chunk that no filter names is hidden, without
    // asking a veto; most chunks of a filtered walk are such, so they are passed over in a
    // loop of their own.
    const bool passOverUnnamed = !inputs.All.empty() && !inputs.ShowAll;
    // Follows the direct children through `pLower` and adds to `shown` without clearing it;
    // `parent` must not be nil.
    PChunkItem chunk = parent->pDeeper;
    while (chunk != nullptr) {
        if (passOverUnnamed) {
            // Decide would hide such a chunk anyway: it has no children and matches neither list.
            // A chunk with children must still go to Decide, as a match may lie below it.
            while (chunk != nullptr && chunk->pDeeper == nullptr &&
                   !Contains(inputs.All, chunk->sID, chunk->sTypeID)) {
                chunk = chunk->pLower;
            }
            if (chunk == nullptr) {
                break;
            }
        }
        if (const TIFFNodeState state = Decide(inputs, iff, chunk); !state.Hidden) {
            shown.push_back({chunk, state});
        }
        chunk = chunk->pLower;
    }
}

WideString TIFFInfo::TreeGetText(TIFFStream &iff, PChunkItem chunk)
{
    if (chunk == nullptr) {
        return WideString();
    }
    // A field or text that fails to load costs only the caption, which falls back to the type ID
    // or, when that is unset, the chunk ID.
    try {
        return ChunkText(iff, chunk);
    } catch (const std::exception &) {
        return FourCharsText(chunk->sTypeID != TFourChars() ? chunk->sTypeID : chunk->sID);
    }
}

} // namespace kelvara
