#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kelvara {

// Index constants of the per-section workers. Sections are closed ranges, empty when
// nEnd < nBegin.
inline constexpr std::int64_t UnsetIndex = std::numeric_limits<std::int64_t>::min();

// x - 1, with UnsetIndex kept as it is (so never below the 64-bit range).
constexpr std::int64_t IndexBefore(std::int64_t x) noexcept
{
    return x == UnsetIndex ? x : x - 1;
}

// Stands for the end of a base when a base is cut "from here to its end".
inline constexpr std::int64_t BaseEndIndex = 4611686018427387902LL;
inline constexpr TSection64 EmptySection64{std::numeric_limits<std::int64_t>::min() + 2,
                                           std::numeric_limits<std::int64_t>::min() + 1};
inline constexpr TSection32 EmptySection32{-2147483646, -2147483647};

// Section records are packed: their fields are compared by value, never bound to references
// (as std::min and std::max would).
constexpr std::int64_t MinIndex(std::int64_t a, std::int64_t b) noexcept
{
    return b < a ? b : a;
}
constexpr std::int64_t MaxIndex(std::int64_t a, std::int64_t b) noexcept
{
    return a < b ? b : a;
}

constexpr bool IsEmptySection(const TSection64 &section) noexcept
{
    return section.nEnd < section.nBegin;
}

// Where the sections of a per-section worker come from: its base input (a list of section
// starts, a list of sections, or a linear axis whose every sample is one section) or, with
// one input, all data of a block or stream. A source numbers its sections in the index space
// of its sub-base, counts how many of them the data received so far completes (Prepare),
// keeps the unprocessed rest across calls and names the section still under way. Owned by
// one worker; one thread at a time.
class TBaseSections
{
public:
    virtual ~TBaseSections() = default;

    // The index space of the sections; nil where the data's own indices count.
    virtual TComPtr<IJXData> SubBase() = 0;
    virtual bool BaseEnds() { return false; }
    // The sections the last Prepare found complete.
    virtual std::int32_t SectionCount() { return FSectionCount; }
    virtual std::int64_t SectionsLow() { return FSectionsLow; }
    // Section index (0 for the first prepared one); only between Access and UnAccess.
    virtual TSection64 GetSection(std::int32_t index) = 0;
    // The part of the base that lists the prepared sections; the base of the result.
    virtual TComPtr<IJXData> SectionsBase() = 0;
    // The last section is still growing.
    virtual bool LastSectionIncomplete() { return FLastSectionIncomplete; }
    // The section after the prepared ones, which the worker pre-aggregates.
    virtual TSection64 PendingSection() { return EmptySection64; }
    // The start of the section after the prepared ones when only its start has come so far:
    // the last queued entry of a list of section starts that goes on. False otherwise.
    virtual bool OpenPendingStart(std::int64_t & /*begin*/) { return false; }
    // The start of the section after the one from begin, when the first queued entry is
    // begin and the next one has come. False otherwise.
    virtual bool NextStart(std::int64_t /*begin*/, std::int64_t & /*next*/) { return false; }
    // Takes the section from the data itself.
    virtual bool AppendBaseFromData(IJXData * /*data*/) { return false; }
    // Adds a block of the base.
    virtual bool AppendBase(IJXData * /*base*/) { return false; }
    // The worker dropped all queued data.
    virtual void DataCleared() {}
    // Finds the sections complete within [dataBegin, dataEnd], the sub-base indices the
    // queued data can evaluate. False when there is nothing to evaluate.
    virtual bool Prepare(std::int64_t dataBegin, std::int64_t dataEnd) = 0;
    // Bracket every use of GetSection.
    virtual void Access() {}
    virtual void UnAccess() {}
    // Drops the prepared sections after they were evaluated.
    virtual void ClearProcessedSections() {}

protected:
    std::int32_t FSectionCount = 0;
    std::int64_t FSectionsLow = 0;
    bool FLastSectionIncomplete = false;

    // A new Kind over base when Kind::CompatibleBase accepts it and it can be appended.
    template <class Kind>
    static bool TryCreateKind(IJXData *base, std::unique_ptr<TBaseSections> &sections)
    {
        sections.reset();
        if (!Kind::CompatibleBase(base)) {
            return false;
        }
        auto created = std::make_unique<Kind>();
        if (!created->AppendBase(base)) {
            return false;
        }
        sections = std::move(created);
        return true;
    }
};

