#pragma once

#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXRecords.h"

#include <cstdint>
#include <type_traits>

namespace kelvara {

// Stands for a regular axis where a kernel is chosen by its index type.
struct TRegularAxisIndex
{};

// Runs Kernel::Regular on a regular axis and Kernel::Indexed over stored indices; 0 for a
// block without samples.
template <class Kernel, class Index, class Args>
std::int64_t RunResamplingKernel(const Args &args)
{
    if (args.nCount < 1) {
        return 0;
    }
    if constexpr (std::is_same_v<Index, TRegularAxisIndex>) {
        return Kernel::Regular(args);
    } else {
        return Kernel::Indexed(args);
    }
}

// Picks K<In, Out, Index>::Run for the linear family of resampling methods: Float32 output
// for Int8, Int16, UInt8, UInt16 and Float32 input, Float64 output for every number but
// UInt64; Index is TRegularAxisIndex (nIndexBits 0), TIndex32 or TIndex64. Nil for any other
// combination.
template <template <class, class, class> class K, class TKernel>
TKernel PickResamplingKernel(TJXVarType aInputType, TJXVarType aOutputType, int nIndexBits)
{
    return VisitElementKind(aInputType, [&](auto kind) -> TKernel {
        using KIn = decltype(kind);
        if constexpr (KIn::Class != TElementClass::Number || KIn::Type == vtUInt64) {
            return nullptr;
        } else {
            using In = typename KIn::Element;
            auto byIndex = [&]<class Out>() -> TKernel {
                switch (nIndexBits) {
                case 0:
                    return &K<In, Out, TRegularAxisIndex>::Run;
                case 32:
                    return &K<In, Out, TIndex32>::Run;
                case 64:
                    return &K<In, Out, TIndex64>::Run;
                default:
                    return nullptr;
                }
            };
            constexpr bool bNarrow = KIn::Type == vtInt8 || KIn::Type == vtInt16
                                     || KIn::Type == vtUInt8 || KIn::Type == vtUInt16
                                     || KIn::Type == vtFloat32;
            if (aOutputType == vtFloat64) {
                return byIndex.template operator()<double>();
            }
            if constexpr (bNarrow) {
                if (aOutputType == vtFloat32) {
                    return byIndex.template operator()<float>();
                }
            }
            return nullptr;
        }
    });
}

} // namespace kelvara
