/*
 * Finds the extremes of a run of samples by the widest method the processor offers. The choice is
 * made once, on first use, and kept in one process-wide variable that UseColumnScanPath can
 * replace; ScanColumn reads it on each call and hands the work to the matching vector scan or its
 * own loop.
 */
#include "display/lines/kernels/LineColumnScan.h"

#include "display/lines/kernels/LineColumnScan_p.h"

namespace kelvara {

namespace column_scan {

// Instantiates the 16-byte scans with this file's instruction set; the 32-byte ones need a file of
// their own.
KELVARA_DEFINE_COLUMN_SCANS(Sse2, 16)

} // namespace column_scan

namespace {

bool RunsAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

TColumnScanPath &CurrentPath() noexcept
{
    static TColumnScanPath path = RunsAvx2() ? TColumnScanPath::cspAvx2 : TColumnScanPath::cspSse2;
    return path;
}

} // namespace

std::vector<TColumnScanPath> SupportedColumnScanPaths()
{
    std::vector<TColumnScanPath> paths{TColumnScanPath::cspPlain, TColumnScanPath::cspSse2};
    if (RunsAvx2()) {
        paths.push_back(TColumnScanPath::cspAvx2);
    }
    return paths;
}

TColumnScanPath UseColumnScanPath(TColumnScanPath path) noexcept
{
    const TColumnScanPath before = CurrentPath();
    // A request for AVX2 on a processor without it leaves the path as it was, since running those
    // instructions would end the program.
    CurrentPath() = path == TColumnScanPath::cspAvx2 && !RunsAvx2() ? before : path;
    return before;
}

TColumnScanPath ColumnScanPath() noexcept
{
    return CurrentPath();
}

template <class T>
void ScanColumn(const T *p, std::int64_t count, TExtremes<T> &x) noexcept
{
    switch (CurrentPath()) {
    case TColumnScanPath::cspAvx2:
        column_scan::ScanAvx2(p, count, x.Lo, x.Hi);
        return;
    case TColumnScanPath::cspSse2:
        column_scan::ScanSse2(p, count, x.Lo, x.Hi);
        return;
    case TColumnScanPath::cspPlain:
        break;
    }
    // Extends the extremes already in x, as the vector scans do, so a caller can scan a column in
    // pieces.
    for (std::int64_t i = 0; i < count; ++i) {
        x.Add(p[i]);
    }
}

// The template body is visible only here, so each element type the kernels use needs its
// instantiation.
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
