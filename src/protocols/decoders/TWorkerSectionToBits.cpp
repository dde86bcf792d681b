/*
 * Turns the active sections of a frame into a row of Boolean bits by stepping a sampling point
 * through the frame. The base class converts the bit duration to samples, finds the frame's range,
 * sizes a buffer and hands it to WorkSpecificMethod; PostProcessResult then shapes the result. The
 * re-synchronising worker restarts the grid at each section begin and wraps the bits as one frame
 * element. FPosition and FPositionOffset carry the next sampling point from block to block, so the
 * blocks of a stream must arrive in order.
 */
#include "protocols/decoders/TWorkerSectionToBits.h"

#include "data/arrays/TJXArray.h"
#include "protocols/decoders/SectionRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvara {
namespace {

constexpr std::uint16_t True16 = 0xFFFF;

// ⌊x⌋ as a count, held far inside Int64 (the array bounds every count anyway).
std::int64_t FloorCount(double x) noexcept
{
    constexpr double Limit = 4.0e15;
    // The negated test also sends NaN to the lower limit, so the cast below never sees a value
    // outside Int64.
    if (!(x > -Limit)) {
        return static_cast<std::int64_t>(-Limit);
    }
    if (x > Limit) {
        return static_cast<std::int64_t>(Limit);
    }
    return static_cast<std::int64_t>(std::floor(x));
}


} // namespace

TCustomWorkerSectionToBits::TCustomWorkerSectionToBits() noexcept = default;

void TCustomWorkerSectionToBits::SetBitDuration(double value) noexcept
{
    if (value > 0 && std::isfinite(value)) {
        FBitDuration = value;
    }
}

void TCustomWorkerSectionToBits::SetSamplePosition(double value) noexcept
{
    if (value >= 0 && value <= 1) {
        FSamplePosition = value;
    }
}

// Only the numbering is reset here; DoWork sets the grid state afresh at the next input without
// the continues flag.
void TCustomWorkerSectionToBits::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FLastHigh = -1;
}

TComPtr<IJXData> TCustomWorkerSectionToBits::GetEmptyResult()
{
    return CreateCustomData(vtBool16, 0);
}

void TCustomWorkerSectionToBits::PostProcessResult(TJXCustomData &, IJXData *, const TSection64 &)
{}

