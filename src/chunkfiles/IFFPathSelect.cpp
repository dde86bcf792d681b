/*
 * Evaluates XPath-like paths over a tree of chunks and also searches the tree for chunks by ID. A
 * query builds one `TPathEvaluator`, which works through the path from left to right on groups of
 * items: an axis makes a group from each item, a node test thins the groups, a predicate filters
 * inside each group, and a slash merges them again. Parentheses, predicates and both sides of a
 * comparison go back through the same expression code, one nesting level deeper for each bracket.
 * Parsed pieces of the text are kept for the query, and running totals of steps and compared bytes
 * end it with `EInvalidPath` once a limit is passed. Path results come back without repeats and
 * ordered by `nPosition`.
 */
#include "chunkfiles/IFFPathSelect.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/StringRoutines.h"
#include "common/TextToTypedBytes.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

namespace kelvara {
namespace {

using TItems = std::vector<PChunkItem>;
using TBytes = std::vector<std::uint8_t>;

// Containers have a type ID, data chunks none.
bool IsContainer(PChunkItem item)
{
    return item->sTypeID != TFourChars();
}

// Positions in `detail` count within `text`, so a caller must pass the same piece of the path from
// which it took the index. It does not return, which lets callers leave out a value or a `break`
// after it.
[[noreturn]] void Fail(std::string_view text, const std::string &detail)
{
    throw EInvalidPath("Invalid IFF path: \"" + std::string(text) + "\". " + detail);
}

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// Messages count positions from 1, so index 0 is shown as "1".
std::string At(std::size_t index)
{
    return std::to_string(index + 1);
}

// Drops repeated items; the first occurrence stays.
void DropRepeated(TItems &items)
{
    std::unordered_set<PChunkItem> seen;
    // `insert` reports false for an item already in the set, so later copies are erased and the
    // order of the rest is kept.
    std::erase_if(items, [&](PChunkItem item) { return !seen.insert(item).second; });
}

// The virtual roots of the trees that hold `contexts`, each once.
TItems RootsOf(const TItems &contexts)
{
    TItems roots;
    for (PChunkItem item : contexts) {
        // The climb reads `pParent` straight away, so `contexts` must hold no null items;
        // `IFFPathSelect` removes them first.
        PChunkItem root = item;
        while (root->pParent) {
            root = root->pParent;
        }
        roots.push_back(root);
    }
    DropRepeated(roots);
    return roots;
}

// Every chunk of the trees below `roots`.
std::uint64_t ChunksOfTrees(const TItems &roots)
{
    std::uint64_t count = 0;
    for (PChunkItem root : roots) {
        // Depth first without recursion: down when there are children, else on to the next
        // sibling of the nearest item below the root that has one.
        for (PChunkItem at = root; at;) {
            // With a root holding A and B, and A holding A1, the walk counts root, A and A1,
            // climbs to A, moves on to B, climbs to the root and stops at 4.
            ++count;
            if (at->pDeeper) {
                at = at->pDeeper;
                continue;
            }
            // Stopping the climb at `root` keeps the walk out of siblings that the root itself may
            // have.
            while (at != root && !at->pLower) {
                at = at->pParent;
            }
            at = at == root ? nullptr : at->pLower;
        }
    }
    return count;
}

// Adds the containers below `item`; `walked` counts every chunk looked at, data chunks too.
void AddContainerDescendants(PChunkItem item, TItems &out, std::uint64_t &walked)
{
    // Parents are added before their children and siblings in chain order, so the output follows
    // the order of the tree. `out` and `walked` are added to, not reset, so one call can continue
    // what another began.
    for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
        ++walked;
        if (IsContainer(child)) {
            out.push_back(child);
            AddContainerDescendants(child, out, walked);
        }
    }
}

// `depth` is the number of levels still to search, and a negative one means no limit. With 2, the
// children are searched at 2 and the grandchildren at 1, where the descent stops. A start value of
// 0 would turn into -1 one level down and lift the limit, so the caller must filter it out.
void FindChunksInto(PChunkItem item,
                    std::span<const TFourChars> ids,
                    std::int32_t depth,
                    TItems &out)
{
    for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
        // Without IDs the containers match; with IDs the list alone decides.
        const bool match =
            ids.empty() ? IsContainer(child) : StdChunkIDInList(child->sID, child->sTypeID, ids);
        if (match) {
            out.push_back(child);
        }
        // The descent does not depend on `match`, so chunks nested inside a match are found as
        // well.
        if (depth != 1) {
            FindChunksInto(child, ids, depth < 0 ? depth : depth - 1, out);
        }
    }
}

