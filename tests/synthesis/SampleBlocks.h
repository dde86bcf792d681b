#pragma once

// Runs the sample routine through its dispatch table for any pair of element types and
// hands back the stored elements as doubles, so that one table of cases covers every type.

#include "platform/rtl/ProgramRandom.h"
#include "synthesis/DoGenerate.h"
#include "synthesis/SampleReference.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelvara::testing {

template <typename TFn>
void WithElementType(TJXVarType type, TFn &&fn)
{
    switch (type) {
    case vtInt8:
        return fn(std::int8_t{});
    case vtInt16:
        return fn(std::int16_t{});
    case vtInt32:
        return fn(std::int32_t{});
    case vtInt64:
        return fn(std::int64_t{});
    case vtUInt8:
        return fn(std::uint8_t{});
    case vtUInt16:
        return fn(std::uint16_t{});
    case vtUInt32:
        return fn(std::uint32_t{});
    case vtUInt64:
        return fn(std::uint64_t{});
    case vtFloat32:
        return fn(float{});
    case vtFloat64:
        return fn(double{});
    default:
        throw std::logic_error("no element type");
    }
}

// Modulation samples of one element type, made from doubles that the type holds.
struct TInput
{
    TJXVarType type = vtUndefined;
    std::vector<unsigned char> bytes;
    std::vector<double> asDoubles; // each element as the routine reads it

    TInput() = default;
    TInput(TJXVarType elementType, const std::vector<double> &values)
        : type(elementType)
    {
        WithElementType(type, [&](auto zero) {
            using T = decltype(zero);
            bytes.resize(values.size() * sizeof(T));
            for (std::size_t i = 0; i < values.size(); ++i) {
                const T element = static_cast<T>(values[i]);
                std::memcpy(bytes.data() + i * sizeof(T), &element, sizeof(T));
                asDoubles.push_back(static_cast<double>(element));
            }
        });
    }
    const void *Data() const { return type == vtUndefined ? nullptr : bytes.data(); }
    std::optional<std::vector<double>> Reference() const
    {
        return type == vtUndefined ? std::nullopt : std::optional(asDoubles);
    }
};

// One call of the routine and what it left.
struct TBlock
{
    TJXVarType outputType = vtFloat64;
    int count = 0;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    double phase = 0.0;
    std::uint32_t stateBefore = 0;
    std::uint32_t stateAfter = 0;
    std::vector<unsigned char> bytes;

    // Fills the output with a marker byte, runs and records; exceptions pass through with
    // the output as the routine left it.
    void Run(const TInput &input, const reference::TSettings &s, std::uint32_t state = 12345)
    {
        bytes.assign(count * JXVarTypeSize(outputType) + 1, 0xA5);
        stateBefore = state;
        SetRandomState(state);
        const TDoGenerateProc proc = DoGenerateProc(input.type, outputType);
        try {
            proc(input.Data(),
                 bytes.data(),
                 count,
                 rangeMin,
                 rangeMax,
                 s.type,
                 s.slope,
                 s.increment,
                 phase,
                 s.amplitude,
                 s.offset,
                 s.symmetry,
                 s.noise);
        } catch (...) {
            stateAfter = RandomState();
            throw;
        }
        stateAfter = RandomState();
    }
    std::vector<double> Stored() const
    {
        std::vector<double> values;
        WithElementType(outputType, [&](auto zero) {
            using T = decltype(zero);
            for (int i = 0; i < count; ++i) {
                T element;
                std::memcpy(&element, bytes.data() + i * sizeof(T), sizeof(T));
                values.push_back(static_cast<double>(element));
            }
        });
        return values;
    }
    // True while element i still holds the marker bytes.
    bool Untouched(int i) const
    {
        const int size = JXVarTypeSize(outputType);
        for (int j = 0; j < size; ++j) {
            if (bytes[i * size + j] != 0xA5) {
                return false;
            }
        }
        return true;
    }
    // The reference for the same call.
    reference::TResult Expected(const TInput &input,
                                const reference::TSettings &s,
                                double rangeMinIn,
                                double rangeMaxIn,
                                double phaseIn) const
    {
        reference::TResult result;
        WithElementType(outputType, [&](auto zero) {
            result = reference::Generate<decltype(zero)>(
                input.Reference(), count, rangeMinIn, rangeMaxIn, s, phaseIn, stateBefore);
        });
        return result;
    }
};

} // namespace kelvara::testing
