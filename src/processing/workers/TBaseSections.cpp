/*
 * Keeps the base entries that divide incoming data into sections and hands out the sections the
 * data already covers. The variants are explicit lists of starts or begin/end pairs, one section
 * growing over the data, and a linear axis on which each index is a section. A round appends base,
 * calls Prepare with the data's index range, reads sections by number and ends with
 * ClearProcessedSections, which removes what Prepare counted. An explicit list lives either as raw
 * bytes in FQueue or as a data object in FMergedBase, and most methods branch on FQueued to pick
 * the right one.
 */
#include "processing/workers/TBaseSections.h"

#include "data/arrays/TArrayNew.h"
#include "data/objects/JXCatData.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/com/IRecordInfo.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace kelvara {
namespace {

[[noreturn]] void RaiseInvalidBase()
{
    throw Exception("StripBaseSections invalid data");
}

constexpr std::int64_t Begin(const TIndex32 &e) noexcept
{
    return e.nIndex;
}
constexpr std::int64_t Begin(const TIndex64 &e) noexcept
{
    return e.nIndex;
}
constexpr std::int64_t Begin(const TSection32 &e) noexcept
{
    return e.nBegin;
}
constexpr std::int64_t Begin(const TSection64 &e) noexcept
{
    return e.nBegin;
}

// Index entries hold only a start, so a section also needs the following entry; section entries
// carry both ends themselves. The templates below branch on this at compile time.
template <class E>
constexpr bool IsIndexEntry = std::is_same_v<E, TIndex32> || std::is_same_v<E, TIndex64>;

// f(entries) with the entries typed by the base's kind; the other kinds raise.
template <class F>
decltype(auto) WithEntries(TBaseStructType type, const void *data, F &&f)
{
    // f is instantiated for all four entry types and must return the same type for each, or the
    // deduced return type does not compile. The pointer is handed on unchecked, so a nil one is
    // fine as long as f only looks at its type.
    switch (type) {
    case bstIndex32:
        return f(static_cast<const TIndex32 *>(data));
    case bstIndex64:
        return f(static_cast<const TIndex64 *>(data));
    case bstSection32:
        return f(static_cast<const TSection32 *>(data));
    case bstSection64:
        return f(static_cast<const TSection64 *>(data));
    default:
        RaiseInvalidBase();
    }
}

template <class E>
TSection64 SectionOf(const E *e, std::int64_t i) noexcept
{
    // Ends are inclusive: starts 10 and 20 give the section 10 … 19. This reads entry i + 1, so
    // for an index list i must stay below the number of entries less one.
    if constexpr (IsIndexEntry<E>) {
        return {Begin(e[i]), IndexBefore(Begin(e[i + 1]))};
    } else {
        return {e[i].nBegin, e[i].nEnd};
    }
}

// The same reading behind an untyped pointer, so that every entry kind fits the one function
// pointer type of FSectionReader.
template <class E>
TSection64 ReadSection(const void *entries, std::int64_t i) noexcept
{
    return SectionOf(static_cast<const E *>(entries), i);
}

// The sections of n entries complete up to dataEnd.
template <class E>
std::int64_t CompleteSectionCount(const E *e, std::int64_t n, std::int64_t dataEnd) noexcept
{
    // Searched from the back, so the first hit is the largest count. Starts 0, 10, 20 with dataEnd
    // 15: 19 lies beyond the data, 9 does not, so one section is complete; with dataEnd 19 there
    // are two. The last start has nothing to close it, so n starts make at most n − 1 sections.
    if constexpr (IsIndexEntry<E>) {
        for (std::int64_t k = n - 1; k >= 1; --k) {
            if (IndexBefore(Begin(e[k])) <= dataEnd) {
                return k;
            }
        }
    } else {
        // The last entry that ends within the data and is not reversed decides; all entries before
        // it are counted without a test of their own. Sections 0 … 4, 5 … 9 and 10 … 14 with
        // dataEnd 9 give 2.
        for (std::int64_t c = n - 1; c >= 0; --c) {
            if (e[c].nEnd <= dataEnd && e[c].nEnd >= e[c].nBegin) {
                return c + 1;
            }
        }
    }
    return 0;
}

bool EndsFlags(std::uint32_t flags) noexcept
{
    // True for a block complete in itself and for the last one of a stream: no further entries are
    // to be expected after either.
    const TDataBlockType bt = FlagsToDataBlockType(flags);
    return bt == dbtBlock || bt == dbtStreamEnd;
}

bool EndsBlock(IJXData *data)
{
    return EndsFlags(data->GetFlags());
}

std::int32_t ToSectionCount(std::int64_t count) noexcept
{
    // Counts are worked out in 64 bits but kept in 32. A larger number is cut to INT32_MAX, and
    // the sections beyond it wait for a later round.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, INT32_MAX));
}

// Raw access to an array's entries for one scope, or the access already open.
class TEntryAccess
{
public:
    // With an open pointer no second accessor is taken. Otherwise the accessor is held as a member
    // for as long as the pointer is in use; without data or an array, Data() is nil and must not
    // be read.
    TEntryAccess(IJXData *data, const void *open)
        : FData(open)
    {
        if (!FData && data) {
            if (TComPtr<IArrayNew> array = data->GetArray()) {
                FAccess = array->GetAccessor();
                FData = FAccess->GetDataPointer();
            }
        }
    }
    const void *Data() const noexcept { return FData; }

private:
    TComPtr<IArrayNewAccessor> FAccess;
    const void *FData;
};

} // namespace

