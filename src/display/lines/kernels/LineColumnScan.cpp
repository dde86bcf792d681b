#include "display/lines/kernels/LineColumnScan_p.h"

namespace kelvara {

template <class T>
void ScanColumn(const T *p, std::int64_t count, TExtremes<T> &x) noexcept
{
    // Four independent accumulators keep the comparisons of neighbouring samples apart.
    TExtremes<T> a[4] = {x, x, x, x};
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        a[0].Add(p[i]);
        a[1].Add(p[i + 1]);
        a[2].Add(p[i + 2]);
        a[3].Add(p[i + 3]);
    }
    for (; i < count; ++i) {
        a[0].Add(p[i]);
    }
    for (int k = 1; k < 4; ++k) {
        a[0].Merge(a[k]);
    }
    x = a[0];
}

template void ScanColumn(const std::int8_t *, std::int64_t, TExtremes<std::int8_t> &) noexcept;
template void ScanColumn(const std::int16_t *, std::int64_t, TExtremes<std::int16_t> &) noexcept;
template void ScanColumn(const std::int32_t *, std::int64_t, TExtremes<std::int32_t> &) noexcept;
template void ScanColumn(const std::int64_t *, std::int64_t, TExtremes<std::int64_t> &) noexcept;
template void ScanColumn(const std::uint8_t *, std::int64_t, TExtremes<std::uint8_t> &) noexcept;
template void ScanColumn(const std::uint16_t *, std::int64_t, TExtremes<std::uint16_t> &) noexcept;
template void ScanColumn(const std::uint32_t *, std::int64_t, TExtremes<std::uint32_t> &) noexcept;
template void ScanColumn(const float *, std::int64_t, TExtremes<float> &) noexcept;
template void ScanColumn(const double *, std::int64_t, TExtremes<double> &) noexcept;

} // namespace kelvara
