/*
 * Hands out codes to custom Variant types and maps a code back to its handler through a fixed
 * array of slots. Registering and unregistering change a handler's code and its slot together
 * under one mutex, while look-ups read the slot alone. Operations that a handler does not override
 * raise, and MakeVariant and Data tie a payload pointer to the handler's own code.
 */
#include "platform/rtl/TCustomVariantType.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant_p.h"

#include <atomic>
#include <mutex>

namespace kelvara {

namespace {

constexpr std::size_t kCustomTypeCount = VT_LAST_CUSTOM - VT_FIRST_CUSTOM + 1;

// Handlers by code. Registration takes the lock; look-ups, on every operation of a custom
// Variant, only read the slot.
std::atomic<TCustomVariantType *> gCustomTypes[kCustomTypeCount];
std::mutex gRegistryMutex;
// Only grows, so the slot of an unregistered type stays empty and its code never leads to a later
// handler.
TVarType gNextCustomType = VT_FIRST_CUSTOM;

} // namespace

TCustomVariantType::~TCustomVariantType()
{
    UnregisterCustomVariantType(*this);
}

bool TCustomVariantType::IsClear(const Variant &value) const
{
    return Data(value) == nullptr;
}

Variant TCustomVariantType::Cast(const Variant &source) const
{
    RaiseVarCastError(source.Type(), FVarType);
}

Variant TCustomVariantType::CastTo(const Variant &source, TVarType varType) const
{
    RaiseVarCastError(source.Type(), varType);
}

bool TCustomVariantType::LeftPromotion(const Variant &, TVarOp, TVarType &requiredVarType) const
{
    requiredVarType = FVarType;
    return true;
}

bool TCustomVariantType::RightPromotion(const Variant &, TVarOp, TVarType &requiredVarType) const
{
    requiredVarType = FVarType;
    return true;
}

void TCustomVariantType::BinaryOp(Variant &, const Variant &, TVarOp) const
{
    throw EVariantInvalidOpError();
}

void TCustomVariantType::UnaryOp(Variant &, TVarOp) const
{
    throw EVariantInvalidOpError();
}

bool TCustomVariantType::CompareOp(const Variant &, const Variant &, TVarOp) const
{
    throw EVariantInvalidOpError();
}

Variant TCustomVariantType::MakeVariant(void *data) const
{
    if (FVarType == VT_EMPTY) {
        if (data) {
            Clear(data);
        }
        throw EVariantBadVarTypeError();
    }
    Variant v;
    v.FType = FVarType;
    v.FData.Custom = data;
    return v;
}

const void *TCustomVariantType::Data(const Variant &value) const noexcept
{
    // An unregistered handler has the code VT_EMPTY, which an empty Variant would match; the first
    // test keeps its payload field from being read as ours.
    return FVarType != VT_EMPTY && value.FType == FVarType ? value.FData.Custom : nullptr;
}

void *TCustomVariantType::Data(Variant &value) const noexcept
{
    return FVarType != VT_EMPTY && value.FType == FVarType ? value.FData.Custom : nullptr;
}

TVarType RegisterCustomVariantType(TCustomVariantType &type)
{
    std::lock_guard lock(gRegistryMutex);
    if (type.FVarType != VT_EMPTY) {
        throw EVariantError(std::string_view("Custom variant type is already registered"));
    }
    if (gNextCustomType > VT_LAST_CUSTOM) {
        throw EVariantError(std::string_view("Too many custom variant types have been registered"));
    }
    type.FVarType = gNextCustomType++;
    // The release store pairs with the acquire load in FindCustomVariantType: a thread that finds
    // the handler also sees its code and its finished construction.
    gCustomTypes[type.FVarType - VT_FIRST_CUSTOM].store(&type, std::memory_order_release);
    return type.FVarType;
}

void UnregisterCustomVariantType(TCustomVariantType &type) noexcept
{
    std::lock_guard lock(gRegistryMutex);
    if (type.FVarType == VT_EMPTY) {
        return;
    }
    // The slot is emptied before the code is reset, because the code gives the slot's index.
    gCustomTypes[type.FVarType - VT_FIRST_CUSTOM].store(nullptr, std::memory_order_release);
    type.FVarType = VT_EMPTY;
}

TCustomVariantType *FindCustomVariantType(TVarType varType) noexcept
{
    if (!IsCustomVarType(varType)) {
        return nullptr;
    }
    return gCustomTypes[varType - VT_FIRST_CUSTOM].load(std::memory_order_acquire);
}

} // namespace kelvara
