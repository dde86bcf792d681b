// The interleaved binary reader over 10^7 records of eight 16-bit values with two wanted
// channels (from a memory stream), beside the reference of the same run: a memcpy of the
// same bytes plus a plain strided copy of the two channels out of them into two new arrays
// (a reader hands out new arrays on every read, and on this machine touching fresh memory
// costs more than the copy itself).
#include "files/import/InterleavedLoaders.h"
#include "platform/rtl/TMemoryStream.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int64_t Records = 10'000'000;
constexpr std::int64_t Values = 8;

const std::vector<std::uint16_t> &FileBytes()
{
    static const std::vector<std::uint16_t> values = [] {
        std::vector<std::uint16_t> v(static_cast<std::size_t>(Records * Values));
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
        }
        return v;
    }();
    return values;
}

void BM_InterleavedBinaryReader(benchmark::State &state)
{
    const std::vector<std::uint16_t> &values = FileBytes();
    auto *stream = new TMemoryStream();
    stream->WriteBuffer(values.data(), std::int64_t(values.size() * 2));
    TWorkerLoadInterleavedBinary *reader = CreateObject<TWorkerLoadInterleavedBinary>();
    reader->SetStream(stream, true);
    reader->SetDataCount(Values);
    std::fill(reader->Types().begin(), reader->Types().end(), vtUInt16);
    reader->SetTotalDataLength(Records);
    reader->SetDataLength(static_cast<std::int32_t>(Records));
    TComPtr<IJXData> a;
    TComPtr<IJXData> b;
    std::vector<PIJXData> slots{nullptr, &a, nullptr, nullptr, nullptr, &b};
    for (auto _ : state) {
        reader->Reset();
        reader->Process(slots);
        benchmark::DoNotOptimize(a.Get());
        benchmark::DoNotOptimize(b.Get());
    }
    state.SetBytesProcessed(state.iterations() * Records * Values * 2);
    a = nullptr;
    b = nullptr;
    reader->Free();
}
BENCHMARK(BM_InterleavedBinaryReader)->Unit(benchmark::kMillisecond);

// What reading costs at least: the bytes copied once (the stream's read) and the two fields
// copied out of every record.
void BM_MemcpyAndStridedCopy(benchmark::State &state)
{
    const std::vector<std::uint16_t> &values = FileBytes();
    std::vector<std::uint16_t> buffer(values.size());
    for (auto _ : state) {
        const std::unique_ptr<std::uint16_t[]> a(new std::uint16_t[std::size_t(Records)]);
        const std::unique_ptr<std::uint16_t[]> b(new std::uint16_t[std::size_t(Records)]);
        std::memcpy(buffer.data(), values.data(), values.size() * 2);
        for (std::int64_t r = 0; r < Records; ++r) {
            a[std::size_t(r)] = buffer[std::size_t(r * Values + 1)];
            b[std::size_t(r)] = buffer[std::size_t(r * Values + 5)];
        }
        benchmark::DoNotOptimize(a.get());
        benchmark::DoNotOptimize(b.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Records * Values * 2);
}
BENCHMARK(BM_MemcpyAndStridedCopy)->Unit(benchmark::kMillisecond);

} // namespace
