/*
 * Converts one double to the array's element kind, then fills raw memory with it in a loop run at
 * the active instruction-set level.
 */
#include "data/arrays/ArrayFill.h"

#include "data/arrays/ArrayKernels_p.h"
#include "data/arrays/JXElementKind.h"

#include <algorithm>

namespace kelvara {

using kernels::AtKernelLevel;
using kernels::ElementFromDouble;

void FillValues(void *data, TJXVarType elementType, std::int32_t count, double value)
{
    // Returning before the conversion means an empty fill raises nothing, even for a NaN.
    if (count <= 0) {
        return;
    }
    VisitElementKind(elementType, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::HasValue) {
            using T = typename K::Field;
            const T element = ElementFromDouble<T>(value);
            AtKernelLevel([&] { std::fill_n(static_cast<T *>(data), count, element); });
        }
    });
}

} // namespace kelvara