// Index of the bracket that closes the one at `open`, counting nesting of that bracket
// kind only; npos when none.
std::size_t FindMatching(std::string_view s, std::size_t open, char opening, char closing)
{
    // `s[open]` must be the opening bracket, which brings the depth to 1. For "(a(b)c)" from index
    // 0 the depth goes 1, 2, 1, 0 and the result is 6. The decrement stands behind the test for
    // the closing bracket, so other characters leave the depth alone.
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        if (s[i] == opening) {
            ++depth;
        } else if (s[i] == closing && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Splits at every occurrence of `separator` that stands outside parentheses and brackets;
// a single part when there is none.
std::vector<std::string_view> SplitOutside(std::string_view s, std::string_view separator)
{
    // The parts are views into `s` and may be empty: "a||b" split at "|" gives "a", "" and "b",
    // while "a(b|c)" stays whole.
    std::vector<std::string_view> parts;
    int round = 0;
    int square = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(') {
            ++round;
        } else if (c == ')') {
            --round;
        } else if (c == '[') {
            ++square;
        } else if (c == ']') {
            --square;
        } else if (round == 0 && square == 0 && s.substr(i, separator.size()) == separator) {
            parts.push_back(s.substr(start, i - start));
            // Together with the loop's own increment this steps over the whole separator, so for "
            // or " the next part starts four characters on.
            i += separator.size() - 1;
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

// An ID has to start with a capital letter, and later characters have a wider choice. Path marks
// such as "/", "[", "*" and ":" are not in it, so an ID that is cut short by one of them is
// reported and not read across it.
bool IsIDChar(char c, bool first)
{
    if (c >= 'A' && c <= 'Z') {
        return true;
    }
    if (first) {
        return false;
    }
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '#' || c == '\0';
}

// Short and long spellings have values of their own because `Expression` treats them differently:
// "." and ".." are complete steps, while "self::" and "parent::" must be followed by a node test.
enum class TAxis {
    Parent,
    Attribute,
    Self,
    DescendantsAll,
    Separator,
    Child,
    Descendant,
    ParentTest,
    Ancestor,
    FollowingSibling,
    PrecedingSibling,
    Following,
    Preceding,
    AttributeNamed,
    Namespace,
    SelfTest,
    DescendantOrSelf,
    AncestorOrSelf,
};

// One spelling and its axis. The first row whose text fits at the current position wins, so a
// spelling that begins with another one must come before it: ".." before "." and "//" before "/".
struct TAxisToken
{
    std::string_view Text;
    TAxis Axis;
};

// In the order in which they are tried.
constexpr std::array<TAxisToken, 18> kAxisTokens{{
    {"..", TAxis::Parent},
    {"@", TAxis::Attribute},
    {".", TAxis::Self},
    {"//", TAxis::DescendantsAll},
    {"/", TAxis::Separator},
    {"child::", TAxis::Child},
    {"descendant::", TAxis::Descendant},
    {"parent::", TAxis::ParentTest},
    {"ancestor::", TAxis::Ancestor},
    {"following-sibling::", TAxis::FollowingSibling},
    {"preceding-sibling::", TAxis::PrecedingSibling},
    {"following::", TAxis::Following},
    {"preceding::", TAxis::Preceding},
    {"attribute::", TAxis::AttributeNamed},
    {"namespace::", TAxis::Namespace},
    {"self::", TAxis::SelfTest},
    {"descendant-or-self::", TAxis::DescendantOrSelf},
    {"ancestor-or-self::", TAxis::AncestorOrSelf},
}};

bool IsAttributeAxis(TAxis axis)
{
    return axis == TAxis::Attribute || axis == TAxis::AttributeNamed;
}

// What an axis makes of one item; `walked` counts every chunk the axis looks at, whether it
// hands it on or not.
TItems ApplyAxis(TAxis axis, PChunkItem item, std::uint64_t &walked)
{
    TItems out;
    switch (axis) {
    case TAxis::Attribute:
    case TAxis::AttributeNamed:
        for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
            // The child is counted before the test, so a long row of containers costs work even
            // when the axis yields nothing.
            ++walked;
            if (!IsContainer(child)) {
                out.push_back(child);
            }
        }
        break;
    case TAxis::Child:
        for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
            ++walked;
            if (IsContainer(child)) {
                out.push_back(child);
            }
        }
        break;
    case TAxis::Descendant:
        AddContainerDescendants(item, out, walked);
        break;
    case TAxis::DescendantOrSelf:
        out.push_back(item);
        AddContainerDescendants(item, out, walked);
        break;
    case TAxis::Parent:
    case TAxis::ParentTest:
        if (item->pParent) {
            out.push_back(item->pParent);
        }
        break;
    case TAxis::AncestorOrSelf:
        out.push_back(item);
        [[fallthrough]];
    case TAxis::Ancestor:
        // The nearest ancestor comes first, so a position after an ancestor axis counts outwards
        // from the item.
        for (PChunkItem p = item->pParent; p; p = p->pParent) {
            out.push_back(p);
        }
        break;
    case TAxis::FollowingSibling:
    case TAxis::Following:
        for (PChunkItem sibling = item->pLower; sibling; sibling = sibling->pLower) {
            ++walked;
            if (IsContainer(sibling)) {
                out.push_back(sibling);
                if (axis == TAxis::Following) {
                    AddContainerDescendants(sibling, out, walked);
                }
            }
        }
        break;
    case TAxis::PrecedingSibling:
    case TAxis::Preceding:
        if (item->pParent) {
            for (PChunkItem sibling = item->pParent->pDeeper; sibling && sibling != item;
                 sibling = sibling->pLower) {
                ++walked;
                if (IsContainer(sibling)) {
                    out.push_back(sibling);
                    if (axis == TAxis::Preceding) {
                        AddContainerDescendants(sibling, out, walked);
                    }
                }
            }
            // Siblings are linked forwards only, so they are collected from the first child on and
            // then turned round. For siblings A, B and then `item`, the output is B, A, and
            // position 1 is the nearest one.
            std::reverse(out.begin(), out.end());
        }
        break;
    case TAxis::Self:
    case TAxis::SelfTest:
        out.push_back(item);
        break;
    // `Expression` deals with these three before it gets here; they are listed so that the switch
    // covers the whole enumeration.
    case TAxis::DescendantsAll:
    case TAxis::Separator:
    case TAxis::Namespace:
        break;
    }
    return out;
}

// A node test, already parsed: the IDs to keep, "any" where the test has "*".
struct TNodeTest
{
    // The defaults accept whatever ID and type there is; `ReadNodeTest` clears a flag when it
    // reads the matching ID, so `ID` and `TypeID` mean something only while their flag is false.
    bool AnyID = true;
    bool AnyType = true;
    TFourChars ID;
    TFourChars TypeID;
    bool Attribute = false;

    bool Matches(PChunkItem item) const
    {
        // Data chunks have no type ID, so an attribute test looks at the ID alone. The same ID on
        // a container does not pass it.
        if (Attribute) {
            return !IsContainer(item) && (AnyID || item->sID == ID);
        }
        return IsContainer(item) && (AnyID || item->sID == ID)
               && (AnyType || item->sTypeID == TypeID);
    }
};

// Holds one query: the path, the parsed pieces of it, and the two work totals. The path's
// characters must stay in place for the object's lifetime, because the caches use their addresses
// as keys and hold views into them.
class TPathEvaluator
{
public:
    // Members are initialised in the order of their declaration, so `FRoots` is already filled
    // when `ChunksOfTrees` reads it for `FWorkLimit`. Moving `FWorkLimit` above `FRoots` in the
    // class would break that; the parameter `roots` has been moved from by then.
    TPathEvaluator(TIFFStream *iff, std::string_view path, TItems roots)
        : FIFF(iff)
        , FPath(path)
        , FRoots(std::move(roots))
        , FWorkLimit(kIFFPathBaseWork + kIFFPathWorkPerChunk * ChunksOfTrees(FRoots))
    {}

    // The whole path from `contexts`; its text is charged here, once.
    TItems Evaluate(const TItems &contexts)
    {
        Spend(FPath.size());
        return Expression(FPath, contexts, 0);
    }

private:
    TItems Expression(std::string_view text, const TItems &contexts, int nesting);
    using TGroups = std::vector<TItems>;

    TItems Merge(const TGroups &groups);
    void Spend(std::uint64_t units);
    void SpendCompared(std::uint64_t bytes);
    void CheckNesting(std::string_view text, std::size_t pos, int nesting);
    TNodeTest ReadNodeTest(std::string_view text, std::size_t &pos, bool attribute);
    TFourChars ReadID(std::string_view text, std::size_t &pos, bool typeID);
    void
    ApplyPredicate(std::string_view text, std::string_view predicate, TGroups &groups, int nesting);
    bool Holds(std::string_view text, std::string_view alternative, PChunkItem item, int nesting);
    bool Compare(std::string_view text,
                 std::string_view left,
                 std::string_view right,
                 bool negated,
                 PChunkItem item,
                 int nesting);
    bool LiteralBytes(std::string_view text, std::string_view right, TBytes &bytes);
    TBytes ChunkBytes(PChunkItem chunk, std::uint32_t count);
    bool SameData(PChunkItem a, PChunkItem b);

    // The scans of the path's text. Every text handed around below is a piece of FPath, so a
    // piece is known by where it stands; each piece is scanned once per query, however many
    // items a predicate tests, and its work is that of the steps it takes over the items.
    using TPiece = std::pair<const char *, std::size_t>;
    // One alternative of a predicate, sorted by its form. `Inner` is set for `Boolean` and `Not`,
    // `Left` and `Right` for `Compare`; for `Exists` the whole alternative is itself the path to
    // evaluate.
    struct TAlternative
    {
        enum class TKind { Exists, Boolean, Not, Compare };
        TKind Kind = TKind::Exists;
        // The operand of boolean() and not().
        std::string_view Inner;
        std::string_view Left;
        std::string_view Right;
        // True for "!=", false for "=".
        bool Negated = false;
    };
    // The parsed right side of a comparison. `IsLiteral` tells an empty literal, whose `Bytes` are
    // empty too, from a right side that has to be evaluated as a path.
    struct TLiteral
    {
        bool IsLiteral = false;
        TBytes Bytes;
    };
    const std::vector<std::string_view> &Split(std::string_view s, std::string_view separator);
    std::size_t Matching(std::string_view s, std::size_t open, char opening, char closing);
    const TAlternative &ParseAlternative(std::string_view alternative);
    // The position a predicate of digits names; none for any other predicate.
    std::optional<std::int64_t> Position(std::string_view predicate);
    const TLiteral &Literal(std::string_view text, std::string_view right);
    // `std::map` leaves its entries where they are when others are added. The references returned
    // by `Split`, `ParseAlternative` and `Literal` therefore stay valid while nested expressions
    // fill the caches; a container that moves its elements would break the callers.
    std::map<std::pair<TPiece, std::string_view>, std::vector<std::string_view>> FSplits;
    std::map<std::pair<TPiece, std::size_t>, std::size_t> FMatches;
    std::map<TPiece, TAlternative> FAlternatives;
    std::map<TPiece, TLiteral> FLiterals;
    // A stored empty optional means that the predicate was examined and is no position, which
    // differs from having no entry yet.
    std::map<TPiece, std::optional<std::int64_t>> FPositions;

    TIFFStream *FIFF;
    std::string_view FPath;
    TItems FRoots;
    std::uint64_t FWorkLimit;
    std::uint64_t FWork = 0;
    // Known once the first data are compared.
    std::uint64_t FCompareLimit = 0;
    std::uint64_t FCompared = 0;
};

const std::vector<std::string_view> &TPathEvaluator::Split(std::string_view s,
                                                           std::string_view separator)
{
    // The piece is compared by address and length, the separator by its characters, so "|" and "
    // or " over the same piece have separate entries.
    const auto key = std::make_pair(TPiece(s.data(), s.size()), separator);
    auto found = FSplits.find(key);
    if (found == FSplits.end()) {
        found = FSplits.emplace(key, SplitOutside(s, separator)).first;
    }
    return found->second;
}

// Returns an index into `s`, or npos, which is stored as well. In "AB(C)" with `open` 2 the scan
// of "(C)" finds 2, and 4 is kept.
std::size_t
TPathEvaluator::Matching(std::string_view s, std::size_t open, char opening, char closing)
{
    const auto key = std::make_pair(TPiece(s.data() + open, s.size() - open), opening);
    auto found = FMatches.find(key);
    if (found == FMatches.end()) {
        const std::size_t close = FindMatching(s.substr(open), 0, opening, closing);
        found = FMatches.emplace(key, close == std::string_view::npos ? close : open + close).first;
    }
    return found->second;
}

// The forms are tried in a fixed order: a `boolean()` or `not()` around the whole text, then "!=",
// then "=", and last a plain path.
const TPathEvaluator::TAlternative &TPathEvaluator::ParseAlternative(std::string_view alternative)
{
    const TPiece key(alternative.data(), alternative.size());
    if (const auto found = FAlternatives.find(key); found != FAlternatives.end()) {
        return found->second;
    }
    TAlternative parsed;
    for (std::string_view name : {std::string_view("boolean"), std::string_view("not")}) {
        // The function form counts only if its parenthesis closes at the end of the alternative;
        // "not(A)=B" goes on to the comparison below. The result is held against the size, which
        // as a one-based position is that of the last character. For "not(@ABCD)" the size is 10,
        // and `Inner` takes 5 characters from index 4, "@ABCD".
        const std::size_t open = name.size();
        if (alternative.size() > open + 1 && alternative.substr(0, open) == name
            && alternative[open] == '('
            && FindClosingParenthesis(alternative, static_cast<int>(open) + 1)
                   == static_cast<int>(alternative.size())) {
            parsed.Kind = name == "not" ? TAlternative::TKind::Not : TAlternative::TKind::Boolean;
            parsed.Inner = alternative.substr(open + 1, alternative.size() - open - 2);
            return FAlternatives.emplace(key, parsed).first->second;
        }
    }
    // "!=" has to be looked for first, since a search for "=" would find its second half and leave
    // the "!" on the left side. "@ABCD!='x'" splits at 5, with "@ABCD" on the left and "'x'" from
    // index 7.
    std::size_t at = alternative.find("!=");
    parsed.Negated = at != std::string_view::npos;
    if (!parsed.Negated) {
        at = alternative.find('=');
    }
    if (at != std::string_view::npos) {
        parsed.Kind = TAlternative::TKind::Compare;
        parsed.Left = alternative.substr(0, at);
        parsed.Right = alternative.substr(at + (parsed.Negated ? 2 : 1));
    }
    return FAlternatives.emplace(key, parsed).first->second;
}

// `predicate` must not be empty, as `front()` is read at once; `Expression` skips "[]" before it
// gets this far. Negative numbers are passed on and not treated as paths, so that `ApplyPredicate`
// can refuse them with a message of their own.
std::optional<std::int64_t> TPathEvaluator::Position(std::string_view predicate)
{
    const TPiece key(predicate.data(), predicate.size());
    if (const auto found = FPositions.find(key); found != FPositions.end()) {
        return found->second;
    }
    std::optional<std::int64_t> position;
    const bool negative = predicate.front() == '-';
    const std::string_view digits = predicate.substr(negative ? 1 : 0);
    if (!digits.empty()
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The characters are known to be digits, so the one error left is a number too large for
        // 64 bits. It is capped like other large ones: "99999999999" becomes 2147483647.
        if (error != std::errc()) {
            n = std::numeric_limits<std::int32_t>::max();
        }
        n = std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max());
        position = negative ? -n : n;
    }
    FPositions.emplace(key, position);
    return position;
}

// `text` serves the error message only, so the key is `right` alone. A malformed literal throws
// out of `LiteralBytes` before an entry is made.
const TPathEvaluator::TLiteral &TPathEvaluator::Literal(std::string_view text,
                                                        std::string_view right)
{
    const TPiece key(right.data(), right.size());
    auto found = FLiterals.find(key);
    if (found == FLiterals.end()) {
        TLiteral literal;
        literal.IsLiteral = LiteralBytes(text, right, literal.Bytes);
        found = FLiterals.emplace(key, std::move(literal)).first;
    }
    return found->second;
}

TItems TPathEvaluator::Merge(const TGroups &groups)
{
    TItems items;
    for (const TItems &group : groups) {
        // The charge comes before the copy, so a query over its limit stops without building the
        // larger list.
        Spend(group.size());
        items.insert(items.end(), group.begin(), group.end());
    }
    DropRepeated(items);
    return items;
}

// The work is refused for the whole query, which is what needs too much of it.
void TPathEvaluator::Spend(std::uint64_t units)
{
    FWork += units;
    if (FWork > FWorkLimit) {
        Fail(FPath,
             "The query needs too much work: more than " + std::to_string(FWorkLimit)
                 + " steps over the chunks.");
    }
}

// The allowance follows the bytes of the trees, as far as the stream holds them.
void TPathEvaluator::SpendCompared(std::uint64_t bytes)
{
    // Zero marks a limit that is still to be worked out, so queries that compare no data do not
    // ask for the stream's size. `FIFF` must be set here; `Compare` checks it before it leads
    // here.
    if (FCompareLimit == 0) {
        // A negative size is raised to 0 before the cast, which would otherwise turn it into a
        // huge allowance.
        const std::uint64_t streamBytes =
            static_cast<std::uint64_t>(std::max<std::int64_t>(FIFF->Stream()->Size(), 0));
        std::uint64_t treeBytes = 0;
        for (PChunkItem root : FRoots) {
            // Each tree counts for no more than the stream holds, so a chunk header that claims a
            // larger size does not raise the limit.
            treeBytes += std::min(static_cast<std::uint64_t>(
                                      std::max<std::int64_t>(FIFF->GetChunkSizeLarge(root), 0)),
                                  streamBytes);
        }
        FCompareLimit = kIFFPathBaseCompareBytes + kIFFPathComparesPerByte * treeBytes;
    }
    FCompared += bytes;
    if (FCompared > FCompareLimit) {
        Fail(FPath,
             "The query needs too much work: more than " + std::to_string(FCompareLimit)
                 + " bytes of chunk data compared.");
    }
}

// `nesting` is the level about to be entered. Callers check before they recurse, which bounds the
// call depth by `kMaxIFFPathNesting` and not by the length of the path.
void TPathEvaluator::CheckNesting(std::string_view text, std::size_t pos, int nesting)
{
    if (nesting > kMaxIFFPathNesting) {
        Fail(text, "Nesting is too deep at postion " + At(pos) + ".");
    }
}

TItems TPathEvaluator::Expression(std::string_view text, const TItems &contexts, int nesting)
{
    // Every expression evaluated is a step, an empty part of a union too.
    Spend(1);
    TItems result;
    // An empty text selects nothing, so "()" gives no items and an empty side of a union adds
    // none.
    if (text.empty()) {
        return result;
    }
    const std::vector<std::string_view> &parts = Split(text, "|");
    if (parts.size() > 1) {
        // A part has no "|" left outside its brackets, so this recursion goes one call deep and
        // keeps the same `nesting`.
        for (std::string_view part : parts) {
            TItems selected = Expression(part, contexts, nesting);
            result.insert(result.end(), selected.begin(), selected.end());
        }
    } else {
        // Positions in predicates count inside a group. Starting with one group makes a predicate
        // at the very beginning count over all contexts together.
        TGroups groups(1);
        // A leading slash starts from the root of the first context's tree, or from nothing
        // without contexts. The slash is not consumed here: the loop reads it again as "/" or
        // "//", so "//" descends from the root.
        if (text.front() == '/') {
            if (!contexts.empty()) {
                PChunkItem root = contexts.front();
                while (root->pParent) {
                    root = root->pParent;
                }
                groups[0].push_back(root);
            }
        } else {
            groups[0] = contexts;
        }
        std::size_t pos = 0;
        while (pos < text.size()) {
            Spend(1);
            if (text[pos] == '(') {
                const std::size_t close = Matching(text, pos, '(', ')');
                if (close == std::string_view::npos) {
                    Fail(text, "\"(\" at postion " + At(pos) + " could not be matched");
                }
                CheckNesting(text, pos, nesting + 1);
                // The inner result is a single group, which changes what a following position
                // counts: "(//ABCDEFGH)[1]" keeps the first match overall, "//ABCDEFGH[1]" the
                // first one under each parent.
                groups = {
                    Expression(text.substr(pos + 1, close - pos - 1), Merge(groups), nesting + 1)};
                pos = close + 1;
                continue;
            }
            if (text[pos] == '[') {
                const std::size_t close = Matching(text, pos, '[', ']');
                if (close == std::string_view::npos) {
                    Fail(text, "\"[\" at postion " + At(pos) + " could not be matched");
                }
                CheckNesting(text, pos, nesting + 1);
                const std::string_view predicate = text.substr(pos + 1, close - pos - 1);
                // An empty "[]" keeps the groups as they are, and `Position` relies on not being
                // given one.
                if (!predicate.empty()) {
                    ApplyPredicate(text, predicate, groups, nesting + 1);
                }
                pos = close + 1;
                continue;
            }
            // Without an axis spelling the step means children, so "ABCDEFGH" equals
            // "child::ABCDEFGH". `pos` then stays put, and it is the node test that moves it on or
            // fails.
            TAxis axis = TAxis::Child;
            for (const TAxisToken &token : kAxisTokens) {
                if (text.substr(pos, token.Text.size()) == token.Text) {
                    axis = token.Axis;
                    pos += token.Text.size();
                    break;
                }
            }
            // In this switch `continue` goes to the next step of the path, so those axes read no
            // node test; `break` leads on to the node test below.
            switch (axis) {
            case TAxis::Namespace:
                Fail(text, "Namespaces are not supported.");
            case TAxis::Self:
                continue;
            case TAxis::Separator:
                groups = {Merge(groups)};
                continue;
            case TAxis::DescendantsAll: {
                TItems all;
                for (PChunkItem item : Merge(groups)) {
                    // The item itself counts as one step, since it is kept beside the containers
                    // below it. The step after "//" then looks at the children of them all, which
                    // reaches each depth.
                    std::uint64_t walked = 1;
                    all.push_back(item);
                    AddContainerDescendants(item, all, walked);
                    Spend(walked);
                }
                // Contexts that lie inside one another reach the same containers.
                DropRepeated(all);
                groups = {std::move(all)};
                continue;
            }
            case TAxis::Parent: {
                TItems parents;
                for (PChunkItem item : Merge(groups)) {
                    std::uint64_t walked = 0;
                    TItems parent = ApplyAxis(axis, item, walked);
                    // Siblings share a parent, so the list is usually shorter after repeats are
                    // dropped; the work is charged for each item before that.
                    Spend(1 + parent.size());
                    parents.insert(parents.end(), parent.begin(), parent.end());
                }
                DropRepeated(parents);
                groups = {std::move(parents)};
                continue;
            }
            default:
                break;
            }
            // One group for each item, even an empty one, so that "[1]" after this step picks the
            // first match of each item and not of the whole list.
            TGroups produced;
            for (PChunkItem item : Merge(groups)) {
                std::uint64_t walked = 0;
                produced.push_back(ApplyAxis(axis, item, walked));
                // Ancestor, parent and self axes leave `walked` at 0, so the size of the group
                // stands in for it. The extra 1 makes an item with an empty result cost something
                // too.
                Spend(1 + std::max<std::uint64_t>(walked, produced.back().size()));
            }
            const TNodeTest test = ReadNodeTest(text, pos, IsAttributeAxis(axis));
            for (TItems &group : produced) {
                // Thinning comes before the predicates are read, so "[2]" means the second item
                // that passed the test.
                std::erase_if(group, [&](PChunkItem item) { return !test.Matches(item); });
            }
            groups = std::move(produced);
            // After a node test only "/", "[" or the end may follow. "ABCDEFGHI" reads the ID
            // "ABCD" and the type "EFGH", then fails on "I" at position 9.
            if (pos < text.size() && text[pos] != '/' && text[pos] != '[') {
                Fail(text,
                     "Invalid character " + Quoted(text.substr(pos, 1)) + " at postion " + At(pos)
                         + " after element or attribute ID.");
            }
        }
        result = Merge(groups);
    }
    // Parts of a union may select the same chunk. The sort below also undoes the nearest-first
    // order of the backward axes, which matters to predicates only and has served its purpose by
    // now.
    DropRepeated(result);
    // The virtual root lies before the first chunk.
    std::stable_sort(result.begin(), result.end(), [](PChunkItem a, PChunkItem b) {
        return a->nPosition < b->nPosition;
    });
    return result;
}

// Reads exactly four characters and moves `pos` past them; on an error `pos` stays. `typeID` only
// chooses the wording. `pos` must not lie beyond the end, or the unsigned subtraction would wrap.
TFourChars TPathEvaluator::ReadID(std::string_view text, std::size_t &pos, bool typeID)
{
    const char *what = typeID ? "Type ID" : "Group ID";
    if (text.size() - pos < 4) {
        Fail(text,
             std::string("Path is too short to find ") + what + " starting at postion " + At(pos)
                 + ".");
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!IsIDChar(text[pos + i], i == 0)) {
            Fail(text,
                 "Invalid character " + Quoted(text.substr(pos + i, 1)) + " in " + what
                     + " at postion " + At(pos + i) + ".");
        }
    }
    const TFourChars id = TFourChars::FromText(text.substr(pos, 4));
    pos += 4;
    return id;
}

