/*
 * Describes sample type codes from one table and fills, tests, clamps and scales raw sample
 * buffers. The lookups for size, text and variant type go through FindType, which accepts either
 * code of a type, while FlagTypeIndex accepts flag codes only. The range functions share
 * TopOfRange for the upper limit and WithFloatSamples to turn an untyped buffer into floats or
 * doubles. Apart from the constant table there is no shared state, so calls can come in any order.
 */
#include "common/SampleRoutines.h"

#include "common/SampleRoutines_p.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace kelvara {

using sample_detail::IsFloatType;

namespace {

// One row of SampleTypes: the two codes of a type with its storage size, name and variant element
// type.
struct TSampleType
{
    std::uint32_t OldCode; // 0: none
    std::uint32_t FlagCode;
    std::int32_t Size;
    const char16_t *Text;
    TVarType VarType; // 0: none
};

// The order of the rows matters: StrToDataType computes indexes from it, with signed integers
// starting at 0, unsigned at 4 and floats at 8, widths ascending within each group. A row inserted
// or moved here needs the same change there.
constexpr std::array<TSampleType, 11> SampleTypes = {{
    {dtOldInt8, dtInt8, 1, u"INT8", VT_I1},
    {dtOldInt16, dtInt16, 2, u"INT16", VT_I2},
    {dtOldInt32, dtInt32, 4, u"INT32", VT_I4},
    {dtOldInt64, dtInt64, 8, u"INT64", VT_I8},
    {dtOldUInt8, dtUInt8, 1, u"UINT8", VT_UI1},
    {dtOldUInt16, dtUInt16, 2, u"UINT16", VT_UI2},
    {dtOldUInt32, dtUInt32, 4, u"UINT32", VT_UI4},
    {0, dtUInt64, 8, u"UINT64", VT_EMPTY},
    {dtOldFloat32, dtFloat32, 4, u"FLOAT32", VT_R4},
    {dtOldFloat64, dtFloat64, 8, u"FLOAT64", VT_R8},
    {dtOldFloat80, dtFloat80, 8, u"FLOAT80", VT_EMPTY},
}};

// Either code of a type; nullptr for unknown codes.
const TSampleType *FindType(std::uint32_t dataType) noexcept
{
    // Without this test 0 would match the UINT64 row, whose older code is 0 for lack of one.
    if (dataType == 0) {
        return nullptr;
    }
    for (const TSampleType &type : SampleTypes) {
        if (type.OldCode == dataType || type.FlagCode == dataType) {
            return &type;
        }
    }
    return nullptr;
}

// The top of the range tests, RangeMin + (RangeMax - RangeMin) * f(bits); false for a bit
// count other than 0, 8, 16, 32, 64.
bool TopOfRange(double rangeMin, double rangeMax, std::int32_t bits, double &top) noexcept
{
    double factor;
    switch (bits) {
    case 0:
    case 64:
        // 0 and 64 bits use the full range; for 64 the exact factor 1 - 2^-64 would round to 1 in
        // a double anyway.
        factor = 1;
        break;
    case 8:
    case 16:
    case 32:
        // For 8 bits this is 255/256, so a range of -1..1 has its top at -1 + 2 * 0.99609375 =
        // 0.9921875.
        factor = 1 - std::ldexp(1.0, -bits);
        break;
    default:
        // Leaves top unset, so callers must check the answer before using it.
        return false;
    }
    top = rangeMin + (rangeMax - rangeMin) * factor;
    return true;
}

// Calls f with the samples of a float type as float or double (const when `data` is);
// nothing for other types.
template <class Void, class F>
void WithFloatSamples(Void *data, std::uint32_t dataType, std::uint32_t count, F &&f)
{
    // Constness follows the pointer passed in: the tests hand over const data, ClampFloatSamples
    // writable data.
    constexpr bool isConst = std::is_const_v<Void>;
    using Single = std::conditional_t<isConst, const float, float>;
    using Double = std::conditional_t<isConst, const double, double>;
    if (dataType == dtFloat32 || dataType == dtOldFloat32) {
        f(static_cast<Single *>(data), count);
    } else if (IsFloatType(dataType)) {
        // The extended type lands here too, since its samples are stored as 8-byte doubles.
        f(static_cast<Double *>(data), count);
    }
}

} // namespace

