/*
 * Cuts a stream of integer sections into frames wherever the idle gap between two sections exceeds
 * a minimum. DoWork widens the block's sections to 64 bits, puts the group left waiting in FMemory
 * in front, and collects closed groups as position ranges. These go to FOnGroups or, if it is
 * unset or declines, are sliced into nested data. FMemory, FStreamStarted and FLastHigh carry the
 * stream from one call to the next, so blocks have to arrive in order, with InvalidateCache
 * between unrelated streams.
 */
#include "protocols/decoders/TWorkerSplitSections.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TJXArray.h"
#include "protocols/decoders/SectionRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

// Chooses one element type for the whole array: a single section ending at 3000000000 makes every
// element 64-bit. An empty list counts as fitting and gives a vtSection32 array. nLow becomes the
// index of the first element.
TComPtr<IArrayNew> SectionArray(const std::vector<TSection64> &sections, std::int64_t nLow)
{
    bool bFits32 = true;
    constexpr std::int64_t Low32 = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t High32 = std::numeric_limits<std::int32_t>::max();
    for (const TSection64 &s : sections) {
        // Testing the begin against the lower limit and the end against the upper one is enough as
        // long as no section ends before it begins.
        bFits32 = bFits32 && s.nBegin >= Low32 && s.nEnd <= High32;
    }
    const auto count = static_cast<std::int32_t>(sections.size());
    if (!bFits32) {
        return TJXArray::CreateOfRaw(vtSection64, sections.data(), count, nLow);
    }
    std::vector<TSection32> narrow(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        narrow[i] = TSection32{static_cast<std::int32_t>(sections[i].nBegin),
                               static_cast<std::int32_t>(sections[i].nEnd)};
    }
    return TJXArray::CreateOfRaw(vtSection32, narrow.data(), count, nLow);
}

} // namespace

TComPtr<IJXData> TWorkerSplitSections::Perform(IJXData *sections, double dMinDistance) noexcept
{
    try {
        return ProcessOnce<TWorkerSplitSections>(
            sections, [&](TWorkerSplitSections &worker) { worker.SetMinDistance(dMinDistance); });
    } catch (const std::exception &) {
        // Perform is noexcept, so an exception that left it would end the program; those derived
        // from std::exception become an empty pointer here.
        return {};
    }
}

void TWorkerSplitSections::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FStreamStarted = false;
    // The next result is numbered from FLastHigh + 1, so -1 makes its first element 0.
    FLastHigh = -1;
    FMemory = nullptr;
}

TComPtr<IJXData> TWorkerSplitSections::GetEmptyResult()
{
    return CreateEmptyDataOver(vtIJXData, vtSection32);
}

