/*
 * Answers questions about trigger kinds from constant tables: texts, help contexts, list order,
 * which value rows a kind has, and the explanation to show for a selection. Most lookups use the
 * kind's number as the index, so the tables have to follow the order of the enumeration. The
 * explanation lookup first settles whether there are any kinds at all, then whether the input is
 * digital, and only then reads the table by kind and condition. Its suffixes are built from the
 * same numbers, so renumbering a kind or condition changes them too.
 */
#include "ui/instrument/core/TriggerKindTables.h"

#include <algorithm>

namespace kelvara {

namespace {

// Sizes the tables and wraps the indexes. An initialiser that is too short still compiles and is
// filled with zeros, so a new kind needs a row in each table as well as a higher count here.
constexpr std::size_t KindCount = 15;

// The tables name the kinds unqualified in their initialisers only: at file scope the names
// would carry into the sources compiled after this one.
constexpr std::array<TTriggerKindInfo, KindCount> KindInfos = [] {
    using enum TTriggerKind;
    // A row is found by its position, not by the kind written in it, so a row out of place would
    // answer for another kind.
    return std::array<TTriggerKindInfo, KindCount>{{
        {0x10007F, tkFallingEdge, 713, 3},
        {0x100080, tkRisingEdge, 713, 3},
        {0x100081, tkOutWindow, 714, 3},
        {0x100082, tkInWindow, 714, 3},
        {0x1002A4, tkAnyEdge, 713, 9},
        {0x10033B, tkExitWindow, 714, 7},
        {0x10033C, tkEnterWindow, 714, 7},
        {0x10033D, tkPulseNegative, 716, 3},
        {0x10033E, tkPulsePositive, 716, 3},
        {0x1003CB, tkPulseWidthEither, 716, 3},
        {0x1003CC, tkRuntPulseNegative, 0, 5},
        {0x1003CD, tkRuntPulsePositive, 0, 5},
        {0x1003CE, tkRuntPulseEither, 0, 7},
        {0x100473, tkPeriodFalling, 0, 3},
        {0x100474, tkPeriodRising, 0, 3},
    }};
}();

// The order in which kinds are offered, independent of their numbers. Each kind stands here once;
// one left out would never be returned by KindsInListOrder.
constexpr std::array<TTriggerKind, KindCount> ListOrder = [] {
    using enum TTriggerKind;
    // clang-format off
    return std::array<TTriggerKind, KindCount>{
        tkRisingEdge,       tkFallingEdge,       tkAnyEdge,           tkInWindow,
        tkOutWindow,        tkEnterWindow,       tkExitWindow,        tkPulsePositive,
        tkPulseNegative,    tkPulseWidthEither,  tkRuntPulsePositive, tkRuntPulseNegative,
        tkRuntPulseEither,  tkPeriodRising,      tkPeriodFalling};
    // clang-format on
}();

// Texts by kind and condition (none, shorter, longer, inside, outside).
constexpr std::array<std::array<std::uint32_t, 5>, KindCount> ExplanationTexts{{
    {0x1003AD, 0, 0, 0, 0},
    {0x1003AE, 0, 0, 0, 0},
    {0x1003B0, 0, 0x1003B1, 0, 0},
    {0x1003B2, 0, 0x1003B3, 0, 0},
    {0x1003AF, 0, 0, 0, 0},
    {0x1003B4, 0x1003B5, 0x1003B6, 0, 0},
    {0x1003B7, 0x1003B8, 0x1003B9, 0, 0},
    {0, 0x1003BA, 0x1003BB, 0x100427, 0x100428},
    {0, 0x1003BC, 0x1003BD, 0x100429, 0x10042A},
    {0, 0x1003CF, 0x1003D0, 0, 0},
    {0x1003D1, 0, 0, 0, 0},
    {0x1003D2, 0, 0, 0, 0},
    {0x1003D3, 0, 0, 0, 0},
    {0, 0x100476, 0x100475, 0x100477, 0x100478},
    {0, 0x10047A, 0x100479, 0x10047B, 0x10047C},
}};

constexpr std::array<std::uint32_t, 5> ConditionCaptions{0x1001F0, 0x100348, 0x100349, 0x1003C0,
                                                         0x1003C1};

bool IsOneOf(TTriggerKind kind, std::initializer_list<TTriggerKind> kinds) noexcept
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::string KindConditionSuffix(TTriggerKind kind, TTriggerCondition condition)
{
    // Kind 2 with condition 2 gives "TK2_TC2".
    return "TK" + std::to_string(static_cast<int>(kind)) + "_TC"
           + std::to_string(static_cast<int>(condition));
}

} // namespace

const TTriggerKindInfo &TriggerKindInfo(TTriggerKind kind) noexcept
{
    // The remainder keeps an out-of-range number inside the table: 15 would read row 0.
    return KindInfos[static_cast<std::size_t>(kind) % KindCount];
}

std::vector<TTriggerKind> KindsInListOrder(const TTriggerKinds &kinds)
{
    std::vector<TTriggerKind> result;
    // Walking the order table rather than the set sorts the result and rules out duplicates; an
    // empty set gives an empty list.
    for (const TTriggerKind kind : ListOrder) {
        if (kinds.Contains(kind)) {
            result.push_back(kind);
        }
    }
    return result;
}

std::uint32_t TriggerConditionCaption(TTriggerCondition condition) noexcept
{
    return ConditionCaptions[static_cast<std::size_t>(condition) % ConditionCaptions.size()];
}

bool HysteresisBelow(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    // TriggerRowPlaces and TriggerDiagram both ask this, so a change here moves the rows and turns
    // the symbol over together.
    return IsOneOf(kind,
                   {tkRisingEdge, tkExitWindow, tkPulseNegative, tkRuntPulseNegative,
                    tkRuntPulseEither, tkPeriodRising});
}

bool KindShowsLevel2(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    // The same kinds for which TriggerRowPlaces sets Level2; a kind added here alone would have a
    // row without a place.
    return IsOneOf(kind,
                   {tkInWindow, tkOutWindow, tkEnterWindow, tkExitWindow, tkPulseWidthEither,
                    tkRuntPulsePositive, tkRuntPulseNegative, tkRuntPulseEither});
}

bool KindShowsHysteresis1(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    // Named by exception: these three are the kinds for which TriggerRowPlaces leaves Hysteresis1
    // empty.
    return !IsOneOf(kind, {tkInWindow, tkOutWindow, tkPulseWidthEither});
}

bool KindShowsHysteresis2(TTriggerKind kind) noexcept
{
    using enum TTriggerKind;
    // These kinds have two hysteresis rows, and TriggerRowPlaces gives a place for the lock button
    // to the same four.
    return IsOneOf(kind, {tkAnyEdge, tkEnterWindow, tkExitWindow, tkRuntPulseEither});
}

TTriggerExplanation TriggerExplanation(const TTriggerKinds &kinds,
                                       std::uint32_t id,
                                       TTriggerKind kind,
                                       TTriggerCondition condition,
                                       bool digital)
{
    using enum TTriggerKind;
    TTriggerExplanation result;
    // Without kinds only the identifier counts, and kind and condition are ignored. The device
    // byte is dropped first: 0x01200001 becomes 0x200001, which gives text 0x1003C6 and suffix
    // "TIID2097153". An identifier of 0 leaves the result as it was created.
    if (kinds.Empty()) {
        id &= 0xFFFFFFU;
        if (id != 0) {
            constexpr std::array<std::uint32_t, 3> IdTexts{0x1003C5, 0x1003C6, 0x1003C7};
            if (id >= 0x200000U && id - 0x200000U < IdTexts.size()) {
                result.Text = IdTexts[id - 0x200000U];
            }
            result.Suffix = "TIID" + std::to_string(id);
        }
        return result;
    }
    // A digital input has a text only for the two plain edges without a condition, though the
    // suffix is set in each case. This path returns before the help context is filled in.
    if (digital) {
        if (condition == TTriggerCondition::tcNone) {
            result.Text = kind == tkRisingEdge    ? 0x1003C3
                          : kind == tkFallingEdge ? 0x1003C4
                                                  : 0;
        }
        result.Suffix = KindConditionSuffix(kind, condition) + "_DIGITAL";
        return result;
    }
    // The 5 is the number of conditions in a table row and must follow it. The entry is 0 for
    // combinations without a text, such as tkAnyEdge with any condition but none.
    result.Text = ExplanationTexts[static_cast<std::size_t>(kind) % KindCount]
                                  [static_cast<std::size_t>(condition) % 5];
    result.Suffix = KindConditionSuffix(kind, condition);
    result.HelpContext = TriggerKindInfo(kind).HelpContext;
    return result;
}

const std::vector<std::string> &TriggerExplanationSuffixes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> suffixes = [] {
        std::vector<std::string> list{"TK0_TC0", "TK0_TC0_DIGITAL", "TK1_TC0", "TK1_TC0_DIGITAL"};
        // Both ends of the condition range are included: add(13, 1, 4) lists "TK13_TC1" to
        // "TK13_TC4". The ranges are written out by hand, not read from ExplanationTexts, so a
        // change to that table does not reach this list.
        const auto add = [&list](int kind, int firstCondition, int lastCondition) {
            for (int c = firstCondition; c <= lastCondition; ++c) {
                list.push_back("TK" + std::to_string(kind) + "_TC" + std::to_string(c));
            }
        };
        add(2, 0, 2);
        add(3, 0, 2);
        add(4, 0, 0);
        add(5, 0, 2);
        add(6, 0, 2);
        add(7, 0, 4);
        add(8, 0, 4);
        add(10, 0, 0);
        add(11, 0, 0);
        add(13, 1, 4);
        add(14, 1, 4);
        // 2097152 is 0x200000 in decimal, the form TriggerExplanation writes; the three match its
        // IdTexts.
        for (const char *id : {"TIID2097152", "TIID2097153", "TIID2097154"}) {
            list.emplace_back(id);
        }
        return list;
    }();
    return suffixes;
}

} // namespace kelvara