// Reads the test at `pos` and leaves `pos` behind it. After "@" it is "*" or one ID. For
// containers it is "*", "*EFGH" for a type with whatever ID, "ABCD*" for an ID with whatever type,
// or "ABCDEFGH" for both; a bare "ABCD" fails because the type is missing.
TNodeTest TPathEvaluator::ReadNodeTest(std::string_view text, std::size_t &pos, bool attribute)
{
    if (pos >= text.size()) {
        Fail(text, "Node test expected but not found at postion " + At(pos) + ".");
    }
    TNodeTest test;
    test.Attribute = attribute;
    if (attribute) {
        if (text[pos] == '*') {
            ++pos;
        } else {
            test.AnyID = false;
            test.ID = ReadID(text, pos, /*typeID=*/false);
        }
        return test;
    }
    if (text[pos] == '*') {
        ++pos;
        // A star stands alone only at the end or before "/" or "["; otherwise four characters of a
        // type ID must follow.
        if (pos == text.size() || text[pos] == '/' || text[pos] == '[') {
            return test;
        }
        test.AnyType = false;
        test.TypeID = ReadID(text, pos, /*typeID=*/true);
        return test;
    }
    test.AnyID = false;
    test.ID = ReadID(text, pos, /*typeID=*/false);
    if (pos < text.size() && text[pos] == '*') {
        ++pos;
        return test;
    }
    test.AnyType = false;
    test.TypeID = ReadID(text, pos, /*typeID=*/true);
    return test;
}

