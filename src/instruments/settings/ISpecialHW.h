#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The special-function settings of an instrument or channel driver that can run one of
// several special hardware functions, each named by a 16-bit identifier. Besides the
// indexed settings: the current function, the offered functions, and per function its
// name and the kinds of its settings (kind 1 is the segment count, kind 2 the segment size).
class ISpecialSettings : public ISettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{A3E1C5D2-6B0F-4E37-9C41-2F8D7B6A5E13}");
    virtual std::uint16_t GetSpecialID() = 0;
    // Selects a function as the current one.
    virtual void SetSpecialID(std::uint16_t id) = 0;
    // The identifier of offered function `index` (0 to GetSpecialIDCount() - 1).
    virtual std::uint16_t GetSpecialIDAt(std::int32_t index) = 0;
    virtual std::int32_t GetSpecialIDCount() = 0;
    // The kind of setting `index` (0 to GetSpecialSettingCount(id) - 1) of function `id`.
    virtual std::int32_t GetSpecialSettingKind(std::int32_t index, std::uint16_t id) = 0;
    virtual std::int32_t GetSpecialSettingCount(std::uint16_t id) = 0;
    virtual WideString GetSpecialName(std::uint16_t id) = 0;
    // Switches the hardware to function `id`.
    virtual void SetHEXFunction(std::uint16_t id) = 0;
    // A mask whose lowest set bit is the index of the setting of `kind` (1 segment count,
    // 2 segment size), read and written with Get and Put; 0 when there is none.
    virtual TSettingMask GetSegmentSettingMask(std::int32_t kind) = 0;

protected:
    ~ISpecialSettings() = default;
};

// An instrument or channel that offers special hardware functions. Only instrument drivers
// implement it; the program's own instruments do not.
class ISpecialHW : public ICurNext
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7D6BF85E-7D92-476C-AB45-A7B732725078}");
    virtual TComPtr<ISpecialSettings> GetNextSpecialSettings() = 0;
    virtual TComPtr<ISpecialSettings> GetSpecialSettings() = 0;

protected:
    ~ISpecialHW() = default;
};

} // namespace kelvara
