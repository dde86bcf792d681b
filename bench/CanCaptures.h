#pragma once

// The 10^8-sample CAN captures of the decoder benchmarks, made by the test encoders, and the
// plain read (a summing loop) that each benchmark runs beside the decoding of the same bytes.

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "support/CanFrameEncoder.h"
#include "support/SignalRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace kelvara::bench_can {

constexpr std::int64_t SampleCount = 100'000'000;
constexpr double SampleRate = 10e6;

// Half load: 500 kbit/s, random base and extended frames, each followed by as many idle
// bits as it has. Full load: 1 Mbit/s, frames back to back with only their own trailer.
enum TCapture : std::int64_t { cpHalfLoad = 0, cpFullLoad = 1, cpIdle = 2 };

inline double BitRateOf(TCapture capture)
{
    return capture == cpFullLoad ? 1e6 : 500e3;
}

// The capture's bit timeline.
inline std::vector<bool> Bits(TCapture capture)
{
    const auto samplesPerBit = static_cast<std::int64_t>(SampleRate / BitRateOf(capture));
    const auto count = static_cast<std::size_t>(SampleCount / samplesPerBit);
    std::vector<bool> b(40, true);
    std::mt19937_64 random(2026);
    while (capture != cpIdle && b.size() < count) {
        test::TCanFrameFields f;
        f.bExtended = random() % 2 == 0;
        f.nID = static_cast<std::uint32_t>(random() & (f.bExtended ? 0x1FFFFFFF : 0x7FF));
        f.nDLC = static_cast<std::uint8_t>(random() % 9);
        for (std::uint8_t &byte : f.data) {
            byte = static_cast<std::uint8_t>(random());
        }
        const test::TBits frame = test::CanFrameBits(f);
        b.insert(b.end(), frame.begin(), frame.end());
        if (capture == cpHalfLoad) {
            b.insert(b.end(), frame.size(), true);
        }
    }
    b.resize(count, true);
    return b;
}

// The capture as samples of T (volts, or codes of 0.02 V under a gain view for integers),
// rendered piece by piece so that no second copy of the samples is held.
template <class T>
TComPtr<IJXData> Capture(TCapture capture)
{
    const std::vector<bool> bits = Bits(capture);
    test::TRenderSettings settings;
    settings.dBitRate = BitRateOf(capture);
    const auto samplesPerBit = static_cast<std::size_t>(SampleRate / settings.dBitRate);
    TComPtr<IArrayNew> array = TJXArray::CreateForOverwrite(JXVarTypeOf<T>, SampleCount, 0);
    {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        T *x = static_cast<T *>(access->GetDataPointer());
        constexpr std::size_t Piece = 1 << 16;
        for (std::size_t from = 0; from < bits.size(); from += Piece) {
            const std::vector<bool> part(bits.begin() + static_cast<std::ptrdiff_t>(from),
                                         bits.begin() + static_cast<std::ptrdiff_t>(std::min(bits.size(), from + Piece)));
            const std::vector<double> volts = test::RenderLevels(part, settings);
            for (std::size_t i = 0; i < volts.size(); ++i) {
                x[from * samplesPerBit + i] = std::is_integral_v<T> ? static_cast<T>(volts[i] / 0.02)
                                                                    : static_cast<T>(volts[i]);
            }
        }
    }
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1 / SampleRate);
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(array);
    data->SetBase(axis);
    data->SetFlags(5);
    if constexpr (std::is_integral_v<T>) {
        return NewData<TJXDataScaler>(TComPtr<IJXData>(data), 0.02, 0.0, WideString(u"V"));
    } else {
        return data;
    }
}

// The plain read of the capture's raw samples: a sum over every sample, eight sums at a time
// so the loop streams.
template <class T>
void PlainRead(benchmark::State &state, IJXData *data)
{
    TComPtr<IJXData> plain(data);
    if (const TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data)) {
        plain = scaled->GetPlainData();
    }
    const TComPtr<IArrayNewAccessor> access = plain->GetArray()->GetAccessor();
    const T *x = static_cast<const T *>(access->GetDataPointer());
    // Integers wrap in unsigned 32-bit sums, which the vectoriser widens to cheaply.
    using TSum = std::conditional_t<std::is_integral_v<T>, std::uint32_t, T>;
    for (auto _ : state) {
        TSum sums[8] = {};
        for (std::int64_t i = 0; i < SampleCount; i += 8) {
            for (int k = 0; k < 8; ++k) {
                sums[k] += static_cast<TSum>(x[i + k]);
            }
        }
        TSum total = 0;
        for (const TSum s : sums) {
            total += s;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}

} // namespace kelvara::bench_can