// Filters the groups in place. Their number and the order inside them stay, so predicates can be
// chained: in "[@ABCD][2]" the position counts the items that the first predicate left.
void TPathEvaluator::ApplyPredicate(std::string_view text,
                                    std::string_view predicate,
                                    TGroups &groups,
                                    int nesting)
{
    if (const std::optional<std::int64_t> position = Position(predicate)) {
        const std::int64_t n = *position;
        // "[0]" and "[-1]" are errors, while a position past the end just empties the group.
        if (n < 1) {
            Fail(text, "position() should be >= 1, but is " + std::to_string(n) + ".");
        }
        for (TItems &group : groups) {
            // With "[2]", a group of three is cut down to its second item and a group of one
            // becomes empty.
            if (static_cast<std::uint64_t>(n) <= group.size()) {
                group = {group[static_cast<std::size_t>(n - 1)]};
            } else {
                group.clear();
            }
        }
        return;
    }
    const std::vector<std::string_view> &alternatives = Split(predicate, " or ");
    for (TItems &group : groups) {
        std::vector<bool> passed(group.size(), false);
        for (std::string_view alternative : alternatives) {
            for (std::size_t i = 0; i < group.size(); ++i) {
                // An item that has passed one alternative is not tested against later ones, which
                // saves their work and gives the usual short cut of "or".
                if (!passed[i]) {
                    passed[i] = Holds(text, alternative, group[i], nesting);
                }
            }
        }
        TItems kept;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (passed[i]) {
                kept.push_back(group[i]);
            }
        }
        group = std::move(kept);
    }
}

