// The CSV, binary and WAVE writers beside plain references measured in the same run: CSV
// rows of a relative time and one FLOAT32 value against a loop of fprintf into the same kind
// of file; the binary export of one FLOAT64 source of 10^7 samples as FLOAT64 and the WAVE
// export of two FLOAT64 sources as 16-bit PCM, each against a plain write() of the same
// bytes into the same folder.
#include "BenchSource.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "files/ASCIIData.h"
#include "files/TBINFileFormat.h"
#include "files/TTextFileWriter.h"
#include "files/TWAVFileFormat.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::size_t Samples = 10'000'000;
constexpr std::size_t Rows = 2'000'000;

std::filesystem::path Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "kelvara-export-bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

TComPtr<ISource> MakeSource(std::size_t count, std::uint32_t seed)
{
    RegisterRangeVariantType();
    auto *source = CreateObject<bench::TBenchSource>();
    TComPtr<ISource> ref(source);
    source->SetDataTypeSI(dtFloat64);
    source->SetResolution(16);
    source->SetMinVal(-1);
    source->SetMaxVal(1);
    source->SetSampleFrequency(1e6);
    source->Samples.resize(count);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1, 1);
    for (double &sample : source->Samples) {
        sample = value(random);
    }
    source->SetDataSize(static_cast<std::int64_t>(count));
    return ref;
}