// TBaseSectionsExplicit

TBaseSectionsExplicit::~TBaseSectionsExplicit() = default;

bool TBaseSectionsExplicit::CompatibleBase(IJXData *base)
{
    // Data that is itself a section of some base is refused here; TBaseSectionsLinear takes such
    // data when the base below it is linear.
    return base && !IsSectionOfBaseData(base);
}

bool TBaseSectionsExplicit::TryCreate(IJXData *base, std::unique_ptr<TBaseSections> &sections)
{
    return TryCreateKind<TBaseSectionsExplicit>(base, sections);
}

std::int64_t TBaseSectionsExplicit::EntryCount()
{
    // FQueued says which storage is in use, FQueueHeld whether the queue stands for a list at all.
    // A held queue of no bytes is an empty list, while a queue not held is no base. Twelve bytes
    // of 4-byte entries count as 3.
    if (FQueued) {
        return FQueueHeld ? static_cast<std::int64_t>(FQueue.size()) / FQueueEntrySize : 0;
    }
    if (!FMergedBase) {
        return 0;
    }
    TComPtr<IArrayNew> array = FMergedBase->GetArray();
    return array ? std::max<std::int64_t>(array->GetHigh() - array->GetLow() + 1, 0) : 0;
}

TComPtr<IJXData> TBaseSectionsExplicit::SubBase()
{
    // While a list is queued FMergedBase is nil; QueueBase accepts only blocks without a base of
    // their own.
    return GetRootBase(FMergedBase.Get(), false);
}

bool TBaseSectionsExplicit::BaseEnds()
{
    if (FQueued) {
        return FQueueHeld && EndsFlags(FQueueFlags);
    }
    return FMergedBase && EndsBlock(FMergedBase.Get());
}

TSection64 TBaseSectionsExplicit::GetSection(std::int32_t index)
{
    // index counts from 0 at the first kept entry, not from FSectionsLow, and is not checked
    // against FSectionCount. Between Access and UnAccess the open pointer is used directly;
    // without it, a merged base opens an accessor for every single call, so loops should run
    // inside Access.
    if (FBaseData && FSectionReader) {
        // The reader of the base's kind, chosen once per base block.
        return FSectionReader(FBaseData, index);
    }
    if (FQueued && FSectionReader) {
        return FSectionReader(FQueue.data(), index);
    }
    TEntryAccess entries(FMergedBase.Get(), FBaseData);
    return WithEntries(
        FBaseType, entries.Data(), [index](const auto *e) { return SectionOf(e, index); });
}

