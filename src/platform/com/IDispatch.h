#pragma once

#include "platform/com/IInterface.h"

#include <cstdint>

namespace kelvara {

class Variant;

// Member number of a dispatch call.
using DISPID = std::int32_t;
// Locale of a dispatch call; the program passes 0 and ignores it.
using LCID = std::uint32_t;

// Kinds of a dispatch call (Invoke's flags).
inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

// Arguments of a dispatch call. Args holds ArgCount values in reverse order (the last
// argument first); the first NamedArgCount of them are named by NamedArgs.
struct TDispParams
{
    Variant *Args = nullptr;
    DISPID *NamedArgs = nullptr;
    std::uint32_t ArgCount = 0;
    std::uint32_t NamedArgCount = 0;
};

// Late-bound calls by member number, as event sinks receive them from sources that fire
// dispatch interfaces. Type information is not offered by this program's objects.
class IDispatch : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{00020400-0000-0000-C000-000000000046}");

    virtual HRESULT GetTypeInfoCount(std::uint32_t *count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID localeId, void **typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(const TGUID &iid,
                                  const char16_t *const *names,
                                  std::uint32_t nameCount,
                                  LCID localeId,
                                  DISPID *dispIds) = 0;
    // Calls member `dispId`. `result`, `excepInfo` and `argErr` may be nil; `excepInfo` is
    // reserved and never filled by this program.
    virtual HRESULT Invoke(DISPID dispId,
                           const TGUID &iid,
                           LCID localeId,
                           std::uint16_t flags,
                           TDispParams &params,
                           Variant *result,
                           void *excepInfo,
                           std::uint32_t *argErr) = 0;

protected:
    ~IDispatch() = default;
};

} // namespace kelvara
