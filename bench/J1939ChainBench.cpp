// The J1939 chain on one block of 10^6 decoded CAN frames with five parameters (three of
// group 61444, two of 65262), beside the plain loop that reads the same five fields of the
// same records into arrays in the same run. The frames are a seeded mix of the two groups;
// one in ten is a base frame and one in a hundred carries an error flag. The allocator keeps
// every freed block on its heap on both sides, so that page faults of fresh memory (slow on
// virtual machines) do not hide the loops.
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

using namespace kelvara;

constexpr std::int32_t FrameCount = 1'000'000;

const bool HeapKept = [] {
    return mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1;
}();

struct TParameter
{
    std::uint32_t PGN;
    std::uint32_t SPN;
    TFieldInfo Info;
};

const std::vector<TParameter> &Parameters()
{
    static const std::vector<TParameter> parameters{
        {61444, 190, J1939FieldInfo(24, 16, 0.125, 0, 0, 8031.875, u"rpm")},
        {61444, 513, J1939FieldInfo(16, 8, 1, -125, -125, 125, u"%")},
        {61444, 899, J1939FieldInfo(0, 4, 1, 0, 0, 0, u"")},
        {65262, 110, J1939FieldInfo(0, 8, 1, -40, -40, 210, u"°C")},
        {65262, 175, J1939FieldInfo(16, 16, 0.03125, -273, -273, 1734.96875, u"°C")},
    };
    return parameters;
}

const std::vector<TCANMessage> &Frames()
{
    static const std::vector<TCANMessage> frames = [] {
        std::vector<TCANMessage> v(FrameCount);
        std::mt19937 random(1939);
        for (std::int32_t i = 0; i < FrameCount; ++i) {
            TCANMessage &frame = v[static_cast<std::size_t>(i)];
            frame = TCANMessage{};
            const bool base = i % 10 == 3;
            frame.bIDE = base ? WordBool(0) : WordBoolTrue;
            frame.dwID = base ? 0x123 : (random() & 1) ? 0x0CF00400 : 0x18FEEE00;
            frame.wDLC = 8;
            frame.dwFlags = i % 100 == 7 ? CAN_ERR_CRC : 0;
            for (std::uint8_t &byte : frame.byarData) {
                byte = static_cast<std::uint8_t>(random());
            }
        }
        return v;
    }();
    return frames;
}

TComPtr<IJXData> Block()
{
    const TComPtr<IArrayNew> array = TJXArray::CreateEx(
        vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), FrameCount, 0);
    {
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        std::memcpy(
            accessor->GetDataPointer(), Frames().data(), Frames().size() * sizeof(TCANMessage));
    }
    const TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(array);
    data->SetFlags(DataFlagContinuous | DataFlagEnds);
    return TComPtr<IJXData>(data.Get());
}

void PlainLoop(benchmark::State &state)
{
    const std::vector<TCANMessage> &frames = Frames();
    const std::vector<TParameter> &parameters = Parameters();
    for (auto _ : state) {
        std::vector<std::vector<std::uint16_t>> values(parameters.size());
        for (const TCANMessage &frame : frames) {
            if ((frame.bIDE == WordBool(0)) || (frame.dwFlags & 0xC3FF) != 0) {
                continue;
            }
            const std::uint32_t pgn = (frame.dwID & 0x3FFFF00) >> 8;
            std::uint64_t word;
            std::memcpy(&word, frame.byarData, 8);
            for (std::size_t p = 0; p < parameters.size(); ++p) {
                const TFieldInfo &info = parameters[p].Info;
                if (parameters[p].PGN == pgn) {
                    const std::uint32_t start = info.wOffset - 112u;
                    values[p].push_back(static_cast<std::uint16_t>(
                        (word >> start) & ((std::uint64_t(1) << info.wSize) - 1)));
                }
            }
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

void J1939Chain(benchmark::State &state)
{
    const TComPtr<IJXData> block = Block();
    const TComPtr<TWorkerJ1939Ex> chain = NewWorker<TWorkerJ1939Ex>();
    for (const TParameter &parameter : Parameters()) {
        chain->AddOutputValue(parameter.PGN, parameter.SPN, parameter.Info);
    }
    for (auto _ : state) {
        std::vector<TComPtr<IJXData>> results(Parameters().size());
        std::vector<PIJXData> slots;
        for (TComPtr<IJXData> &result : results) {
            slots.push_back(&result);
        }
        chain->Process(block.Get(), slots);
        benchmark::DoNotOptimize(results.data());
    }
    chain->Free();
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(J1939Chain)->Unit(benchmark::kMillisecond);

} // namespace