TSection64 TBaseSectionsExplicit::PendingSection()
{
    // The section after the prepared ones, which the data has not completed. It relies on
    // FSectionCount from the last Prepare, so it must be asked for before ClearProcessedSections
    // removes the counted entries.
    const std::int64_t c = FSectionCount;
    const std::int64_t n = EntryCount();
    TIndexRange own;
    // The range the base itself covers as a section of other data. Queued lists have none, as
    // FMergedBase is nil then.
    const bool hasOwn = FMergedBase && TryGetSectionOfData(FMergedBase.Get(), own);
    if (n > c) {
        TEntryAccess entries(FMergedBase.Get(), FQueued ? FQueue.data() : FBaseData);
        const bool ends = FQueued ? EndsFlags(FQueueFlags) : EndsBlock(FMergedBase.Get());
        return WithEntries(FBaseType, entries.Data(), [&](const auto *e) -> TSection64 {
            using E = std::remove_cvref_t<decltype(*e)>;
            if constexpr (IsIndexEntry<E>) {
                const std::int64_t begin = Begin(e[c]);
                // With starts 0, 10, 20 and one prepared section, the pending one is 10 … 19,
                // although the data does not reach its end yet.
                if (c + 1 < n) {
                    return {begin, IndexBefore(Begin(e[c + 1]))};
                }
                // The last start has no successor. If the list has ended or its own range is
                // unknown, the result is an empty section at that start, such as 20 … 19;
                // otherwise the section runs to the end of the base's range.
                if (ends || !hasOwn) {
                    return {begin, IndexBefore(begin)};
                }
                return {begin, own.Last};
            } else {
                return SectionOf(e, c);
            }
        });
    }
    // No entry is left beyond the prepared ones: the result is an empty section right behind the
    // base's range. At INT64_MAX the begin stays put, because adding 1 would overflow.
    if (hasOwn) {
        return {own.Last == INT64_MAX ? own.Last : own.Last + 1, own.Last};
    }
    // Without a range of its own, a list of begin/end pairs continues right behind its last
    // prepared section. An index list gets this far only when it is empty, since its sections are
    // always fewer than its starts.
    if (n > 0 && (FBaseType == bstSection32 || FBaseType == bstSection64) && c > 0) {
        const std::int64_t x = GetSection(static_cast<std::int32_t>(c - 1)).nEnd;
        return {x == INT64_MAX ? x : x + 1, x};
    }
    return EmptySection64;
}

bool TBaseSectionsExplicit::OpenPendingStart(std::int64_t &begin)
{
    // What PendingSection leaves empty for queued starts: the last entry, of a list that goes
    // on, after the prepared sections.
    if (!FQueued || !FQueueHeld || EndsFlags(FQueueFlags)
        || (FBaseType != bstIndex32 && FBaseType != bstIndex64)) {
        return false;
    }
    const std::int64_t c = FSectionCount;
    // Exactly one start may be left over. With starts 0, 10, 20 and two prepared sections begin
    // becomes 20; with more starts left, PendingSection already knows an end.
    if (EntryCount() != c + 1) {
        return false;
    }
    return WithEntries(FBaseType, FQueue.data(), [&](const auto *e) {
        using E = std::remove_cvref_t<decltype(*e)>;
        if constexpr (IsIndexEntry<E>) {
            begin = Begin(e[c]);
            return true;
        } else {
            return false;
        }
    });
}

bool TBaseSectionsExplicit::NextStart(std::int64_t begin, std::int64_t &next)
{
    // Looks at the first two queued starts, so it fits the time after ClearProcessedSections, when
    // the start that was open has moved to the front. For begin 20 and a queue of 20, 30, next
    // becomes 30.
    if (!FQueued || !FQueueHeld || (FBaseType != bstIndex32 && FBaseType != bstIndex64)
        || EntryCount() < 2) {
        return false;
    }
    return WithEntries(FBaseType, FQueue.data(), [&](const auto *e) {
        using E = std::remove_cvref_t<decltype(*e)>;
        if constexpr (IsIndexEntry<E>) {
            // next is written before the comparison, so its value counts only when the result is
            // true.
            next = Begin(e[1]);
            return Begin(e[0]) == begin;
        } else {
            return false;
        }
    });
}

