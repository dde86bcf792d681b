#pragma once

#include "platform/rtl/TEnumSet.h"
#include "foundation/ValueRecords.h"

#include <array>
#include <cstdint>

namespace kelvara {

enum class TDeviceKind : std::uint8_t { dkScope, dkGenerator, dkI2CHost };
using TDeviceKinds = TEnumSet<TDeviceKind, 3>;

// The known instrument models; the ordinal selects the model's built-in description and
// its picture.
enum class TScopeType : std::uint8_t {
    stNone,
    stCS11,
    stAL100,
    stZentrix1,
    stCS21,
    stAL200,
    stCS21D,
    stAL200D,
    stCS51,
    stTarvex7,
    stCP11,
    stCS61,
    stCS31,
    stCS41,
    stAL300,
    stCS41D,
    stAL300D,
};
inline constexpr int ScopeTypeCount = 17;

// The generators built into the instrument models of the same name.
enum class TGeneratorType : std::uint8_t {
    gtNone,
    gtCS11,
    gtAL100,
    gtZentrix1,
    gtCS51,
    gtTarvex7,
    gtCS31,
};
inline constexpr int GeneratorTypeCount = 7;

// The identity of a model in a device record: its product ID (dwKind) and the brand code
// that tells apart models sharing one (dwSubKind).
struct TProductID
{
    std::int32_t ProductID;
    std::int32_t BrandCode;
};

// Product ID and brand code of every model, by TScopeType ordinal.
inline constexpr std::array<TProductID, ScopeTypeCount> ScopeProductIDs{{
    {0, 0},
    {13, 2},
    {13, 1},
    {13, 0x20},
    {15, 2},
    {15, 1},
    {20, 2},
    {20, 1},
    {17, 2},
    {17, 0x40},
    {18, 2},
    {19, 2},
    {22, 2},
    {24, 2},
    {24, 1},
    {25, 2},
    {25, 1},
}};

// The first model from stCS11 on whose product ID and brand code both match; stNone when
// none does.
TScopeType ScopeTypeFromProductID(std::int32_t productID, std::int32_t brandCode) noexcept;

// The generator model of an instrument model; gtNone for models without one.
TGeneratorType GeneratorTypeOf(TScopeType scopeType) noexcept;
// The instrument model of a generator model.
TScopeType ScopeTypeOf(TGeneratorType generatorType) noexcept;

// The picture (image-list index) of a device: the generator picture of the model's
// generator for [dkGenerator], the instrument picture of the model for any other set.
std::int32_t GetDeviceImageIndex(TScopeType scopeType, TDeviceKinds kinds) noexcept;

} // namespace kelvara