void TCustomWorkerSectionToBits::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    bool bIs32 = false;
    if (!IsIntegerSectionData(input.Get(), bIs32)) {
        return;
    }
    double dur = FBitDuration;
    TComPtr<IJXDataLinear> axis;
    // A bit duration of 2e-6 s over an axis with a delta of 1e-7 s becomes 20 samples. A zero or
    // negative delta gives a duration that the check below turns away.
    if (SupportsInBase(input.Get(), axis)) {
        dur /= axis->GetDelta();
    }
    if (!(dur > 0) || !std::isfinite(dur)) {
        return;
    }
    const std::uint32_t inputFlags = input->GetFlags();
    const std::uint32_t flags = FInStream ? inputFlags : (inputFlags & ~DataFlagContinues);

    const TComPtr<IArrayNew> array = input->GetArray();
    const std::vector<TSection64> sections = ReadSections(array.Get(), bIs32);
    const TComPtr<IJXData> base = input->GetBase();
    TSection64 range{};
    TIndexRange section;
    if (base && GetSectionOfData(base.Get(), section)) {
        range = TSection64{section.First, section.Last};
    } else if (base && base->GetArray()) {
        const TComPtr<IArrayNew> baseArray = base->GetArray();
        range = TSection64{baseArray->GetLow(), baseArray->GetHigh()};
    } else if (!sections.empty()) {
        range = TSection64{sections.front().nBegin, sections.back().nEnd};
    } else {
        return;
    }
    if ((inputFlags & DataFlagContinues) == 0) {
        FPosition = FSamplePosition * dur;
        FPositionOffset = range.nBegin;
    }
    // The ends are subtracted as doubles, so indices far apart cannot overflow, and the limit is
    // tested before the span is rounded to an integer.
    const double span = (static_cast<double>(range.nEnd) - static_cast<double>(range.nBegin)) / dur;
    if (!(std::fabs(span) < static_cast<double>(MaxBits))) {
        return;
    }
    // Each restart of the grid can bring in an extra bit, hence one more slot per section: a range
    // of 0 to 200 at 20 samples per bit with two sections gets 10 + 2 + 1 = 13 slots.
    const std::int64_t length =
        Round(span) + static_cast<std::int64_t>(sections.size()) + 1;
    if (length < 0 || length > MaxBits) {
        return;
    }
    // The bits go to a buffer first and the array is made at the count written, so that a
    // frame costs one array and no slice.
    const auto room = static_cast<std::size_t>(length);
    TFrameBitBuffer buffer(room);
    std::uint16_t *values = buffer.Data();
    const std::int64_t count = WorkSpecificMethod(sections, range.nEnd, dur, std::span<std::uint16_t>(values, room));
    const TComPtr<IArrayNew> bits =
        TJXArray::CreateOfRaw(vtBool16, values, static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, length)), FLastHigh + 1);
    TComPtr<TJXCustomData> result = CreateCustomData(vtUndefined, 0);
    result->SetArray(bits);
    result->SetFlags(flags);
    result->SetTimeStamp(input->GetTimeStamp());
    PostProcessResult(*result, input.Get(), range);
    // Whole samples move into the integer offset and only the fraction stays, which keeps the
    // double small over a long stream: a position of 210.5 adds 210 to the offset and leaves 0.5.
    if ((inputFlags & DataFlagEnds) == 0) {
        const double whole = std::floor(FPosition);
        FPositionOffset += FloorCount(whole);
        FPosition -= whole;
        FLastHigh = result->GetArray()->GetHigh();
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

TComPtr<IJXData> TWorkerSectionToBitsReSync::Perform(IJXData *input, double dBitDuration, bool bInvert)
{
    return ProcessOnce<TWorkerSectionToBitsReSync>(input, [&](TWorkerSectionToBitsReSync &worker) {
        worker.SetBitDuration(dBitDuration);
        worker.SetInvert(bInvert);
    });
}

std::int64_t TWorkerSectionToBitsReSync::WorkSpecificMethod(std::span<const TSection64> sections,
                                                            std::int64_t nBaseLastIndex,
                                                            double dBitDuration,
                                                            std::span<std::uint16_t> bits)
{
    return SampleFrame(sections, nBaseLastIndex, dBitDuration, FSamplePosition, FInvert, FPosition, FPositionOffset, bits);
}

std::int64_t TWorkerSectionToBitsReSync::SampleFrame(std::span<const TSection64> sections,
                                                     std::int64_t nBaseLastIndex,
                                                     double dBitDuration,
                                                     double dSamplePosition,
                                                     bool bInvert,
                                                     double &position,
                                                     std::int64_t &positionOffset,
                                                     std::span<std::uint16_t> bits) noexcept
{
    const double dur = dBitDuration;
    const double inv = 1.0 / dur;
    const double p = dSamplePosition * dur;
    const std::uint16_t active = bInvert ? 0 : True16;
    const std::uint16_t idle = bInvert ? True16 : 0;
    const auto room = static_cast<std::int64_t>(bits.size());
    std::int64_t k = 0;
    // A negative count takes back bits already written; every count is held to the room left.
    auto write = [&](std::int64_t count, std::uint16_t value) {
        if (count < 0) {
            k = std::max<std::int64_t>(0, k + count);
            return;
        }
        const std::int64_t m = std::min(count, room - k);
        std::fill_n(bits.begin() + k, m, value);
        k += m;
    };
    auto at = [](std::int64_t index) { return static_cast<double>(index); };
    const double offset = at(positionOffset);
    if (sections.empty()) {
        // With 20 samples per bit, the next point at 10 and the last index 99, this gives ⌊89 /
        // 20⌋ + 1 = 5 idle bits, at 10, 30, 50, 70 and 90; the next point is then 110.
        const std::int64_t c = FloorCount((at(nBaseLastIndex) - offset - position) * inv) + 1;
        position += static_cast<double>(c) * dur;
        write(c, idle);
        return k;
    }
    // These idle bits still use the grid carried over from before. If its next point already lies
    // well past the first begin, the count is negative and k simply stays at 0.
    write(FloorCount((at(sections.front().nBegin) - offset - position) * inv) + 1, idle);
    const std::size_t n = sections.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double b = at(sections[i].nBegin);
        // For a section from 45 to 104 with dur = 20 and p = 10 the points are 55, 75 and 95, so a
        // = ⌊50 / 20⌋ + 1 = 3. If the next section begins at 145, ⌊90 / 20⌋ - 3 + 1 = 2 idle bits
        // follow, at 115 and 135. A section from 45 to 49 ends before its first point and gives no
        // bit.
        const std::int64_t a = FloorCount((at(sections[i].nEnd) + 1 - p - b) * inv) + 1;
        write(a, active);
        write(FloorCount((at(sections[i + 1].nBegin) - p - b) * inv) - a + 1, idle);
    }
    const double b = at(sections.back().nBegin);
    const std::int64_t a = FloorCount((at(sections.back().nEnd) + 1 - p - b) * inv) + 1;
    // From here on the grid is stated relative to the last section's begin. The position advances
    // by the full counts, even where write stops for lack of room.
    positionOffset = sections.back().nBegin;
    position = p + static_cast<double>(a) * dur;
    write(a, active);
    // This can be -1 when a point falls just behind the frame. With b = 0, a section and frame
    // both ending at 29, dur = 20 and p = 10, a is 2 for the points 10 and 30; g = -1 takes the
    // second bit back and leaves 30 as the next point for the following block.
    const std::int64_t g = FloorCount((at(nBaseLastIndex) - p - b) * inv) - a + 1;
    position += static_cast<double>(g) * dur;
    write(g, idle);
    return k;
}

void TWorkerSectionToBitsReSync::PostProcessResult(TJXCustomData &result,
                                                   IJXData *input,
                                                   const TSection64 &inputRange)
{
    const TComPtr<IArrayNew> frames = TJXArray::Create(vtIJXArray, 1, 0);
    {
        // The inner block releases the accessor before the array is handed to the result.
        const TComPtr<IArrayNewAccessor> access = frames->GetAccessor();
        static_cast<TComPtr<IArrayNew> *>(access->GetDataPointer())[0] = result.GetArray();
    }
    result.SetArray(frames);
    const TComPtr<IJXData> base = input->GetBase();
    result.SetBase(base ? SubDataSection(base.Get(), inputRange.nBegin, inputRange.nEnd)
                        : TComPtr<IJXData>());
}

} // namespace kelvara