void TBaseSectionsExplicit::SetBaseType(TBaseStructType type)
{
    FBaseType = type;
    // Cleared first, so that a kind without entries leaves no reader of an earlier base behind;
    // GetSection then goes through WithEntries, which raises.
    FSectionReader = nullptr;
    if (type == bstIndex32 || type == bstIndex64 || type == bstSection32 || type == bstSection64) {
        // The nil pointer only selects the entry type and is never read through.
        FSectionReader = WithEntries(type, nullptr, [](const auto *e) {
            return &ReadSection<std::remove_cvref_t<decltype(*e)>>;
        });
    }
}

bool TBaseSectionsExplicit::AppendBase(IJXData *base)
{
    // Plain index lists are gathered as bytes, which spares building a new joined object for every
    // block. A block the queue refuses first turns the queue into FMergedBase, and CatData joins
    // from then on until the merged base is used up.
    if (!FMergedBase && QueueBase(base)) {
        return true;
    }
    UnQueue();
    FMergedBase = CatData(FMergedBase.Get(), base);
    SetBaseType(GetBaseStructType(FMergedBase.Get()));
    return static_cast<bool>(FMergedBase);
}

bool TBaseSectionsExplicit::QueueBase(IJXData *base)
{
    // What CatData and CreateDataLike join into plain data: index lists on no base.
    if (!base || base->GetBase() || Supports<IJXDataNumeric>(base) || Supports<IJXDataLinear>(base)
        || Supports<IJXDataScaled>(base)) {
        return false;
    }
    TComPtr<IArrayNew> array = base->GetArray();
    if (!array || array->GetRecordInfo()) {
        return false;
    }
    const TJXVarType type = array->GetElementType();
    if (type != vtIndex32 && type != vtIndex64) {
        return false;
    }
    // A queue whose entries were used up is still FQueued but no longer held, and starts over with
    // this block.
    const bool held = FQueued && FQueueHeld;
    const std::int32_t size = type == vtIndex32 ? 4 : 8;
    const std::int64_t count = std::max<std::int32_t>(array->GetLength(), 0);
    // Refusal is no error here: nothing has been changed yet, and AppendBase goes on with the
    // general join. The limit keeps the entry count within the 32-bit lengths of arrays.
    if (held && (type != FQueueType || EntryCount() + count > INT32_MAX)) {
        return false;
    }
    const auto append = [&] {
        if (count > 0) {
            TComPtr<IArrayNewAccessor> access = array->GetAccessor();
            const auto *from = static_cast<const std::byte *>(access->GetDataPointer());
            FQueue.insert(FQueue.end(), from, from + count * size);
        }
    };
    if (!held) {
        // The block itself is the joined base.
        FQueue.clear();
        append();
        FQueued = true;
        FQueueHeld = true;
        FQueueEntrySize = size;
        FQueueType = type;
        FQueueLow = array->GetLow();
        FQueueFlags = base->GetFlags();
        FQueueTimeStamp = base->GetTimeStamp();
        // As long as nothing is appended or dropped, the queue equals this block, and QueuedPart
        // can return the block itself instead of building a copy. Every later change to the
        // entries must therefore reset it.
        FQueueSource = base;
        SetBaseType(GetBaseStructType(base));
        return true;
    }
    // A join keeps the first part's flags, time stamp and first index; an empty first part
    // gives way to the second's index range.
    if (FQueue.empty()) {
        FQueueLow = array->GetLow();
    }
    append();
    // Only the end marks are taken over from the appended block, so the joined list ends when its
    // latest part does.
    FQueueFlags |= base->GetFlags() & DataFlagEnds;
    FQueueSource = nullptr;
    return true;
}

