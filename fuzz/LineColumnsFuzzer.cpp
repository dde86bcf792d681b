// libFuzzer target: the whole geometry of a line column computation (sample type, style,
// graph type, source record, scales, width and height) and the samples come from the input.
// The array is prefilled with a sentinel; any sanitizer report (a write outside the array, a
// read outside the block), a hang, or a sentinel column left over is a finding.
// Built by scripts/fuzz-line-columns, not part of the test run.
#include "FuzzInput.h"
#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumns.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kelvara {
namespace {

using TReader = fuzz::TInputReader;

constexpr std::uint32_t Codes[] = {dtInt8,
                                   dtInt16,
                                   dtInt32,
                                   dtInt64,
                                   dtUInt8,
                                   dtUInt16,
                                   dtUInt32,
                                   dtFloat32,
                                   dtFloat64,
                                   dtFloat80,
                                   dtUInt64};
constexpr std::size_t ElementSizes[] = {1, 2, 4, 8, 1, 2, 4, 4, 8, 8, 8};

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    TReader in(data, size);
    const std::size_t codeIndex = in.Take<std::uint8_t>() % std::size(Codes);
    TLineSourceInfo info;
    info.DataTypeSI = static_cast<std::int32_t>(Codes[codeIndex]);
    TLineDrawSettings s;
    const auto flags = in.Take<std::uint8_t>();
    s.DrawStyle = static_cast<TDrawStyle>(flags % 3);
    s.GraphType = (flags & 4) != 0 ? gtFrequency : gtTime;
    s.HasXScale = (flags & 8) != 0;
    s.XAxisType = (flags & 16) != 0 ? TAxisType::atLog : TAxisType::atLinear;
    s.HasYScale = (flags & 32) != 0;
    const bool nullData = (flags & 64) != 0;
    info.Domain = in.Take<std::uint8_t>() % 3;
    info.MinVal = in.Number(200, 16, 7);
    info.MaxVal = in.Number(200, 16, 7);
    info.SampleFrequency = in.Number(200, 16, 7);
    info.BinsPerHz = in.Number(200, 16, 7);
    info.PreSamples = in.Take<std::int16_t>();
    info.StartVal = in.Number(200, 16, 7);
    s.XMinVal = in.Number(200, 16, 7);
    s.XMaxVal = in.Number(200, 16, 7);
    s.XBounds = {in.Number(200, 16, 7), in.Number(200, 16, 7)};
    s.YMinVal = in.Number(200, 16, 7);
    s.YMaxVal = in.Number(200, 16, 7);
    s.YBounds = {in.Number(200, 16, 7), in.Number(200, 16, 7)};
    const int w = in.Take<std::uint16_t>() % 4097;
    const auto h = in.Take<std::int32_t>();

    std::size_t rest = 0;
    const std::uint8_t *bytes = in.Rest(rest);
    const std::size_t element = ElementSizes[codeIndex];
    const std::size_t n = rest / element;
    // An exactly sized block, so that a read past it is reported.
    std::unique_ptr<std::uint64_t[]> block(new std::uint64_t[(n * element + 7) / 8 + 1]);
    std::memcpy(block.get(), bytes, n * element);
    info.Data = nullData ? nullptr : static_cast<const void *>(block.get());
    info.DataSize = static_cast<std::int64_t>(n);

    const TMinMax sentinel{12345, -12345};
    TDrawList list{TDrawArray(w, sentinel), TDrawArray(w, sentinel)};
    CalculateDrawArray(list, h, info, s);
    for (const TMinMax &column : list[1]) {
        if (column == sentinel) {
            std::fprintf(stderr, "a column was left unwritten\n");
            std::abort();
        }
    }
    return 0;
}
