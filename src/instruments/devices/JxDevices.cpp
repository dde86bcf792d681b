/*
 * Maps instrument models to their generators, product identities and pictures through constant
 * tables. The tables are indexed by enum ordinal, so a new or moved enumerator needs its entry at
 * the same place in each of them.
 */
#include "instruments/devices/JxDevices.h"

namespace kelvara {

namespace {

constexpr std::array<TGeneratorType, ScopeTypeCount> GeneratorTypes{
    TGeneratorType::gtNone,     TGeneratorType::gtCS11,    TGeneratorType::gtAL100,
    TGeneratorType::gtZentrix1, TGeneratorType::gtNone,    TGeneratorType::gtNone,
    TGeneratorType::gtNone,     TGeneratorType::gtNone,    TGeneratorType::gtCS51,
    TGeneratorType::gtTarvex7,  TGeneratorType::gtNone,    TGeneratorType::gtNone,
    TGeneratorType::gtCS31,     TGeneratorType::gtNone,    TGeneratorType::gtNone,
    TGeneratorType::gtNone,     TGeneratorType::gtNone,
};

// The inverse of GeneratorTypes for models that have a generator: stCS51 leads to gtCS51 there,
// and gtCS51 back to stCS51 here.
constexpr std::array<TScopeType, GeneratorTypeCount> ScopeTypes{
    TScopeType::stNone,
    TScopeType::stCS11,
    TScopeType::stAL100,
    TScopeType::stZentrix1,
    TScopeType::stCS51,
    TScopeType::stTarvex7,
    TScopeType::stCS31,
};

constexpr std::array<std::int32_t, ScopeTypeCount> ScopeImages{
    8, 15, 15, 15, 16, 16, 16, 12, 19, 20, 14, 21, 17, 8, 8, 18, 18};

constexpr std::array<std::int32_t, GeneratorTypeCount> GeneratorImages{6, 15, 15, 15, 19, 20, 17};

} // namespace

TScopeType ScopeTypeFromProductID(std::int32_t productID, std::int32_t brandCode) noexcept
{
    // Starts at 1 to leave out the {0, 0} row of stNone. Both numbers must match, since models
    // share product IDs: 13 with brand 1 is stAL100, 13 with 0x20 is stZentrix1.
    for (int model = 1; model < ScopeTypeCount; ++model) {
        const TProductID &row = ScopeProductIDs[static_cast<std::size_t>(model)];
        if (row.ProductID == productID && row.BrandCode == brandCode) {
            return static_cast<TScopeType>(model);
        }
    }
    return TScopeType::stNone;
}

TGeneratorType GeneratorTypeOf(TScopeType scopeType) noexcept
{
    return GeneratorTypes[static_cast<std::size_t>(scopeType)];
}

TScopeType ScopeTypeOf(TGeneratorType generatorType) noexcept
{
    return ScopeTypes[static_cast<std::size_t>(generatorType)];
}

std::int32_t GetDeviceImageIndex(TScopeType scopeType, TDeviceKinds kinds) noexcept
{
    // Only the set holding nothing but dkGenerator qualifies; a scope with a generator gets the
    // instrument picture. For stCS21, which has no generator, the generator set gives picture 6
    // and other sets give 16.
    if (kinds == TDeviceKinds{TDeviceKind::dkGenerator}) {
        return GeneratorImages[static_cast<std::size_t>(GeneratorTypeOf(scopeType))];
    }
    return ScopeImages[static_cast<std::size_t>(scopeType)];
}

} // namespace kelvara
