#pragma once

#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <cstddef>
#include <cstdint>

namespace kelvara {

// Plain value records shared by all subsystems. Field order and widths are fixed, as files
// and peers store them.

struct TVersionNumber
{
    std::uint16_t wBuild = 0;
    std::uint16_t wRelease = 0;
    std::uint16_t wMinor = 0;
    std::uint16_t wMajor = 0;
    friend constexpr bool operator==(const TVersionNumber &, const TVersionNumber &) = default;
};

struct TComplexDouble
{
    double Re = 0;
    double Im = 0;
    friend constexpr bool operator==(const TComplexDouble &, const TComplexDouble &) = default;
};

// A range; relative ranges run from 0 to 1.
struct TBounds
{
    double rLow = 0;
    double rHigh = 0;
    friend constexpr bool operator==(const TBounds &, const TBounds &) = default;
};

struct TFloatPoint
{
    double rX = 0;
    double rY = 0;
    friend constexpr bool operator==(const TFloatPoint &, const TFloatPoint &) = default;
};

struct TMinMax
{
    std::int16_t Min = 0;
    std::int16_t Max = 0;
    friend constexpr bool operator==(const TMinMax &, const TMinMax &) = default;
};

// Date and time to the minute, 10 bytes.
struct TVelmorDateTime
{
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMin = 0;
    friend constexpr bool operator==(const TVelmorDateTime &, const TVelmorDateTime &) = default;
};

// One entry of a measurement list: standard measurement number, class and caption.
struct TMeasurement
{
    std::int32_t nStdNum = 0;
    TGUID GUID;
    WideString Caption;
    friend bool operator==(const TMeasurement &, const TMeasurement &) = default;
};

struct TJXFileInfo
{
    WideString wsFileName;
    WideString wsDescription;
    std::uint32_t dwSaveOptions = 0;
    bool bIsHiddenFile = false;
    friend bool operator==(const TJXFileInfo &, const TJXFileInfo &) = default;
};

static_assert(sizeof(TVersionNumber) == 8);
static_assert(sizeof(TComplexDouble) == 16);
static_assert(sizeof(TBounds) == 16);
static_assert(sizeof(TFloatPoint) == 16);
static_assert(sizeof(TMinMax) == 4);
static_assert(sizeof(TVelmorDateTime) == 10 && offsetof(TVelmorDateTime, wYear) == 0);

} // namespace kelvara
