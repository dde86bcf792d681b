#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// The processor's identity as its identification instruction reports it (x86 only; zero
// elsewhere): the family with its extended part added, the model with its extended part
// placed above it, and the stepping.
struct TCpuIdentity
{
    std::uint32_t Family = 0;
    std::uint32_t Model = 0;
    std::uint32_t Stepping = 0;
};
TCpuIdentity GetCpuIdentity() noexcept;

// The vector features the processor has, in this fixed order, each present only when
// available: "sse", "sse2", "sse3", "ssse3", "sse41", "sse42", "avx", "avx2", "avx512f",
// "avx512bw", "avw512dq" (the name the update server knows the AVX-512 DQ feature by),
// "fma3". Empty on processors other than x86.
std::vector<std::string> GetCpuFeatureNames();

} // namespace kelvara