namespace sample_detail {

// Gives the row number in SampleTypes, or -1 for older codes, unknown codes and 0.
int FlagTypeIndex(std::uint32_t dataType) noexcept
{
    for (std::size_t i = 0; i < SampleTypes.size(); ++i) {
        if (SampleTypes[i].FlagCode == dataType) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Compares whole codes, so a combination of flags such as dtFloatTypes doesn't count as a float
// type.
bool IsFloatType(std::uint32_t dataType) noexcept
{
    switch (dataType) {
    case dtFloat32:
    case dtFloat64:
    case dtFloat80:
    case dtOldFloat32:
    case dtOldFloat64:
    case dtOldFloat80:
        return true;
    default:
        return false;
    }
}

} // namespace sample_detail

std::int32_t DataTypeSize(std::uint32_t dataType) noexcept
{
    const TSampleType *type = FindType(dataType);
    return type ? type->Size : 0;
}

WideString DataTypeToStr(std::uint32_t dataType)
{
    const TSampleType *type = FindType(dataType);
    return type ? WideString(type->Text) : WideString();
}

// The prefix picks the first row of a family and the number picks the row within it: "UINT32"
// starts at row 4, matches the third width and so ends at row 6.
std::uint32_t StrToDataType(std::u16string_view s) noexcept
{
    auto startsWith = [s](std::u16string_view prefix) {
        return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
    };
    // Indexes into SampleTypes of the 8-bit type of each family; floats start at 32 bits.
    std::size_t first;
    std::u16string_view rest;
    if (startsWith(u"UINT")) {
        first = 4;
        rest = s.substr(4);
    } else if (startsWith(u"INT")) {
        first = 0;
        rest = s.substr(3);
    } else if (startsWith(u"FLOAT")) {
        first = 8;
        rest = s.substr(5);
    } else {
        return 0;
    }
    // Stays 0 when no digits follow the prefix, which then matches no width.
    std::int32_t bits = 0;
    for (char16_t c : rest) {
        if (c < u'0' || c > u'9') {
            return 0;
        }
        // The cap keeps a long digit string from overflowing while still matching no width;
        // "INT99999" runs through 9, 99, 999, 1000, 1000. Leading zeros do no harm, so "INT016"
        // reads as 16.
        bits = std::min(bits * 10 + (c - u'0'), 1000);
    }
    const std::array<std::int32_t, 4> widths = first == 8
                                                   ? std::array<std::int32_t, 4>{32, 64, 80, 0}
                                                   : std::array<std::int32_t, 4>{8, 16, 32, 64};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // The 0 that pads the float widths must not match: for a bare "FLOAT" it would index row
        // 11, one past the end of the table.
        if (widths[i] != 0 && widths[i] == bits) {
            return SampleTypes[first + i].FlagCode;
        }
    }
    return 0;
}

std::uint16_t DataTypeToVarType(std::uint32_t dataType) noexcept
{
    const TSampleType *type = FindType(dataType);
    if (!type || type->VarType == VT_EMPTY) {
        return VT_EMPTY;
    }
    // The array bit records which kind of code came in, so VarTypeToDataType can restore it:
    // dtInt16 becomes VT_I2 with VT_ARRAY, dtOldInt16 plain VT_I2.
    return dataType == type->FlagCode ? type->VarType | VT_ARRAY : type->VarType;
}

std::uint32_t VarTypeToDataType(std::uint16_t varType) noexcept
{
    const bool array = (varType & VT_ARRAY) != 0;
    // Only the array bit is removed; any other modifier bit stays in the value and keeps it from
    // matching a row.
    const TVarType element = varType & ~VT_ARRAY;
    for (const TSampleType &type : SampleTypes) {
        // Rows without a variant type hold VT_EMPTY, so an empty variant type would otherwise be
        // taken for UINT64.
        if (type.VarType != VT_EMPTY && type.VarType == element) {
            return array ? type.FlagCode : type.OldCode;
        }
    }
    return 0;
}

// Modifier bits aren't stripped, so a type carrying VT_ARRAY falls through to 0; pass the bare
// element type.
std::int32_t VarTypeSize(std::uint16_t varType) noexcept
{
    switch (varType) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_UI4:
    case 10: // VT_ERROR, a 32-bit result code
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_I8:
        return 8;
    case VT_VARIANT:
        // The size of a VARIANT on 64-bit Windows, in line with the 8 bytes given for interface
        // pointers above.
        return 24;
    default:
        return 0;
    }
}

// 12 gives 16 and 24 gives 32; zero and negative counts give 8.
std::int32_t RoundUpStorageBits(std::int32_t bits) noexcept
{
    for (std::int32_t storage : {8, 16, 32, 64}) {
        if (bits <= storage) {
            return storage;
        }
    }
    return -1;
}

// Doesn't round up, so 12 gives 0. Passing the count through RoundUpStorageBits first turns 12
// into 16 and then dtUInt16; its -1 for oversized counts becomes 0 here.
std::uint32_t UnsignedDataTypeForBits(std::int32_t bits) noexcept
{
    switch (bits) {
    case 8:
        return dtUInt8;
    case 16:
        return dtUInt16;
    case 32:
        return dtUInt32;
    case 64:
        return dtUInt64;
    default:
        return 0;
    }
}

std::uint32_t FloatDataTypeForBits(std::int32_t bits) noexcept
{
    if (bits <= 24) {
        return dtFloat32;
    }
    return bits > 52 ? dtFloat80 : dtFloat64;
}

// The count is in 16-bit words, not bytes.
void FillWords(std::uint16_t value, void *data, std::uint32_t count) noexcept
{
    std::fill_n(static_cast<std::uint16_t *>(data), count, value);
}