void TBaseSectionsExplicit::DropQueued(std::int64_t count)
{
    // A part from a later entry on, as SubDataBySection cuts it.
    FQueue.erase(FQueue.begin(), FQueue.begin() + count * FQueueEntrySize);
    FQueueLow += count;
    FQueueFlags |= DataFlagContinues;
    FQueueSource = nullptr;
}

TComPtr<IJXData> TBaseSectionsExplicit::QueuedPart(std::int64_t count)
{
    // The first count entries, as SubData cuts them from the joined base.
    std::uint32_t flags = FQueueFlags;
    // The whole list keeps its end marks; a shorter part loses them, since more entries follow it.
    if (count == EntryCount()) {
        if (FQueueSource) {
            return FQueueSource;
        }
    } else {
        flags &= ~DataFlagEnds;
    }
    TComPtr<TJXCustomData> part = NewData<TJXCustomData>();
    // The stored index array CreateOfRaw would make, over storage filled right away.
    const auto entries = [&](auto *from) -> TComPtr<IArrayNew> {
        using E = std::remove_cvref_t<decltype(*from)>;
        return TArrayNew<E>::Create(NewDynArray(TStorage<E>(from, from + count)), FQueueLow);
    };
    part->SetArray(FQueueType == vtIndex32
                       ? entries(reinterpret_cast<const TIndex32 *>(FQueue.data()))
                       : entries(reinterpret_cast<const TIndex64 *>(FQueue.data())));
    part->SetFlags(flags);
    part->SetTimeStamp(FQueueTimeStamp);
    return part;
}

void TBaseSectionsExplicit::UnQueue()
{
    if (!FQueued) {
        return;
    }
    // Must come before the flags are reset: QueuedPart and EntryCount read the queue only while
    // FQueued and FQueueHeld are set. A queue not held becomes a nil base.
    FMergedBase = FQueueHeld ? QueuedPart(EntryCount()) : TComPtr<IJXData>();
    FQueued = false;
    FQueueHeld = false;
    FQueue.clear();
    FQueueSource = nullptr;
}

