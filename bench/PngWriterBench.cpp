// The program's PNG writer against Qt's, both writing the same 2000 × 1500 graph-like
// picture into memory: a dark background, a grid, a sine and a noisy trace. Each reports
// the file's size in the counter "bytes". The machine is shared, so run interleaved
// repetitions, e.g.
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// and compare the medians.
#include "common/TPngWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kelvara {
namespace {

constexpr std::int32_t Width = 2000;
constexpr std::int32_t Height = 1500;

// A trace drawn as vertical spans between neighbouring points, as a graph joins its samples.
void DrawTrace(QImage &image, const std::vector<std::int32_t> &ys, QRgb color)
{
    for (std::int32_t x = 1; x < Width; ++x) {
        const auto [low, high] =
            std::minmax(ys[static_cast<std::size_t>(x - 1)], ys[static_cast<std::size_t>(x)]);
        for (std::int32_t y = std::max(low, 0); y <= std::min(high, Height - 1); ++y) {
            image.setPixel(x, y, color);
        }
    }
}

const QImage &GraphPicture()
{
    static const QImage picture = [] {
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0x20));
        for (std::int32_t y = 0; y < Height; ++y) {
            for (std::int32_t x = 0; x < Width; ++x) {
                if (x % 100 == 0 || y % 100 == 0) {
                    image.setPixel(x, y, qRgb(0x60, 0x60, 0x60));
                }
            }
        }
        std::vector<std::int32_t> sine(Width);
        std::vector<std::int32_t> noisy(Width);
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, 12.0);
        for (std::int32_t x = 0; x < Width; ++x) {
            sine[static_cast<std::size_t>(x)] =
                static_cast<std::int32_t>(450 + 300 * std::sin(x * 0.01));
            noisy[static_cast<std::size_t>(x)] =
                static_cast<std::int32_t>(1100 + 150 * std::sin(x * 0.003) + noise(random));
        }
        DrawTrace(image, sine, qRgb(0xFF, 0xFF, 0x00));
        DrawTrace(image, noisy, qRgb(0x00, 0xFF, 0x80));
        return image;
    }();
    return picture;
}

void BM_OwnPng(benchmark::State &state)
{
    const QImage &image = GraphPicture();
    const std::span<const std::uint32_t> pixels(
        reinterpret_cast<const std::uint32_t *>(image.constBits()),
        static_cast<std::size_t>(Width) * Height);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> file;
        TPngWriter::Encode(Width, Height, pixels, [&file](std::span<const std::uint8_t> piece) {
            file.insert(file.end(), piece.begin(), piece.end());
        });
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OwnPng)->Unit(benchmark::kMillisecond);

// Reference: Qt's PNG writer at its default settings.
void BM_QtPng(benchmark::State &state)
{
    const QImage &image = GraphPicture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            state.SkipWithError("Qt's PNG writer failed");
            break;
        }
        bytes = static_cast<std::size_t>(file.size());
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QtPng)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kelvara
