// The disk writer's hot paths beside plain references measured in the same run: the block
// writer's conversion with clamping and its interleaving, the main-thread cost of handing a
// block to the writer thread, the writer thread's throughput into a file, and paced runs
// that count the blocks the queue could not take: one of raw blocks, one of the disk writer
// itself streaming two INT16 sources in the binary format.
#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "files/IDiskWriterFiles.h"
#include "files/StreamData.h"
#include "files/TBINStreamFormat.h"
#include "files/TDiskWriterThread.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWriteBehindStream.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TStream.h"
#include "signals/SignalFlags.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::size_t Samples = 10'000'000;
constexpr std::size_t BlockBytes = std::size_t(1) << 20;
constexpr std::size_t FileBytes = std::size_t(256) << 20;

// Takes the bytes into a buffer it reuses, as a disk cache would.
class TSinkStream final : public TStream
{
public:
    std::int64_t Read(void *, std::int64_t) override { return 0; }
    std::int64_t Write(const void *buffer, std::int64_t count) override
    {
        if (static_cast<std::size_t>(count) > FBuffer.size()) {
            FBuffer.resize(static_cast<std::size_t>(count));
        }
        std::memcpy(FBuffer.data(), buffer, static_cast<std::size_t>(count));
        benchmark::DoNotOptimize(FBuffer.data());
        return count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}

private:
    std::vector<std::uint8_t> FBuffer;
};

// A source over `bytes` of samples of `type`, range -1 .. 1.
TComPtr<ISource> MakeSource(std::uint32_t type, std::size_t count)
{
    RegisterRangeVariantType();
    auto *source = CreateObject<bench::TBenchSource>();
    TComPtr<ISource> ref(source);
    source->SetDataTypeSI(type);
    source->SetMinVal(-1);
    source->SetMaxVal(1);
    source->Samples.resize((count * static_cast<std::size_t>(DataTypeSize(type)) + 7) / 8);
    std::mt19937_64 random(7);
    if (type == dtFloat64) {
        std::uniform_real_distribution<double> value(-1.2, 1.2);
        for (double &sample : source->Samples) {
            sample = value(random);
        }
    } else {
        for (double &sample : source->Samples) {
            const std::uint64_t bits = random();
            std::memcpy(&sample, &bits, sizeof bits);
        }
    }
    source->SetDataSize(static_cast<std::int64_t>(count));
    return ref;
}

// Reference: clamp into the range a 16-bit code holds and convert, one sample at a time.
void BM_PlainClampConvert(benchmark::State &state)
{
    const TComPtr<ISource> source = MakeSource(dtFloat64, Samples);
    const auto *in = static_cast<const double *>(source->GetDataPointer());
    std::vector<std::uint16_t> out(8192);
    TSinkStream stream;
    const double top = 1.0 - 2.0 / 65536;
    for (auto _ : state) {
        for (std::size_t done = 0; done < Samples; done += out.size()) {
            const std::size_t k = std::min(out.size(), Samples - done);
            for (std::size_t i = 0; i < k; ++i) {
                const double v = std::clamp(in[done + i], -1.0, top);
                out[i] = static_cast<std::uint16_t>(std::nearbyint((v + 1.0) * 32768.0));
            }
            stream.Write(out.data(), static_cast<std::int64_t>(k * 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Samples));
}
BENCHMARK(BM_PlainClampConvert)->Unit(benchmark::kMillisecond);

void BM_WriteStreamDataClampToUInt16(benchmark::State &state)
{
    const TComPtr<ISource> source = MakeSource(dtFloat64, Samples);
    ISource *list[] = {source.Get()};
    TSinkStream stream;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            WriteStreamData(stream, list, 0, static_cast<std::int32_t>(Samples), dtUInt16, true));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Samples));
}
BENCHMARK(BM_WriteStreamDataClampToUInt16)->Unit(benchmark::kMillisecond);

// Reference: two 16-bit sources interleaved into a 64 KiB buffer that is written out.
void BM_PlainInterleave(benchmark::State &state)
{
    const TComPtr<ISource> a = MakeSource(dtInt16, Samples);
    const TComPtr<ISource> b = MakeSource(dtInt16, Samples);
    const auto *pa = static_cast<const std::int16_t *>(a->GetDataPointer());
    const auto *pb = static_cast<const std::int16_t *>(b->GetDataPointer());
    std::vector<std::int16_t> out(32768);
    TSinkStream stream;
    for (auto _ : state) {
        for (std::size_t done = 0; done < Samples; done += out.size() / 2) {
            const std::size_t k = std::min(out.size() / 2, Samples - done);
            for (std::size_t i = 0; i < k; ++i) {
                out[2 * i] = pa[done + i];
                out[2 * i + 1] = pb[done + i];
            }
            stream.Write(out.data(), static_cast<std::int64_t>(k * 4));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Samples) * 2);
}
BENCHMARK(BM_PlainInterleave)->Unit(benchmark::kMillisecond);