bool TBaseSectionsExplicit::Prepare(std::int64_t dataBegin, std::int64_t dataEnd)
{
    // Drops leading entries that begin before the data, counts the sections complete by dataEnd
    // and sets up FSectionsBase for the result. Starts 0, 10, 20, 30 with data 5 … 25: 0 is
    // dropped, 10 … 19 is the one prepared section, FLastPreparedEnd is 19 and FSectionsBase holds
    // the starts 10 and 20. The result is false only when no base is left.
    if (FQueued) {
        if (!FQueueHeld) {
            return false;
        }
        std::int64_t n = EntryCount();
        std::int64_t p = 0;
        WithEntries(FBaseType, FQueue.data(), [&](const auto *e) {
            // Stops at the first entry not before the data, so later entries are not examined; the
            // lists are taken to be ascending.
            while (p < n && Begin(e[p]) < dataBegin) {
                ++p;
            }
        });
        // Every entry lies before the data, so the base is used up. An empty list is different: it
        // stays, with no sections, and the result is true.
        if (n > 0 && p == n) {
            FQueueHeld = false;
            FQueue.clear();
            FQueueSource = nullptr;
            return false;
        }
        if (p > 0) {
            DropQueued(p);
        }
        n = EntryCount();
        std::int64_t count = 0;
        FLastPreparedEnd = UnsetIndex;
        if (n > 0) {
            WithEntries(FBaseType, FQueue.data(), [&](const auto *e) {
                count = CompleteSectionCount(e, n, dataEnd);
                const std::int64_t prepared = ToSectionCount(count);
                if (prepared > 0) {
                    FLastPreparedEnd = SectionOf(e, prepared - 1).nEnd;
                }
            });
        }
        FSectionCount = ToSectionCount(count);
        FSectionsLow = FQueueLow;
        // Made once per round and kept until ClearProcessedSections resets it. The extra entry is
        // the start that closes the last section; it exists because n starts give at most n − 1
        // sections.
        if (!FSectionsBase) {
            FSectionsBase = QueuedPart(FSectionCount + (FSectionCount > 0 ? 1 : 0));
        }
        return true;
    }
    if (!FMergedBase) {
        return false;
    }
    // Entries that begin before the data are of no use any more.
    std::int64_t n = EntryCount();
    // The entries stay open for the count below unless the base is cut.
    std::optional<TEntryAccess> entries;
    if (n > 0) {
        const std::int64_t low = FMergedBase->GetArray()->GetLow();
        std::int64_t p = 0;
        std::int64_t start = 0;
        entries.emplace(FMergedBase.Get(), FBaseData);
        WithEntries(FBaseType, entries->Data(), [&](const auto *e) {
            while (p < n && Begin(e[p]) < dataBegin) {
                ++p;
            }
            // The begin of the first entry kept, which SubDataBySection needs as the start of the
            // remaining range.
            if (p < n) {
                start = Begin(e[p]);
            }
        });
        if (p == n) {
            // The accessor belongs to the array about to be given up, so it is closed before
            // FMergedBase changes.
            entries.reset();
            FMergedBase = nullptr;
        } else if (p > 0) {
            entries.reset();
            FMergedBase = SubDataBySection(FMergedBase.Get(), low + p, n - p, start, KeepIndex);
        }
    }
    if (!FMergedBase) {
        return false;
    }
    TComPtr<IArrayNew> array = FMergedBase->GetArray();
    n = EntryCount();
    std::int64_t count = 0;
    FLastPreparedEnd = UnsetIndex;
    if (n > 0) {
        // Opened anew only if the cut above closed it, since the entries now lie in another array.
        if (!entries) {
            entries.emplace(FMergedBase.Get(), FBaseData);
        }
        WithEntries(FBaseType, entries->Data(), [&](const auto *e) {
            count = CompleteSectionCount(e, n, dataEnd);
            const std::int64_t prepared = ToSectionCount(count);
            if (prepared > 0) {
                FLastPreparedEnd = SectionOf(e, prepared - 1).nEnd;
            }
        });
    }
    entries.reset();
    FSectionCount = ToSectionCount(count);
    FSectionsLow = array ? array->GetLow() : 0;
    if (!FSectionsBase) {
        // As in the queue, an index list needs one start more than it has sections; begin/end
        // pairs are complete without it.
        const bool closingStart =
            (FBaseType == bstIndex32 || FBaseType == bstIndex64) && FSectionCount > 0;
        FSectionsBase = SubData(
            FMergedBase.Get(), FSectionsLow, FSectionCount + (closingStart ? 1 : 0), sbmCut);
    }
    return true;
}

void TBaseSectionsExplicit::Access()
{
    // Opens the entries for a run of GetSection calls. For a queued list FBaseData points into
    // FQueue, whose storage moves or shifts when entries are added or dropped, so UnAccess has to
    // come before the next AppendBase, Prepare or ClearProcessedSections.
    FBaseAccess = nullptr;
    FBaseData = nullptr;
    if (FQueued) {
        FBaseData = FQueueHeld ? FQueue.data() : nullptr;
    } else if (FMergedBase) {
        if (TComPtr<IArrayNew> array = FMergedBase->GetArray()) {
            FBaseAccess = array->GetAccessor();
            FBaseData = FBaseAccess->GetDataPointer();
        }
    }
}

void TBaseSectionsExplicit::UnAccess()
{
    // The pointer goes first, as it is only good while the accessor is held.
    FBaseData = nullptr;
    FBaseAccess = nullptr;
}

