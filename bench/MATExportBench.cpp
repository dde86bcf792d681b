// The MAT export beside plain references measured in the same run: one FLOAT64 source of
// 10^7 samples saved as double (one write of the samples) and as single (a 12-bit source,
// converted in pieces), each against a plain write() of the same bytes into the same
// folder, and the conversion alone.
#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "files/TMATFileFormat.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using namespace kelvara;

// Times TMATFileFormat saving ten million random samples, raw writes of as many sample bytes, and
// ConvertSamples on its own. MakeSource builds the in-memory source, whose resolution separates
// the double export from the single one, and Folder supplies the directory for both kinds of file.
// Sources and buffers are prepared before the timing loops, but opening and closing the file
// counts towards the plain write.
constexpr std::size_t Samples = 10'000'000;

std::filesystem::path Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "kelvara-mat-bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The typed pointer reaches the set-up members while ref owns the object. The declared data size
// has to equal the length of Samples, and the values stay inside the declared range of -1 to 1.
TComPtr<ISource> MakeSource(std::int32_t resolution)
{
    RegisterRangeVariantType();
    auto *source = CreateObject<bench::TBenchSource>();
    TComPtr<ISource> ref(source);
    source->SetDataTypeSI(dtFloat64);
    source->SetResolution(resolution);
    source->SetMinVal(-1);
    source->SetMaxVal(1);
    source->Samples.resize(Samples);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1, 1);
    for (double &sample : source->Samples) {
        sample = value(random);
    }
    source->SetDataSize(static_cast<std::int64_t>(Samples));
    return ref;
}

void PlainWrite(benchmark::State &state, std::size_t bytes)
{
    const std::vector<std::uint8_t> data(bytes, 0x5A);
    const std::string path = (Folder() / "plain.bin").string();
    for (auto _ : state) {
        // O_TRUNC empties the file left by the previous pass, so each pass writes the full length
        // again. Without an fsync the time ends when the kernel has taken the bytes, not when they
        // are on the disk.
        const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        benchmark::DoNotOptimize(::write(file, data.data(), data.size()));
        ::close(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// sampleBytes only scales the reported throughput, so it must match the format that the resolution
// leads to: 48 goes with 8 bytes, 12 with 4.
void Export(benchmark::State &state, std::int32_t resolution, std::size_t sampleBytes)
{
    const TComPtr<ISource> source = MakeSource(resolution);
    const std::vector<TComPtr<IInterface>> objects{TComPtr<IInterface>(source.Get())};
    TMATFileFormat format;
    const WideString path = WideString((Folder() / "export.mat").u16string());
    for (auto _ : state) {
        benchmark::DoNotOptimize(format.SaveObjectData(objects, path, nullptr));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Samples * sampleBytes));
}

void BM_PlainWriteDoubles(benchmark::State &state)
{
    PlainWrite(state, Samples * 8);
}
// Real time is used because a write can wait in the kernel, which processor time would leave out.
BENCHMARK(BM_PlainWriteDoubles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportFloat64AsDouble(benchmark::State &state)
{
    Export(state, 48, 8);
}
BENCHMARK(BM_ExportFloat64AsDouble)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteSingles(benchmark::State &state)
{
    PlainWrite(state, Samples * 4);
}
BENCHMARK(BM_PlainWriteSingles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Export12BitAsSingle(benchmark::State &state)
{
    Export(state, 12, 4);
}
BENCHMARK(BM_Export12BitAsSingle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion alone, in the export's pieces of 8192 samples.
void BM_ConvertFloat64ToSingleInPieces(benchmark::State &state)
{
    const TComPtr<ISource> source = MakeSource(12);
    const auto *data = static_cast<const double *>(source->GetDataPointer());
    std::vector<float> buffer(8192);
    for (auto _ : state) {
        // 10,000,000 samples make 1220 full pieces and a last one of 5760, which std::min keeps
        // from reading past the end.
        for (std::size_t done = 0; done < Samples; done += buffer.size()) {
            const auto piece = static_cast<std::uint32_t>(std::min(buffer.size(), Samples - done));
            ConvertSamples(data + done, buffer.data(), dtFloat64, dtFloat32, piece, -1, 1);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Samples));
}
BENCHMARK(BM_ConvertFloat64ToSingleInPieces)->Unit(benchmark::kMillisecond);

} // namespace