void BM_WriteStreamDataInterleaveInt16(benchmark::State &state)
{
    const TComPtr<ISource> a = MakeSource(dtInt16, Samples);
    const TComPtr<ISource> b = MakeSource(dtInt16, Samples);
    ISource *list[] = {a.Get(), b.Get()};
    TSinkStream stream;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            WriteStreamData(stream, list, 0, static_cast<std::int32_t>(Samples), dtInt16, false));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Samples) * 2);
}
BENCHMARK(BM_WriteStreamDataInterleaveInt16)->Unit(benchmark::kMillisecond);

// File operations that take the bytes and drop them: the main thread's share alone.
class TDroppingFiles final : public IDiskWriterFiles
{
public:
    std::int64_t Create(const std::string &) override { return 0; }
    bool WriteAt(std::int64_t, std::int64_t, const void *, std::int64_t) override { return true; }
    bool Truncate(std::int64_t, std::int64_t) override { return true; }
    bool Close(std::int64_t) override { return true; }
};

// Reference: a memcpy of a 1 MB block.
void BM_Memcpy1MB(benchmark::State &state)
{
    std::vector<std::uint8_t> block(BlockBytes, 1), copy(BlockBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), block.data(), BlockBytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(BlockBytes));
}
BENCHMARK(BM_Memcpy1MB);

// Admitting a 1 MB block: reserve, write into the write-behind stream, commit, release.
void BM_AdmitBlock1MB(benchmark::State &state)
{
    std::vector<std::uint8_t> block(BlockBytes, 1);
    TDiskWriterThread writer(std::make_unique<TDroppingFiles>());
    TWriteBehindStream stream(writer, "dropped");
    for (auto _ : state) {
        benchmark::DoNotOptimize(writer.Reserve(BlockBytes));
        stream.WriteBuffer(block.data(), BlockBytes);
        stream.Commit();
        writer.ReleaseReservation();
    }
    writer.Drain();
    state.SetBytesProcessed(state.iterations() * std::int64_t(BlockBytes));
}
BENCHMARK(BM_AdmitBlock1MB);

std::string TempFile(const char *name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// Reference: write() of 256 MiB in 1 MB pieces into a file of the temporary folder.
void PlainWriteFile(const std::vector<std::uint8_t> &block, const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < FileBytes; done += BlockBytes) {
        benchmark::DoNotOptimize(::write(fd, block.data(), BlockBytes));
    }
    ::close(fd);
}

