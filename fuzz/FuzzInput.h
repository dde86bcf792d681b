#pragma once

// The reading of a fuzz input that the targets building values from it share.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvara::fuzz {

// Values taken from the front of the input; past its end they read as zeros.
class TInputReader
{
public:
    TInputReader(const std::uint8_t *data, std::size_t size)
        : FData(data)
        , FSize(size)
    {}

    template <class T>
    T Take()
    {
        T v{};
        const std::size_t n = std::min(sizeof(T), FSize - FPos);
        std::memcpy(&v, FData + FPos, n);
        FPos += n;
        return v;
    }
    // A double that is mostly a small number (for a kind byte below `smallBelow`, an Int16
    // over 1 + (kind % steps) * factor), sometimes any bit pattern.
    double Number(int smallBelow = 220, int steps = 8, int factor = 3)
    {
        const auto kind = Take<std::uint8_t>();
        if (kind < smallBelow) {
            return double(Take<std::int16_t>()) / double(1 + (kind % steps) * factor);
        }
        return Take<double>();
    }
    // n bytes, the input's own as far as it reaches, then a repeating pattern.
    void Fill(void *target, std::size_t n)
    {
        auto *bytes = static_cast<std::uint8_t *>(target);
        for (std::size_t i = 0; i < n; ++i) {
            bytes[i] = FPos < FSize ? FData[FPos++] : static_cast<std::uint8_t>(i * 37);
        }
    }
    std::size_t Left() const { return FSize - FPos; }
    const std::uint8_t *Rest(std::size_t &size) const
    {
        size = FSize - FPos;
        return FData + FPos;
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

[[noreturn]] inline void Fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace kelvara::fuzz
