#include "data/arrays/ArrayConvert.h"

#include "data/arrays/ArrayConvert_p.h"
#include "data/arrays/JXElementKind.h"

#include <cstring>

KELVARA_CONVERT_FROM_SIGNED(extern)
KELVARA_CONVERT_FROM_UNSIGNED(extern)
KELVARA_CONVERT_FROM_FLOAT(extern)

namespace kelvara {
namespace {

using convert_detail::ConvertRun;

// The element types the kernels read and write: those with one numeric value and the
// sections, but no fractional index or section; 8-bit Booleans are only written, UInt64
// elements only read. A section converts as its two fields and pairs only with a section.
template <class K>
constexpr bool Converts = (K::HasValue || K::Class == TElementClass::Section)
                          && !(K::Class != TElementClass::Number && K::HasFloatField);
template <class K>
constexpr bool ConvertsFrom = Converts<K> &&K::Type != vtBool8;
template <class K>
constexpr bool ConvertsTo = Converts<K> &&K::Type != vtUInt64;
template <class S, class D>
constexpr bool ConvertsPair =
    ConvertsFrom<S> &&ConvertsTo<
        D> && (S::Class == TElementClass::Section) == (D::Class == TElementClass::Section);

} // namespace

bool ConvertValues(const void *srcData,
                   void *dstData,
                   TJXVarType srcType,
                   TJXVarType dstType,
                   std::int32_t count,
                   double gain,
                   double offset)
{
    if (srcType >= JXVarTypeCount || dstType >= JXVarTypeCount) {
        return false;
    }
    if (srcType == dstType && gain == 1.0 && offset == 0.0) {
        if (srcData != dstData && count > 0) {
            std::memmove(dstData,
                         srcData,
                         static_cast<std::size_t>(count)
                             * static_cast<std::size_t>(JXVarTypeSize(srcType)));
        }
        return true;
    }
    return VisitElementKinds(srcType, dstType, [&](auto source, auto destination) {
        using S = decltype(source);
        using D = decltype(destination);
        if constexpr (ConvertsPair<S, D>) {
            const std::int64_t n = std::int64_t(count) * S::Fields;
            ConvertRun<typename S::Field, typename D::Field>(srcData, dstData, n, gain, offset);
            return true;
        } else {
            return false;
        }
    });
}

} // namespace kelvara
