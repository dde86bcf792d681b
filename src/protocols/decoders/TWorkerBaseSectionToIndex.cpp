/*
 * Replaces the section under each input value by a single position inside it and leaves the values
 * alone. DoWork takes the sections from the base of input 0 and hands their array to PositionsOf,
 * which picks the output element type to suit the section type; FillPositions then runs
 * IntegerPosition or FloatPosition over the elements. The result takes over the base of the
 * sections, so the axis below stays the same. DoWork stores nothing between blocks: a result
 * depends on its input, the two properties and FInStream.
 */
#include "protocols/decoders/TWorkerBaseSectionToIndex.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/SectionRecords.h"

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

// b + position × (e − b) with the offset rounded half to even; the sum wraps at the width
// of the section's numbers.
template <class N>
N IntegerPosition(N b, N e, double position) noexcept
{
    if (position == 0) {
        return b;
    }
    if (position == 1) {
        return e;
    }
    // The span in integers first: beyond 2^53 the two ends would round apart as doubles.
    const auto span = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(e))
                                                - static_cast<std::uint64_t>(static_cast<std::int64_t>(b)));
    // It is the offset that goes to the even side, not the final position: 11 to 16 at 0.5 gives
    // 2.5, then 2, then 13, while 10 to 17 gives 3.5, then 4, then 14. A reversed section works
    // too: 10 to 4 has span -6 and gives 7.
    const double offset = std::nearbyint(position * static_cast<double>(span));
    // Held to the 64-bit range: a reversed or huge section cannot make the conversion undefined.
    constexpr double Limit = 9.2233720368547748e18;
    // The upper bound is 2^63 - 1024, the largest double below 2^63, because 2^63 itself does not
    // fit a signed 64-bit integer; the lower bound -2^63 does.
    const auto step = static_cast<std::int64_t>(std::fmax(-Limit, std::fmin(Limit - 1024, offset)));
    using U = std::make_unsigned_t<N>;
    return static_cast<N>(static_cast<U>(static_cast<U>(b) + static_cast<U>(step)));
}

double FloatPosition(double b, double e, double position) noexcept
{
    if (position == 0) {
        return b;
    }
    // The formula can miss the end through rounding: from 1e16 to 1 the difference rounds to
    // -1e16, and the sum would be 0 instead of 1.
    if (position == 1) {
        return e;
    }
    return b + position * (e - b);
}

template <class TSection, class TIndex, class Position>
void FillPositions(IArrayNew *sections, IArrayNew *positions, Position position)
{
    const std::int32_t n = sections->GetLength();
    if (n == 0) {
        return;
    }
    const TComPtr<IArrayNewAccessor> source = sections->GetAccessor();
    const TComPtr<IArrayNewAccessor> target = positions->GetAccessor();
    const auto *section = static_cast<const TSection *>(source->GetDataPointer());
    auto *index = static_cast<TIndex *>(target->GetDataPointer());
    for (std::int32_t i = 0; i < n; ++i) {
        index[i] = position(section[i]);
    }
}

TComPtr<IArrayNew> PositionsOf(IArrayNew *sections, TJXVarType sectionType, double p)
{
    const std::int32_t n = sections->GetLength();
    // The low bound is carried over with the length, so each position keeps the array index of its
    // section.
    const std::int64_t low = sections->GetLow();
    TComPtr<IArrayNew> positions;
    switch (sectionType) {
    case vtSection32:
        positions = TJXArray::Create(vtIndex32, n, low);
        FillPositions<TSection32, TIndex32>(sections, positions.Get(), [p](const TSection32 &s) {
            return TIndex32{IntegerPosition(s.nBegin, s.nEnd, p)};
        });
        break;
    case vtSection64:
        positions = TJXArray::Create(vtIndex64, n, low);
        FillPositions<TSection64, TIndex64>(sections, positions.Get(), [p](const TSection64 &s) {
            return TIndex64{IntegerPosition(s.nBegin, s.nEnd, p)};
        });
        break;
    case vtSectionFloat32:
        positions = TArrayNew<TIndexFloat32>::Create(n, low);
        FillPositions<TSectionFloat32, TIndexFloat32>(sections, positions.Get(), [p](const TSectionFloat32 &s) {
            return TIndexFloat32{static_cast<float>(FloatPosition(s.rBegin, s.rEnd, p))};
        });
        break;
    case vtSectionFloat64:
        positions = TArrayNew<TIndexFloat64>::Create(n, low);
        FillPositions<TSectionFloat64, TIndexFloat64>(sections, positions.Get(), [p](const TSectionFloat64 &s) {
            return TIndexFloat64{FloatPosition(s.rBegin, s.rEnd, p)};
        });
        break;
    default:
        throw EJXDUnsupportedInputBase();
    }
    return positions;
}

} // namespace

constexpr TPublishedProperty WorkerBaseSectionToIndexProperties[] = {
    PublishedProperty<&TWorkerBaseSectionToIndex::GetContinuous, &TWorkerBaseSectionToIndex::SetContinuous>(
        "Continuous", TypeInfoBoolean),
    PublishedProperty<&TWorkerBaseSectionToIndex::GetPosition, &TWorkerBaseSectionToIndex::SetPosition>(
        "Position", TypeInfoPercentage),
};
constinit const TPublishedClass TWorkerBaseSectionToIndex::Published{
    &TJXDataWorkerSISO::Published, WorkerBaseSectionToIndexProperties, {}};

void TWorkerBaseSectionToIndex::SetContinuous(bool value)
{
    (void)ChangeProperty(FContinuous, value, "Continuous");
}

void TWorkerBaseSectionToIndex::SetPosition(TPercentage value)
{
    // Every comparison with NaN is false, so the negated range test rejects it; testing for below
    // 0 or above 1 would let it through.
    if (!(value >= 0 && value <= 1)) {
        return;
    }
    (void)ChangeProperty(FPosition, value, "Position");
}

TComPtr<IJXData> TWorkerBaseSectionToIndex::GetEmptyResult()
{
    return CreateEmptyDataOver(vtUndefined, vtIndex32);
}

void TWorkerBaseSectionToIndex::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    const TComPtr<IJXData> sections = input->GetBase();
    TJXVarType sectionType = vtUndefined;
    if (!IsSectionData(sections.Get(), sectionType)) {
        throw EJXDUnsupportedInputBase();
    }
    // Outside a stream this mask takes the continues flag off both the positions and the output;
    // inside a stream it is 0 and takes nothing away.
    const std::uint32_t streamMask = FInStream ? 0u : DataFlagContinues;
    TComPtr<TJXCustomData> positions = CreateCustomData(vtUndefined, 0);
    positions->SetArray(PositionsOf(sections->GetArray().Get(), sectionType, FPosition));
    positions->SetBase(sections->GetBase());
    positions->SetFlags(sections->GetFlags() & ~streamMask);
    const TComPtr<IJXData> output = DataWithBase(input.Get(), positions);
    // FContinuous only ever adds its flag: when it is false, a continuous flag that came with the
    // input stays.
    if (const PIJXData slot = GetOutput(0)) {
        *slot = DataChangeFlags(output.Get(), streamMask, FContinuous ? DataFlagContinuous : 0u);
    }
}

} // namespace kelvara