void PlainWrite(benchmark::State &state, std::size_t bytes)
{
    const std::vector<std::uint8_t> data(bytes, 0x5A);
    const std::string path = (Folder() / "plain.bin").string();
    for (auto _ : state) {
        const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        benchmark::DoNotOptimize(::write(file, data.data(), data.size()));
        ::close(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Float32 values as the CSV rows hold them, and their source.
struct TFloatSource
{
    std::vector<float> Values;
    TComPtr<ISource> Source;
};

TFloatSource MakeFloatSource()
{
    TFloatSource result;
    result.Values.resize(Rows);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<float> value(-10, 10);
    for (float &v : result.Values) {
        v = value(random);
    }
    result.Source = MakeSource(Rows / 2 + 1, 1);
    auto *source = static_cast<bench::TBenchSource *>(result.Source.Get());
    std::memcpy(source->Samples.data(), result.Values.data(), Rows * sizeof(float));
    source->SetDataTypeSI(dtFloat32);
    source->SetMinVal(-10);
    source->SetMaxVal(10);
    source->SetSampleFrequency(1000);
    source->SetDataSize(static_cast<std::int64_t>(Rows));
    return result;
}

void BM_FprintfRows(benchmark::State &state)
{
    const TFloatSource data = MakeFloatSource();
    const std::string path = (Folder() / "fprintf.csv").string();
    for (auto _ : state) {
        FILE *file = std::fopen(path.c_str(), "wb");
        for (std::size_t k = 0; k < Rows; ++k) {
            std::fprintf(file, "%.15g;%.8g\r\n", static_cast<double>(k) * 0.001,
                         static_cast<double>(data.Values[k]));
        }
        std::fclose(file);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Rows));
}
BENCHMARK(BM_FprintfRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteCSVRows(benchmark::State &state)
{
    const TFloatSource data = MakeFloatSource();
    ISource *source = data.Source.Get();
    const WideString path = WideString((Folder() / "rows.csv").u16string());
    TCSVTiming timing;
    timing.Step = 0.001;
    for (auto _ : state) {
        TFileStream file(path, fmCreate);
        TTextFileWriter writer(file);
        benchmark::DoNotOptimize(WriteCSVRows(writer, std::span(&source, 1), 0,
                                              static_cast<std::int64_t>(Rows), timing, TCSVOptions{}));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Rows));
}
BENCHMARK(BM_WriteCSVRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteDoubles(benchmark::State &state)
{
    PlainWrite(state, Samples * 8);
}
BENCHMARK(BM_PlainWriteDoubles)->Unit(benchmark::kMillisecond)->UseRealTime();

// One FLOAT64 source saved as a binary file of FLOAT64 samples.
struct TBinaryExport
{
    TComPtr<ISource> Source = MakeSource(Samples, 7);
    std::vector<TComPtr<IInterface>> Objects{TComPtr<IInterface>(Source.Get())};
    TBINFileFormat Format;
    TMemIniFile Options;
    TBinaryExport() { Options.WriteString(u"Binary files", u"DataType", u"FLOAT64"); }
    bool Save(const WideString &path) { return Format.SaveObjectData(Objects, path, &Options); }
};

// Two FLOAT64 sources saved as a 16-bit stereo WAVE file.
struct TWAVExport
{
    TComPtr<ISource> Left = MakeSource(Samples, 7);
    TComPtr<ISource> Right = MakeSource(Samples, 8);
    std::vector<TComPtr<IInterface>> Objects{TComPtr<IInterface>(Left.Get()),
                                             TComPtr<IInterface>(Right.Get())};
    TWAVFileFormat Format;
    bool Save(const WideString &path) { return Format.SaveObjectData(Objects, path, nullptr); }
};

void BM_BinaryExportFloat64(benchmark::State &state)
{
    TBinaryExport exporter;
    const WideString path = WideString((Folder() / "export.bin").u16string());
    for (auto _ : state) {
        benchmark::DoNotOptimize(exporter.Save(path));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Samples * 8));
}
BENCHMARK(BM_BinaryExportFloat64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteStereoPCM16(benchmark::State &state)
{
    PlainWrite(state, Samples * 4 + 44);
}
BENCHMARK(BM_PlainWriteStereoPCM16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WAVExportStereoPCM16(benchmark::State &state)
{
    TWAVExport exporter;
    const WideString path = WideString((Folder() / "export.wav").u16string());
    for (auto _ : state) {
        benchmark::DoNotOptimize(exporter.Save(path));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Samples * 4 + 44));
}
BENCHMARK(BM_WAVExportStereoPCM16)->Unit(benchmark::kMillisecond)->UseRealTime();

// Real time and the process's CPU time of one call, in seconds: the CPU time counts the
// thread that writes a save's bytes beside the one that converts them.
struct TTimes
{
    double Real = 0;
    double Cpu = 0;
};

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TTimes Timed(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ProcessCpuSeconds() - cpu};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The export and a plain write() of the same number of bytes in turns, the order swapped
// every pair, so that the page cache's and the disk's moods fall on both alike. One untimed
// pair first: then each side replaces a file of its own size whose pages the cache holds,
// and neither times the making of a new file. Counters: the medians of the pairs' speed
// ratios (plain time / export time; 1 is as fast as the plain write) in real and in CPU time.
void PairedWithPlainWrite(benchmark::State &state,
                          std::size_t bytes,
                          const std::filesystem::path &exportPath,
                          const std::function<void()> &save)
{
    const std::vector<std::uint8_t> data(bytes, 0x5A);
    const std::string path = (Folder() / "paired-plain.bin").string();
    auto plain = [&] {
        const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        benchmark::DoNotOptimize(::write(file, data.data(), data.size()));
        ::close(file);
    };
    plain();
    save();
    std::vector<double> real, cpu;
    bool plainFirst = true;
    for (auto _ : state) {
        TTimes p, e;
        if (plainFirst) {
            p = Timed(plain);
            e = Timed(save);
        } else {
            e = Timed(save);
            p = Timed(plain);
        }
        plainFirst = !plainFirst;
        real.push_back(p.Real / e.Real);
        cpu.push_back(p.Cpu / e.Cpu);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(exportPath);
    state.counters["ratio_real"] = Median(real);
    state.counters["ratio_cpu"] = Median(cpu);
}

void BM_BinaryExportFloat64PairedWithPlainWrite(benchmark::State &state)
{
    TBinaryExport exporter;
    const std::filesystem::path file = Folder() / "paired-export.bin";
    const WideString path = WideString(file.u16string());
    PairedWithPlainWrite(state, Samples * 8, file, [&] { benchmark::DoNotOptimize(exporter.Save(path)); });
}
BENCHMARK(BM_BinaryExportFloat64PairedWithPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_WAVExportStereoPCM16PairedWithPlainWrite(benchmark::State &state)
{
    TWAVExport exporter;
    const std::filesystem::path file = Folder() / "paired-export.wav";
    const WideString path = WideString(file.u16string());
    PairedWithPlainWrite(state, Samples * 4 + 44, file, [&] { benchmark::DoNotOptimize(exporter.Save(path)); });
}
BENCHMARK(BM_WAVExportStereoPCM16PairedWithPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