void TWorkerSplitSections::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    bool bIs32 = false;
    if (!IsIntegerSectionData(input.Get(), bIs32)) {
        throw EJXDUnsupportedInputDataType();
    }
    double d = FMinDistance;
    const bool hasBase = static_cast<bool>(input->GetBase());
    TComPtr<IJXDataLinear> axis;
    if (hasBase) {
        if (!SupportsInBase(input.Get(), axis)) {
            throw EJXDUnsupportedInputBase();
        }
        const double delta = axis->GetDelta();
        // Written as a negated comparison so that NaN is refused too. A zero step would make the
        // division below meaningless, and an infinite one would turn every distance into 0.
        if (!(delta > 0) || !std::isfinite(delta)) {
            throw EJXDUnsupportedInputBase();
        }
        // Seconds become samples: 0.001 s over a step of 0.000001 s gives 1000.
        d /= delta;
    }
    // A gap is an Int64 difference of sample indices; a larger minimum never splits.
    const std::int64_t nMin = d >= 0 ? (d < 4e18 ? Round(d) : std::numeric_limits<std::int64_t>::max()) : 0;

    const std::uint32_t inputFlags = input->GetFlags();
    const TComPtr<IArrayNew> inputArray = input->GetArray();
    std::vector<TSection64> s = ReadSections(inputArray.Get(), bIs32);
    TComPtr<IJXData> joined = input;
    // An empty remembered block has nothing to put in front, so the input is then used as it is.
    if (FMemory && FMemory->GetArray()->GetLength() > 0) {
        bool bRemainder32 = false;
        // Remainder and block can differ in element width, so each is read with its own flag and
        // SectionArray picks the type for the joined list.
        IsIntegerSectionData(FMemory.Get(), bRemainder32);
        const TComPtr<IArrayNew> remainderArray = FMemory->GetArray();
        std::vector<TSection64> all = ReadSections(remainderArray.Get(), bRemainder32);
        all.insert(all.end(), s.begin(), s.end());
        s = std::move(all);
        TComPtr<TJXCustomData> joint = CreateCustomData(vtUndefined, 0);
        joint->SetArray(SectionArray(s, remainderArray->GetLow()));
        joint->SetFlags(inputFlags);
        joint->SetTimeStamp(input->GetTimeStamp());
        if (hasBase) {
            // The block's axis may be a part that starts after the remainder; an axis of the
            // same start and step covers every index.
            TComPtr<TJXDataLinear> whole = NewData<TJXDataLinear>(/*continuous=*/true);
            whole->SetStart(axis->GetStart());
            whole->SetDelta(axis->GetDelta());
            if (const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(axis)) {
                whole->SetUnit(numeric->GetUnit());
            }
            const TComPtr<IArrayNew> blockBase = input->GetBase()->GetArray();
            // The joined base has to reach the block's last idle sample, because the test for a
            // complete last group counts the samples up to its high bound. If the base has no
            // array, the end of the last section serves instead.
            const std::int64_t last = blockBase ? blockBase->GetHigh() : s.back().nEnd;
            joint->SetBase(SubDataFromTo(TComPtr<IJXData>(whole).Get(),
                                         s.front().nBegin,
                                         std::max(last, s.back().nEnd)));
        }
        joined = joint;
    }
    const TComPtr<IArrayNew> joinedArray = joined->GetArray();
    const std::int64_t joinedLow = joinedArray->GetLow();
    const std::uint32_t joinedFlags = joined->GetFlags();

    const TComPtr<IJXData> joinedBase = joined->GetBase();
    const TComPtr<IArrayNew> joinedBaseArray =
        joinedBase ? joinedBase->GetArray() : TComPtr<IArrayNew>();
    const std::size_t n = s.size();
    // Sections from .. to: their frame's base range.
    auto group = [&](std::size_t from, std::size_t to) {
        const std::int64_t first = s[from].nBegin;
        std::int64_t last = s[to].nEnd;
        // Example with a minimum of 10 and a last group ending at 100: a base up to 500 gives 110,
        // a base up to 105 gives 105. The outer max keeps the range from ending before the section
        // itself when the base is shorter.
        if ((joinedFlags & DataFlagContinuous) != 0) {
            std::int64_t limit = std::numeric_limits<std::int64_t>::max();
            if (to + 1 < n) {
                limit = s[to + 1].nBegin - 1;
            }
            if (joinedBaseArray) {
                limit = std::min(limit, joinedBaseArray->GetHigh());
            }
            // nMin can be the largest Int64, so the sum is formed only when it cannot overflow.
            last = std::max(last, std::min(limit, last > std::numeric_limits<std::int64_t>::max() - nMin
                                                      ? std::numeric_limits<std::int64_t>::max()
                                                      : last + nMin));
        }
        return TSectionGroup{from, to, first, last};
    };
    // A group as data of its own: a single block over its frame range.
    auto cut = [&](const TSectionGroup &g, std::uint32_t flags) {
        TComPtr<TJXCustomData> part = CreateCustomData(vtUndefined, 0);
        // nFrom and nTo are positions in s counted from 0, while the array counts from joinedLow:
        // with joinedLow 5, positions 2 to 4 are the three elements from index 7.
        part->SetArray(joinedArray->Slice(joinedLow + static_cast<std::int64_t>(g.nFrom),
                                          static_cast<std::int32_t>(g.nTo - g.nFrom + 1)));
        part->SetFlags(flags);
        part->SetTimeStamp(joined->GetTimeStamp());
        if (joinedBase) {
            part->SetBase(SubDataSection(joinedBase.Get(), g.nFirst, g.nLast));
        }
        return TComPtr<IJXData>(part);
    };
    const std::uint32_t groupFlags = (joinedFlags & ~DataFlagContinues) | DataFlagEnds;

    std::vector<TSectionGroup> complete;
    if (n == 0) {
        // n is 0 only if neither a remainder nor the block had sections, so no waiting group is
        // overwritten.
        FMemory = joined;
    } else {
        std::size_t start = 0;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            // With a minimum of 10, the sections 0..5, 12..20 and 40..45 have gaps of 7 and 20, so
            // the first two form a group and start ends at the third. A gap equal to the minimum
            // does not split.
            if (s[k + 1].nBegin - s[k].nEnd > nMin) {
                complete.push_back(group(start, k));
                start = k + 1;
            }
        }
        FLastSectionEnd = s[n - 1].nEnd;
        // Only more than the minimum gap of idle samples in the data shows that the last
        // group is complete. Otherwise it waits for the next block; a block that ends the
        // stream drops it, as Process starts afresh after such a block.
        const bool bComplete =
            hasBase && joinedBaseArray && joinedBaseArray->GetHigh() - FLastSectionEnd > nMin;
        // With the last section ending at 45 and a minimum of 10, the base must reach at least 56.
        // Input without a base never completes its last group here.
        if (bComplete) {
            complete.push_back(group(start, n - 1));
            FMemory = nullptr;
        } else {
            // The remainder keeps its sample indices, so the next call measures the gap to the
            // following block's first section with the same subtraction as inside a block.
            FMemory = cut(group(start, n - 1), joinedFlags);
        }
    }

    // Over a base, a block without complete groups still yields an empty nested array. Without one
    // nothing is output, and FStreamStarted stays as it was.
    if (complete.empty() && !hasBase) {
        return;
    }
    const std::uint32_t resultFlags = inputFlags | (FStreamStarted ? DataFlagContinues : 0u);
    const std::int64_t count = static_cast<std::int64_t>(complete.size());
    const std::int64_t low = FLastHigh + 1;
    bool bTaken = false;
    if (FOnGroups && hasBase && count > 0) {
        // The spans and the Joined pointer refer to locals of this call, so a handler must not
        // keep them after it returns.
        bTaken = FOnGroups(TSectionGroups{s, complete, joined.Get(), axis->GetDelta(), resultFlags, low, groupFlags});
    }
    // Done before the return for taken groups, so numbering runs on either way: three groups from
    // 0 make the next block start at 3.
    if ((inputFlags & DataFlagEnds) == 0) {
        FStreamStarted = true;
        FLastHigh += count;
    }
    if (bTaken) {
        return;
    }
    const TComPtr<IArrayNew> elements = TJXArray::Create(vtIJXData, static_cast<std::int32_t>(count), low);
    if (count > 0) {
        const TComPtr<IArrayNewAccessor> target = elements->GetAccessor();
        auto *slot = static_cast<TComPtr<IJXData> *>(target->GetDataPointer());
        for (std::size_t i = 0; i < complete.size(); ++i) {
            slot[i] = cut(complete[i], groupFlags);
        }
    }
    TComPtr<TJXCustomData> result = CreateCustomData(vtUndefined, 0);
    result->SetArray(elements);
    result->SetFlags(resultFlags);
    result->SetTimeStamp(joined->GetTimeStamp());
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

} // namespace kelvara