// Sections listed by a base of section starts (Index32, Index64: n entries give n - 1
// sections) or of sections (Section32, Section64). Other kinds raise Exception
// "StripBaseSections invalid data". Base blocks are joined until their sections are
// evaluated.
class TBaseSectionsExplicit : public TBaseSections
{
public:
    ~TBaseSectionsExplicit() override;

    // Data that is not a plain section of its base.
    static bool CompatibleBase(IJXData *base);
    static bool TryCreate(IJXData *base, std::unique_ptr<TBaseSections> &sections);

    TComPtr<IJXData> SubBase() override;
    bool BaseEnds() override;
    TSection64 GetSection(std::int32_t index) override;
    TComPtr<IJXData> SectionsBase() override { return FSectionsBase; }
    TSection64 PendingSection() override;
    bool OpenPendingStart(std::int64_t &begin) override;
    bool NextStart(std::int64_t begin, std::int64_t &next) override;
    bool AppendBase(IJXData *base) override;
    bool Prepare(std::int64_t dataBegin, std::int64_t dataEnd) override;
    void Access() override;
    void UnAccess() override;
    void ClearProcessedSections() override;

protected:
    // The raw entries of the joined base between Access and UnAccess, nil otherwise.
    const void *FBaseData = nullptr;
    TComPtr<IArrayNewAccessor> FBaseAccess;
    TBaseStructType FBaseType = bstUnknown;
    // Reads section i of FBaseData; nil for kinds that list no sections.
    TSection64 (*FSectionReader)(const void *entries, std::int64_t i) noexcept = nullptr;
    TComPtr<IJXData> FMergedBase;
    TComPtr<IJXData> FSectionsBase;
    // The end of the last section Prepare found complete.
    std::int64_t FLastPreparedEnd = UnsetIndex;

    // While the base blocks are plain index lists of one type on no base of their own, their
    // entries are queued here instead of being joined into FMergedBase (which stays nil): the
    // queue holds what the joined object would hold (its entries from FQueueLow, flags and
    // time stamp), and only the base of each result is made as an object. A block of another
    // kind turns the queue into FMergedBase and joins on from there.
    bool FQueued = false;
    // The queue stands for a joined base (FMergedBase would not be nil).
    bool FQueueHeld = false;
    std::vector<std::byte> FQueue;
    std::int32_t FQueueEntrySize = 0;
    TJXVarType FQueueType = vtUndefined;
    std::int64_t FQueueLow = 0;
    std::uint32_t FQueueFlags = 0;
    std::int64_t FQueueTimeStamp = 0;
    // The one block the queue holds unchanged, which stands for itself as the joined base.
    TComPtr<IJXData> FQueueSource;

    std::int64_t EntryCount();
    void SetBaseType(TBaseStructType type);

private:
    bool QueueBase(IJXData *base);
    void DropQueued(std::int64_t count);
    void UnQueue();
    TComPtr<IJXData> QueuedPart(std::int64_t count);
};

// One section over all data of a block, or of a stream so far; made from the data itself.
// Its base carries flags 0, so it never reports BaseEnds.
class TBaseSectionsSingle : public TBaseSectionsExplicit
{
public:
    TBaseSectionsSingle();

    TComPtr<IJXData> SubBase() override { return nullptr; }
    // The one section's end is the data's, not a later entry's.
    bool OpenPendingStart(std::int64_t & /*begin*/) override { return false; }
    bool NextStart(std::int64_t /*begin*/, std::int64_t & /*next*/) override { return false; }
    bool AppendBaseFromData(IJXData *data) override;
    void DataCleared() override;

private:
    std::int64_t FAllDataBaseBeginIndex = UnsetIndex;
    std::int64_t FAllDataImplicitBaseBeginIndex = UnsetIndex;
};

// Every sample of a linear base is one section.
class TBaseSectionsLinear : public TBaseSections
{
public:
    TBaseSectionsLinear();

    // Linear data, or a plain section of linear data.
    static bool CompatibleBase(IJXData *base);
    static bool TryCreate(IJXData *base, std::unique_ptr<TBaseSections> &sections);

    TComPtr<IJXData> SubBase() override;
    TSection64 GetSection(std::int32_t index) override;
    TComPtr<IJXData> SectionsBase() override { return FSectionsBase; }
    TSection64 PendingSection() override { return GetSection(FSectionCount); }
    bool AppendBase(IJXData *base) override;
    bool Prepare(std::int64_t dataBegin, std::int64_t dataEnd) override;
    void ClearProcessedSections() override;

private:
    TComPtr<IJXData> FMergedBase;
    TComPtr<IJXData> FSectionsBase;
};

} // namespace kelvara