void TBaseSectionsExplicit::ClearProcessedSections()
{
    // Removes the sections counted by the last Prepare. FSectionCount itself is not reset, so each
    // call needs a Prepare of its own before it; a second call in a row would remove entries not
    // yet processed.
    if (FQueued) {
        if (FSectionCount > 0 && FQueueHeld) {
            if (EntryCount() == FSectionCount) {
                FQueueHeld = false;
                FQueue.clear();
                FQueueSource = nullptr;
            } else {
                // The closing start stays, as it opens the next section: starts 10, 20, 30 with
                // one processed section leave 20, 30.
                DropQueued(FSectionCount);
            }
        }
        FSectionsBase = nullptr;
        return;
    }
    if (FSectionCount > 0 && FMergedBase) {
        const std::int64_t n = EntryCount();
        // Reached by begin/end pairs that were all processed; an index list keeps at least its
        // last start.
        if (n == FSectionCount) {
            FMergedBase = nullptr;
        } else {
            // The end of the last prepared section, read by Prepare.
            const std::int64_t lastEnd = FLastPreparedEnd;
            const std::int64_t low = FMergedBase->GetArray()->GetLow();
            // The remaining range begins right behind the last processed section, except at
            // INT64_MAX, where adding 1 would overflow.
            FMergedBase = SubDataBySection(FMergedBase.Get(),
                                           low + FSectionCount,
                                           n - FSectionCount,
                                           lastEnd == INT64_MAX ? lastEnd : lastEnd + 1,
                                           KeepIndex);
        }
    }
    FSectionsBase = nullptr;
}

// TBaseSectionsSingle

TBaseSectionsSingle::TBaseSectionsSingle()
{
    TBaseSectionsSingle::DataCleared();
}

void TBaseSectionsSingle::DataCleared()
{
    // Unset begins make the next AppendBaseFromData open a new section at its own first index.
    FAllDataBaseBeginIndex = UnsetIndex;
    FAllDataImplicitBaseBeginIndex = UnsetIndex;
}

bool TBaseSectionsSingle::AppendBaseFromData(IJXData *data)
{
    // Both bases are rebuilt on every call; only the two begin indices carry over from block to
    // block. Stream blocks 0 … 99 and 100 … 199 give the section 0 … 99 first and 0 … 199 after
    // the second.
    FMergedBase = nullptr;
    FSectionsBase = nullptr;
    if (!data) {
        return false;
    }
    TIndexRange range;
    GetIndexRangeIn(data, range, nullptr, false);
    const std::int64_t last = range.Last;
    TComPtr<IJXDataLinear> lin = GetLinearBase(data);
    const TDataBlockType bt = GetDataBlockType(data);
    // The section starts over for the first block, for a complete block, at a stream start, and
    // when the remembered begin lies behind this block's last index, which would give a reversed
    // section.
    if (FAllDataBaseBeginIndex == UnsetIndex || FAllDataBaseBeginIndex > last || bt == dbtBlock
        || bt == dbtStreamStart) {
        FAllDataBaseBeginIndex = range.First;
        FAllDataImplicitBaseBeginIndex = TranslateIndexToBaseEx(data, range.First, true, lin.Get());
    }
    // The one section, over an empty data object so that it is not a section of a base.
    TComPtr<TJXCustomData> merged = NewData<TJXCustomData>();
    merged->SetFlags(0);
    merged->SetArray(CreateSectionArray(FAllDataBaseBeginIndex, last, 0));
    TComPtr<TJXCustomData> mergedBase = CreateDataLike(merged.Get());
    mergedBase->SetArray(nullptr);
    merged->SetBase(mergedBase);
    FMergedBase = merged;
    // A later block may still lengthen the section, unless this one is a dbtBlock; an empty
    // section does not count as incomplete.
    FLastSectionIncomplete = FAllDataBaseBeginIndex <= last && bt != dbtBlock;

    // The same section on the data's linear axis, the base of the result.
    const std::int64_t implicitLast =
        std::max(IndexBefore(FAllDataImplicitBaseBeginIndex),
                 TranslateIndexToBaseEx(data, last, false, lin.Get()));
    TComPtr<TJXCustomData> sections = NewData<TJXCustomData>();
    sections->SetFlags(0);
    sections->SetArray(CreateSectionArray(FAllDataImplicitBaseBeginIndex, implicitLast, 0));
    TComPtr<TJXCustomData> sectionsBase = CreateDataLike(sections.Get());
    sectionsBase->SetArray(nullptr);
    // A default axis is expressed by having no base at all.
    sectionsBase->SetBase(IsDefaultLinearBase(lin.Get()) ? TComPtr<IJXData>()
                                                         : TComPtr<IJXData>(lin));
    sections->SetBase(sectionsBase);
    FSectionsBase = sections;
    SetBaseType(GetBaseStructType(FMergedBase.Get()));
    return true;
}