void FillSilence(void *data, std::uint32_t dataType, std::uint32_t count) noexcept
{
    switch (dataType) {
    case dtUInt8:
        // Code 128 of 256 stands for the middle of the range, which is 0 for a range of -1..1; the
        // wider unsigned types below use the same half-scale code.
        std::fill_n(static_cast<std::uint8_t *>(data), count, std::uint8_t(0x80));
        return;
    case dtUInt16:
        std::fill_n(static_cast<std::uint16_t *>(data), count, std::uint16_t(0x8000));
        return;
    case dtUInt32:
        std::fill_n(static_cast<std::uint32_t *>(data), count, 0x80000000u);
        return;
    case dtUInt64:
        std::fill_n(static_cast<std::uint64_t *>(data), count, std::uint64_t(1) << 63);
        return;
    default:
        // Signed and float flag codes arrive here, and zero bytes are 0 in both. The index test
        // keeps older and unknown codes out.
        if (sample_detail::FlagTypeIndex(dataType) >= 0) {
            std::memset(data, 0, std::size_t(count) * std::size_t(DataTypeSize(dataType)));
        }
    }
}

bool FloatSamplesInRange(const void *data,
                         std::uint32_t dataType,
                         std::uint32_t count,
                         double rangeMin,
                         double rangeMax,
                         std::int32_t bits) noexcept
{
    double top;
    if (!TopOfRange(rangeMin, rangeMax, bits, top)) {
        return false;
    }
    // Remains the answer when the data isn't of a float type; an empty block passes as well.
    bool inRange = true;
    WithFloatSamples(data, dataType, count, [&](const auto *samples, std::uint32_t n) {
        // A NaN fails both comparisons, so a single one makes the block count as out of range.
        inRange =
            std::all_of(samples, samples + n, [&](double v) { return v >= rangeMin && v <= top; });
    });
    return inRange;
}

bool FloatSamplesOnGrid(const void *data,
                        std::uint32_t dataType,
                        std::uint32_t count,
                        double rangeMin,
                        double rangeMax,
                        std::int32_t bits) noexcept
{
    // Only widths below 32 get a real grid. At 8 bits over -1..1 the scale is 256 / 2 = 128, so
    // 0.5 falls on step 192 exactly, while 0.501 gives 192.128 and is refused.
    const double steps = bits >= 0 && bits < 32 ? std::ldexp(1.0, bits) : 1.0;
    const double scale = steps / (rangeMax - rangeMin);
    bool onGrid = true;
    WithFloatSamples(data, dataType, count, [&](const auto *samples, std::uint32_t n) {
        onGrid = std::all_of(samples, samples + n, [&](double v) {
            const double x = (v - rangeMin) * scale;
            // A value slightly below a step has a fraction near 1, not near 0, which is why the
            // test tolerates both ends.
            const float fraction = static_cast<float>(x - std::floor(x));
            // A NaN fraction (a NaN sample or an infinite step) fails both tests and passes.
            return !(fraction > 0.01f && fraction < 0.99f);
        });
    });
    return onGrid;
}

void ClampFloatSamples(void *data,
                       std::uint32_t dataType,
                       std::uint32_t count,
                       double rangeMin,
                       double rangeMax,
                       std::int32_t bits) noexcept
{
    double top;
    if (!TopOfRange(rangeMin, rangeMax, bits, top)) {
        return;
    }
    WithFloatSamples(data, dataType, count, [&](auto *values, std::uint32_t n) {
        using T = std::remove_pointer_t<decltype(values)>;
        for (std::uint32_t i = 0; i < n; ++i) {
            // A NaN compares false both here and against top, so it stays in the buffer unchanged.
            if (values[i] < rangeMin) {
                values[i] = static_cast<T>(rangeMin);
            } else if (values[i] > top) {
                values[i] = static_cast<T>(top);
            }
        }
    });
}

double NormalizeSingles(const float *src, float *dst, std::int32_t count, std::int32_t bits)
{
    // A negative count is treated as an empty block.
    const std::size_t n = count > 0 ? std::size_t(count) : 0;
    float peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A NaN doesn't affect the peak, because std::max keeps its first argument when the
        // comparison is false.
        peak = std::max(peak, std::fabs(src[i]));
    }
    // Returns before the division by the peak; an empty block ends here too.
    if (peak == 0) {
        if (dst != src) {
            std::fill_n(dst, n, 0.0f);
        }
        return 0;
    }
    float factor = 1.0f / peak;
    if (bits > 0) {
        // Scales the peak to the top code instead of full scale: a peak of 0.5 at 16 bits gives 2
        // * 65535/65536, about 1.99997. At 32 bits the correction already rounds to 1 in single
        // precision.
        factor *= static_cast<float>(1 - std::ldexp(1.0, -std::min(bits, 64)));
    }
    // A factor of exactly 1 needs no arithmetic, and in place nothing is written at all.
    if (factor != 1.0f) {
        for (std::size_t i = 0; i < n; ++i) {
            dst[i] = src[i] * factor;
        }
    } else if (dst != src) {
        std::copy_n(src, n, dst);
    }
    return factor;
}

} // namespace kelvara