void BM_PlainWriteLoop(benchmark::State &state)
{
    std::vector<std::uint8_t> block(BlockBytes, 2);
    const std::string path = TempFile("kelvara-bench-plain.bin");
    for (auto _ : state) {
        PlainWriteFile(block, path);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * std::int64_t(FileBytes));
}
BENCHMARK(BM_PlainWriteLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer thread's throughput into a file, the same bytes, until everything is written.
void WriterThreadFile(const std::vector<std::uint8_t> &block, const std::string &path)
{
    TDiskWriterThread writer(CreateSystemDiskWriterFiles());
    {
        TWriteBehindStream stream(writer, path);
        for (std::size_t done = 0; done < FileBytes; done += BlockBytes) {
            while (!writer.Reserve(BlockBytes)) {
                std::this_thread::yield();
            }
            stream.WriteBuffer(block.data(), BlockBytes);
            stream.Commit();
            writer.ReleaseReservation();
        }
    }
    writer.Drain();
}

void BM_WriterThreadToFile(benchmark::State &state)
{
    std::vector<std::uint8_t> block(BlockBytes, 2);
    const std::string path = TempFile("kelvara-bench-writer.bin");
    for (auto _ : state) {
        WriterThreadFile(block, path);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * std::int64_t(FileBytes));
}
BENCHMARK(BM_WriterThreadToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two above in turns, the order swapped every pair, so that the page cache's and the
// disk's moods fall on both alike; one untimed pair first, so that each side replaces a file
// of its own and neither times the making of a new one. "ratio" is the median of the pairs'
// speed ratios (plain time / writer time; 1 is as fast as the plain loop).
void BM_WriterThreadPairedWithPlainWrite(benchmark::State &state)
{
    std::vector<std::uint8_t> block(BlockBytes, 2);
    const std::string plainPath = TempFile("kelvara-bench-paired-plain.bin");
    const std::string writerPath = TempFile("kelvara-bench-paired-writer.bin");
    auto seconds = [](auto &&work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    PlainWriteFile(block, plainPath);
    WriterThreadFile(block, writerPath);
    std::vector<double> ratios;
    bool plainFirst = true;
    for (auto _ : state) {
        double plain = 0;
        double writer = 0;
        if (plainFirst) {
            plain = seconds([&] { PlainWriteFile(block, plainPath); });
            writer = seconds([&] { WriterThreadFile(block, writerPath); });
        } else {
            writer = seconds([&] { WriterThreadFile(block, writerPath); });
            plain = seconds([&] { PlainWriteFile(block, plainPath); });
        }
        plainFirst = !plainFirst;
        ratios.push_back(plain / writer);
    }
    std::filesystem::remove(plainPath);
    std::filesystem::remove(writerPath);
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_WriterThreadPairedWithPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

// Blocks of 1 MB offered at 200 MB/s for 10 s; the counter "lost" is the blocks the queue
// could not take.
void BM_PacedRun200MBps(benchmark::State &state)
{
    std::vector<std::uint8_t> block(BlockBytes, 3);
    const std::string path = TempFile("kelvara-bench-paced.bin");
    std::int64_t lost = 0;
    for (auto _ : state) {
        TDiskWriterThread writer(CreateSystemDiskWriterFiles());
        TWriteBehindStream stream(writer, path);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(5000) * i);
            if (!writer.Reserve(BlockBytes)) {
                ++lost;
                continue;
            }
            stream.WriteBuffer(block.data(), BlockBytes);
            stream.Commit();
            writer.ReleaseReservation();
        }
        stream.Close();
        writer.Drain();
    }
    std::filesystem::remove(path);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_PacedRun200MBps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The disk writer in the binary format, two INT16 sources of 262144 samples each (1 MiB a
// block together) delivered as one continuing stream every 5 ms for 10 s: 200 MB/s into a
// file of the temporary folder. "lost" is the sink's own count of blocks it could not queue.
void BM_PacedBinaryStream200MBps(benchmark::State &state)
{
    constexpr std::size_t SamplesPerSource = BlockBytes / 4;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "kelvara-bench-paced-stream";
    TManualMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    StreamFormatClasses() = {StreamFormatClassOf<TBINStreamFormat>()};
    const TComPtr<ISource> a = MakeSource(dtInt16, SamplesPerSource);
    const TComPtr<ISource> b = MakeSource(dtInt16, SamplesPerSource);
    for (ISource *source : {a.Get(), b.Get()}) {
        auto *bench = static_cast<bench::TBenchSource *>(source);
        bench->SetResolution(16);
        bench->SetSampleFrequency(double(SamplesPerSource) * 200);
    }
    std::int64_t lost = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto *writer = CreateObject<TSinkDiskWriter>();
        TComPtr<ISink> ref(static_cast<ISink *>(writer));
        writer->SetFormatIndex(0);
        dynamic_cast<TBINStreamFormat &>(*writer->StreamFormat()).SetOutputDataType(dtInt16);
        writer->SetAllSourcesInOne(true);
        writer->SetBaseFileName(WideString((folder / "run").u16string()));
        benchmark::DoNotOptimize(ref->ConnectSource(a.Get()));
        benchmark::DoNotOptimize(ref->ConnectSource(b.Get()));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(5000) * i);
            const std::uint32_t changes = ChangeNewData | (i > 0 ? ChangeStreamContinues : 0);
            static_cast<bench::TBenchSource *>(a.Get())->Changed(changes);
            static_cast<bench::TBenchSource *>(b.Get())->Changed(changes);
            loop.ProcessMessages();
        }
        writer->CloseFiles();
        writer->Writer().Drain();
        lost += writer->GetLostBlockCount();
        (void)ref->DisconnectSources();
        ref = nullptr;
        loop.ProcessMessages();
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            written += static_cast<std::int64_t>(entry.file_size());
        }
    }
    std::filesystem::remove_all(folder);
    FreeStreamFormatClasses();
    SetCurrentMessageLoop(nullptr);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["MB_written"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_PacedBinaryStream200MBps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