// Tests one alternative of a predicate for one item. Functions recurse into their operand, one
// nesting level deeper each time, so "not(not(A))" is bounded like brackets are.
bool TPathEvaluator::Holds(std::string_view text,
                           std::string_view alternative,
                           PChunkItem item,
                           int nesting)
{
    Spend(1);
    const TAlternative &parsed = ParseAlternative(alternative);
    switch (parsed.Kind) {
    case TAlternative::TKind::Boolean:
    case TAlternative::TKind::Not: {
        CheckNesting(text, 0, nesting + 1);
        const bool inner = Holds(text, parsed.Inner, item, nesting + 1);
        return parsed.Kind == TAlternative::TKind::Not ? !inner : inner;
    }
    case TAlternative::TKind::Compare:
        return Compare(text, parsed.Left, parsed.Right, parsed.Negated, item, nesting);
    case TAlternative::TKind::Exists:
        break;
    }
    // A plain path holds when it selects at least one chunk with `item` as its only context.
    return !Expression(alternative, {item}, nesting).empty();
}

// Returns false when `right` has none of the literal forms, and the caller then evaluates it as a
// path. A text that opens like a quoted, angled or hexadecimal literal but breaks its rules fails
// instead of being tried as a path.
bool TPathEvaluator::LiteralBytes(std::string_view text, std::string_view right, TBytes &bytes)
{
    const std::string shown(right);
    // Two characters are the minimum, so that a lone quote does not serve as both the opening and
    // the closing one.
    if (right.size() >= 2 && (right[0] == '\'' || right[0] == '<' || right[0] == '{')) {
        const std::string_view inner = right.substr(1, right.size() - 2);
        switch (right[0]) {
        case '\'':
            if (right.back() != '\'') {
                Fail(text, "String " + shown + " should end with a \"'\".");
            }
            bytes.assign(inner.begin(), inner.end());
            break;
        case '<':
            if (right.back() != '>') {
                Fail(text, "'Unicode' string " + shown + " should end with a \">\".");
            }
            // Widens each character to two bytes, low byte first: "<ab>" gives 61 00 62 00.
            for (char c : inner) {
                bytes.push_back(static_cast<std::uint8_t>(c));
                bytes.push_back(0);
            }
            break;
        default:
            if (right.back() != '}' || inner.size() % 2 != 0) {
                Fail(text,
                     shown + " does not end on \"}\" or contains an odd number of characters.");
            }
            if (!std::all_of(
                    inner.begin(), inner.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
                Fail(text, shown + " contains non-hexadecimal characters.");
            }
            // The length was checked to be even, so `inner[i + 1]` exists. "{0A1B}" gives the
            // bytes 0A and 1B.
            for (std::size_t i = 0; i < inner.size(); i += 2) {
                bytes.push_back(static_cast<std::uint8_t>(HexDigitValue(inner[i]) << 4
                                                          | HexDigitValue(inner[i + 1])));
            }
            break;
        }
        return true;
    }
    const std::size_t open = right.find('(');
    // An empty `right` contains no "(" and returns here before `back()` is read.
    if (open == std::string_view::npos || open == 0 || right.back() != ')') {
        return false;
    }
    const std::string_view name = right.substr(0, open);
    // A type name starts with a small letter or an underscore, whereas an ID starts with a
    // capital. The colons of an axis spelling are not accepted, so a step such as "child::(" is
    // not taken for a type.
    const bool named = ((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_')
                       && std::all_of(name.begin() + 1, name.end(), [](char c) {
                              return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                                     || (c >= '0' && c <= '9') || c == '_';
                          });
    if (!named) {
        return false;
    }
    const std::string_view value = right.substr(open + 1, right.size() - open - 2);
    // A value that cannot be converted is reported as an invalid path, so callers see this
    // conversion error as the same exception as other mistakes in the path.
    try {
        bytes = TextToTypedBytes(name, value);
    } catch (const EConvertError &error) {
        Fail(text,
             "String " + std::string(value) + " raised conversion error \"" + error.what() + "\".");
    }
    return true;
}

// Gives an empty result when the read fails, which cannot equal a literal of one byte or more. A
// count of 0 is answered without touching the stream.
TBytes TPathEvaluator::ChunkBytes(PChunkItem chunk, std::uint32_t count)
{
    TBytes bytes(count);
    if (count > 0 && !FIFF->ReadChunkData(chunk, bytes.data(), count, 0)) {
        bytes.clear();
    }
    return bytes;
}

// Sizes are compared first, so chunks of different length cost no read. Equal ones are read in
// blocks of 65536 bytes: for 150000 bytes that is 65536, 65536 and 18928. Two empty chunks are the
// same.
bool TPathEvaluator::SameData(PChunkItem a, PChunkItem b)
{
    const std::uint32_t size = FIFF->GetChunkSize(a);
    if (size != FIFF->GetChunkSize(b)) {
        return false;
    }
    constexpr std::uint32_t kBlock = 1 << 16;
    TBytes bufferA(std::min(kBlock, size));
    TBytes bufferB(bufferA.size());
    for (std::uint32_t offset = 0; offset < size; offset += kBlock) {
        const std::uint32_t count = std::min(kBlock, size - offset);
        // Charged before the reads, so a query over its limit stops before fetching the block.
        SpendCompared(count);
        if (!FIFF->ReadChunkData(a, bufferA.data(), count, offset)
            || !FIFF->ReadChunkData(b, bufferB.data(), count, offset)
            || !std::equal(bufferA.begin(), bufferA.begin() + count, bufferB.begin())) {
            return false;
        }
    }
    return true;
}

// Holds as soon as one chunk, or one pair of chunks, fits. "!=" is therefore not the opposite of
// "=": if an item has chunks with "ab" and "cd", both "='ab'" and "!='ab'" hold, and if the left
// side selects no data chunk, neither does.
bool TPathEvaluator::Compare(std::string_view text,
                             std::string_view left,
                             std::string_view right,
                             bool negated,
                             PChunkItem item,
                             int nesting)
{
    if (!FIFF) {
        Fail(text, "Unable to read data when stream is not supplied.");
    }
    TItems leftChunks = Expression(left, {item}, nesting);
    // Only data chunks have contents to compare here, so containers selected by the left path are
    // left out.
    std::erase_if(leftChunks, IsContainer);
    const TLiteral &parsed = Literal(text, right);
    if (parsed.IsLiteral) {
        const TBytes &literal = parsed.Bytes;
        for (PChunkItem chunk : leftChunks) {
            Spend(1);
            // The length decides first, so data are read and charged only for chunks as long as
            // the literal.
            bool same = FIFF->GetChunkSize(chunk) == literal.size();
            if (same) {
                SpendCompared(literal.size());
                same = ChunkBytes(chunk, static_cast<std::uint32_t>(literal.size())) == literal;
            }
            // For "=" this needs equal data, for "!=" different data.
            if (same != negated) {
                return true;
            }
        }
        return false;
    }
    // The right path starts from the same item as the left one, so both sides describe chunks
    // relative to the item being tested.
    TItems rightChunks = Expression(right, {item}, nesting);
    std::erase_if(rightChunks, IsContainer);
    for (PChunkItem a : leftChunks) {
        for (PChunkItem b : rightChunks) {
            // Each pair costs a step even if the sizes differ and no byte is read, which bounds
            // the product of two long lists.
            Spend(1);
            if (SameData(a, b) != negated) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// `iff` is needed only when the path compares data; without it such a comparison fails with an
// error, and other paths work. An empty path or an empty list of contexts selects nothing.
std::vector<PChunkItem>
IFFPathSelect(TIFFStream *iff, std::span<const PChunkItem> contexts, std::string_view path)
{
    TItems items(contexts.begin(), contexts.end());
    // Must come before `RootsOf`, which follows the parent links of each item.
    std::erase(items, nullptr);
    TPathEvaluator evaluator(iff, path, RootsOf(items));
    return evaluator.Evaluate(items);
}

// `chunkItem` itself is not part of the result. A `maxDepth` of 1 covers its direct children, a
// negative one the whole tree below it, and 0 or a null item gives an empty list.
std::vector<PChunkItem>
FindChunksIn(PChunkItem chunkItem, std::span<const TFourChars> ids, std::int32_t maxDepth)
{
    TItems found;
    if (chunkItem && maxDepth != 0) {
        FindChunksInto(chunkItem, ids, maxDepth, found);
    }
    return found;
}

} // namespace kelvara
