#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/TDelegate.h"
#include "foundation/TEnumSet.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class IInterface;
class TObject;

// Plain value types shared by all subsystems. Field order and widths are fixed; the
// enumerators' ordinals are their positions, from 0.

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

enum class TTriState : std::uint8_t { tsUndefined, tsFalse, tsTrue };
// The instrument's own settings or its trigger settings.
enum class THWTR : std::uint8_t { htHW, htTR };
enum class TDomain : std::uint8_t { dmTime, dmFrequency };
enum class TObjectOrientation : std::uint8_t { ooHorizontal, ooVertical };
enum class TObjectPosition : std::uint8_t { opLeft, opRight, opBottom };
enum class TAxisType : std::uint8_t { atLinear, atLog };
enum class TTabPos : std::uint8_t { tpNone, tpBegin, tpEnd };
using TTabPosSet = TEnumSet<TTabPos, 3>;
// Settings of the current measurement, of the next measurement, of the device.
enum class TSettingsGroupEx : std::uint8_t { sgCur, sgNext, sgDevice };
// The groups of measurement settings only: sgCur and sgNext of TSettingsGroupEx.
enum class TSettingsGroup : std::uint8_t { sgCur, sgNext };
enum class TValidateType : std::uint8_t { vtNone, vtInteger, vtFloat };

constexpr TSettingsGroupEx ToSettingsGroupEx(TSettingsGroup group) noexcept
{
    return static_cast<TSettingsGroupEx>(group);
}

// The standard measurements; their captions, units and stored codes belong to the
// measurement table of the graph windows.
enum class TStdMeasurement : std::uint8_t {
    smLeft,
    smRight,
    smRightMinLeft,
    smTop,
    smBottom,
    smTopMinBottom,
    smSlope,
    smMax,
    smMin,
    smMaxMinMin,
    smRMS,
    smMean,
    smVariance,
    smStdDev,
    smFrequency,
    smPeriod,
    smDutyCycle,
    smDutyCycleInverted,
    smTHD,
    smCrest,
    smRiseTime,
    smFallTime,
    smSlewRate,
    smPower,
    smDBm,
    smPeriodCount,
    smPulseCount,
    smPulseCountNegative,
    smEdgeCountRising,
    smEdgeCountFalling
};
inline constexpr unsigned StdMeasurementCount = 30;
using TStdMeasurements = TEnumSet<TStdMeasurement, StdMeasurementCount>;

using TBooleanArray = std::vector<bool>;
using TWideStringArray = std::vector<WideString>;
using TIntArray = std::vector<std::int32_t>;
using TLongIntArray = std::vector<std::int32_t>;
using TByteArray = std::vector<std::uint8_t>;
using TDoubleArray = std::vector<double>;
using TOwnFloatArray = std::vector<double>;
using PDoubleArray = TDoubleArray *;
using TByteDynArrayArray = std::vector<std::vector<std::uint8_t>>;
using TInt64DynArrayArray = std::vector<std::vector<std::int64_t>>;
using TBoundsArray = std::vector<TBounds>;
using TFloatPointDynArray = std::vector<TFloatPoint>;
// Fixed arrays over raw buffers, used only through their pointers.
using TDoubleArrayHuge = double[268435455];
using PDoubleArrayHuge = TDoubleArrayHuge *;
using TComplexDoubleArrayHuge = TComplexDouble[134217727];
using PComplexDoubleArrayHuge = TComplexDoubleArrayHuge *;

// Four 8-bit characters of a chunk ID, type ID or item kind, compared as one 32-bit value
// whose bytes are the characters in file order.
struct TFourChars
{
    std::array<char, 4> Chars{};

    static constexpr TFourChars FromText(std::string_view text) noexcept
    {
        TFourChars result;
        for (std::size_t i = 0; i < 4 && i < text.size(); ++i) {
            result.Chars[i] = text[i];
        }
        return result;
    }
    // The first character in the lowest byte, as the four bytes read from a file.
    constexpr std::uint32_t Value() const noexcept
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<std::uint8_t>(Chars[static_cast<std::size_t>(i)]);
        }
        return value;
    }
    friend constexpr bool operator==(const TFourChars &, const TFourChars &) = default;
};
static_assert(sizeof(TFourChars) == 4);
using TChunkIDArray = std::vector<TFourChars>;

// Method types of the small notification events; Sender is the firing object.
using TNotifyEvent = TDelegate<void(TObject *sender)>;
using TNotifyDouble = TDelegate<void(TObject *sender, double d)>;
using TNotifyBool = TDelegate<void(TObject *sender, bool b)>;
using TNotifyDoubleModifyBoolean = TDelegate<void(TObject *sender, double d, bool &b)>;
using TNotifyIndex = TDelegate<void(TObject *sender, std::int32_t index)>;
using TNotifyIndexChanges =
    TDelegate<void(TObject *sender, std::int32_t index, std::uint32_t changes)>;
using TNotify2Index = TDelegate<void(TObject *sender, std::int32_t index1, std::int32_t index2)>;
using TNotifyIUnknown = TDelegate<void(TObject *sender, IInterface *object)>;
using TNotifyIUnknownIndex =
    TDelegate<void(TObject *sender, IInterface *object, std::int32_t index)>;
using TNotifyIUnknownBool = TDelegate<void(TObject *sender, IInterface *object, bool b)>;
using TNotifySettingMask = TDelegate<void(TObject *sender, TSettingMask settings)>;
using TINotifyEvent = TDelegate<void(IInterface *sender)>;
// Answers an error text, empty when the value is valid.
using TValidateEvent = TDelegate<WideString(const WideString &ws)>;
using TValidateAllEvent = TDelegate<WideString(TObject *sender)>;

} // namespace kelvara
