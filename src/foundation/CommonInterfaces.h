#pragma once

#include "foundation/TDelegate.h"
#include "platform/rtl/TEnumSet.h"
#include "platform/com/IInterface.h"
#include "platform/com/TComPtr.h"

#include <bit>
#include <cstdint>

namespace kelvara {

// Index of one of the 64 values of an indexed settings object.
enum class TSettingIndex : std::uint8_t {
    si0,
    si1,
    si2,
    si3,
    si4,
    si5,
    si6,
    si7,
    si8,
    si9,
    si10,
    si11,
    si12,
    si13,
    si14,
    si15,
    si16,
    si17,
    si18,
    si19,
    si20,
    si21,
    si22,
    si23,
    si24,
    si25,
    si26,
    si27,
    si28,
    si29,
    si30,
    si31,
    si32,
    si33,
    si34,
    si35,
    si36,
    si37,
    si38,
    si39,
    si40,
    si41,
    si42,
    si43,
    si44,
    si45,
    si46,
    si47,
    si48,
    si49,
    si50,
    si51,
    si52,
    si53,
    si54,
    si55,
    si56,
    si57,
    si58,
    si59,
    si60,
    si61,
    si62,
    si63
};

// A set of setting indices; bit n is si<n>.
using TSettingMask = TEnumSet<TSettingIndex, 64>;

// Index 0 to 63 of the lowest set bit of `value`; -1 for 0.
constexpr int LowestSetBitIndex(std::uint64_t value) noexcept
{
    return value == 0 ? -1 : std::countr_zero(value);
}

// The group of settings an object is asked for (defined with the enumerations of the user
// interface).
enum class TSettingsGroupEx : std::uint8_t;

// A handler of changed settings: the settings object (its identity) and the changed bits.
using TSettingsChangeHandler = TDelegate<void(IInterface *sender, TSettingMask settings)>;

// Change notification of an indexed settings object. Handlers are called last added first;
// changes made while held are collected and delivered, ORed, by the last release.
class IChangeNotify : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7A187C19-0495-4C23-8F6B-E793215B6F69}");
    // A handler already in the list (the same object and method) is not added again.
    virtual void AddChangeHandler(const TSettingsChangeHandler &handler) = 0;
    // Removes the first equal entry; nothing when there is none.
    virtual void RemoveChangeHandler(const TSettingsChangeHandler &handler) = 0;
    virtual void HoldChanges() = 0;
    virtual void ReleaseChanges() = 0;

protected:
    ~IChangeNotify() = default;
};

// Sixty-four signed 64-bit values addressed by TSettingIndex. Value 0 is the mask of the
// values readable now, value 1 of those writable now.
class ISettings : public IChangeNotify
{
public:
    static constexpr TGUID IID = TGUID::FromText("{25C32C74-BADB-42B4-8BCF-7067DD21EF74}");
    virtual TComPtr<IInterface> GetController() = 0;
    // Get(0) and Get(1).
    virtual TSettingMask GetSupportsGet() = 0;
    virtual TSettingMask GetSupportsSet() = 0;
    // What the device offers at all, independent of its present state.
    virtual TSettingMask GetNativeSupportsGet() = 0;
    virtual TSettingMask GetNativeSupportsSet() = 0;
    // Writes one value; the object may adjust (S_FALSE, 0x20000001) or refuse it (a
    // failure code).
    [[nodiscard]] virtual HRESULT Put(TSettingIndex setting, std::int64_t value) = 0;
    // Reads one value; `value` is in and out (-1 on entry asks for the list of a value
    // that has one). A failure code when the object has no such value.
    [[nodiscard]] virtual HRESULT Get(TSettingIndex setting, std::int64_t &value) = 0;

protected:
    ~ISettings() = default;
};

// An object with a current and a next group of indexed settings (instruments, channels,
// triggers, generators).
class ICurNext : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{CCCBBC85-C8C7-4269-9A09-FE713B107306}");
    virtual TComPtr<ISettings> GetCurrent() = 0;
    virtual TComPtr<ISettings> GetNext() = 0;
    // The settings of sgCur or sgNext; nil for any other group.
    virtual TComPtr<ISettings> GetSettings(TSettingsGroupEx group) = 0;

protected:
    ~ICurNext() = default;
};

} // namespace kelvara