// TBaseSectionsLinear

TBaseSectionsLinear::TBaseSectionsLinear()
{
    // No position is valid until Prepare sets one.
    FSectionsLow = UnsetIndex;
}

bool TBaseSectionsLinear::CompatibleBase(IJXData *base)
{
    if (!base) {
        return false;
    }
    // Either the axis itself or a section cut from one is accepted; SubBase later tells the two
    // apart in the same order.
    if (Supports<IJXDataLinear>(base)) {
        return true;
    }
    return IsSectionOfBaseData(base) && Supports<IJXDataLinear>(base->GetBase().Get());
}

bool TBaseSectionsLinear::TryCreate(IJXData *base, std::unique_ptr<TBaseSections> &sections)
{
    return TryCreateKind<TBaseSectionsLinear>(base, sections);
}

TComPtr<IJXData> TBaseSectionsLinear::SubBase()
{
    if (!FMergedBase) {
        return nullptr;
    }
    // Returns the axis itself: the merged base if it is linear, else the linear base under the
    // section. Prepare uses it as the base of the result.
    if (Supports<IJXDataLinear>(FMergedBase.Get())) {
        return FMergedBase;
    }
    if (IsSectionOfBaseData(FMergedBase.Get())) {
        TComPtr<IJXData> base = FMergedBase->GetBase();
        if (Supports<IJXDataLinear>(base.Get())) {
            return base;
        }
    }
    return nullptr;
}

TSection64 TBaseSectionsLinear::GetSection(std::int32_t index)
{
    // Every index of the axis is a section of length one: with FSectionsLow 100, index 3 gives 103
    // … 103.
    const std::int64_t at = FSectionsLow + index;
    return {at, at};
}

bool TBaseSectionsLinear::AppendBase(IJXData *base)
{
    if (!CompatibleBase(base)) {
        return false;
    }
    // On an incompatible base the method returns before this, leaving the merged base as it was.
    FMergedBase = JoinAdjacentSections(FMergedBase.Get(), base);
    return static_cast<bool>(FMergedBase);
}

bool TBaseSectionsLinear::Prepare(std::int64_t dataBegin, std::int64_t dataEnd)
{
    // Sections exist only where the axis has samples.
    const std::int64_t baseLast = GetLastBaseIndex(FMergedBase.Get(), nullptr);
    const std::int64_t from = MaxIndex(dataBegin, GetFirstBaseIndex(FMergedBase.Get(), nullptr));
    if (from <= baseLast) {
        FMergedBase =
            SubDataBySectionFromTo(FMergedBase.Get(), from, MinIndex(baseLast, BaseEndIndex));
    }
    FSectionsLow = from;
    const std::int64_t h = MinIndex(baseLast, dataEnd);
    // Subtracted as unsigned numbers, because the distance between two 64-bit indices can exceed
    // INT64_MAX. The cap comes before the cast back, so a huge range cannot turn negative.
    FSectionCount =
        h < FSectionsLow
            ? 0
            : ToSectionCount(static_cast<std::int64_t>(std::min<std::uint64_t>(
                static_cast<std::uint64_t>(h) - static_cast<std::uint64_t>(FSectionsLow) + 1,
                INT32_MAX)));
    FSectionsBase = SubBase();
    return true;
}

void TBaseSectionsLinear::ClearProcessedSections()
{
    const std::int64_t from = FSectionsLow + FSectionCount;
    const std::int64_t baseLast = GetLastBaseIndex(FMergedBase.Get(), nullptr);
    // Cuts only if something was processed and the axis goes on behind it. At the end of the axis
    // the merged base stays as it is, and the next Prepare sorts out the used part by its
    // dataBegin.
    if (FSectionCount > 0 && from <= baseLast) {
        FMergedBase = SubDataBySectionFromTo(FMergedBase.Get(), from, baseLast);
    }
}

} // namespace kelvara
