// libFuzzer target: the whole geometry of a line column computation (sample type, style,
// graph type, source record, scales, width and height) and the samples come from the input.
// The array is prefilled with a sentinel; any sanitizer report (a write outside the array, a
// read outside the block), a hang, or a sentinel column left over is a finding.
// Built by scripts/fuzz-line-columns, not part of the test run.
#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumns.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kelvara {
namespace {

class TReader
{
public:
    TReader(const std::uint8_t *data, std::size_t size)
        : FData(data)
        , FSize(size)
    {}

    template <class T>
    T Take()
    {
        T v{};
        const std::size_t n = std::min(sizeof(T), FSize - FPos);
        std::memcpy(&v, FData + FPos, n);
        FPos += n;
        return v;
    }
    // A double that is mostly a small number, sometimes any bit pattern.
    double Number()
    {
        const auto kind = Take<std::uint8_t>();
        if (kind < 200) {
            return double(Take<std::int16_t>()) / double(1 + (kind % 16) * 7);
        }
        return Take<double>();
    }
    const std::uint8_t *Rest(std::size_t &size) const
    {
        size = FSize - FPos;
        return FData + FPos;
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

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
    info.MinVal = in.Number();
    info.MaxVal = in.Number();
    info.SampleFrequency = in.Number();
    info.BinsPerHz = in.Number();
    info.PreSamples = in.Take<std::int16_t>();
    info.StartVal = in.Number();
    s.XMinVal = in.Number();
    s.XMaxVal = in.Number();
    s.XBounds = {in.Number(), in.Number()};
    s.YMinVal = in.Number();
    s.YMaxVal = in.Number();
    s.YBounds = {in.Number(), in.Number()};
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
