#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "platform/rtl/TPublishedObject.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

// Counts the values of its input into bins of equal width and delivers the counts as
// numeric data (no unit, flags 5) over a linear base of the bin centres in the input's
// unit: bin k stands for the value k x BinWidth and holds the values that round to it.
// Counts accumulate over the blocks of a stream; a block that does not continue one starts
// afresh, as do a changed bin width and a changed input unit. The count type is the
// smallest of vtUInt8, vtUInt16, vtUInt32 and vtInt64 that no count can overflow.
//
// Exactly one of AutoDataSize (fixed BinWidth, the number of bins follows the values'
// range) and AutoBinWidth (fixed DataSize, the width follows the range) must be set; the
// range ends follow the values when AutoRangeMin / AutoRangeMax are set. Each block widens
// the window of bins to cover the bins counted so far, up to 1048576 bins. Normalize
// delivers each count divided by the number of values seen since the start.
//
// Every setter announces a changed value under the property's name. Owned by its user (the
// J1939 chain); main thread.
class TWorkerHistogram : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    static constexpr std::int32_t MaxDataSize = 1048576;

    TWorkerHistogram();

    bool GetAutoBinWidth() const noexcept { return FAutoBinWidth; }
    void SetAutoBinWidth(bool value) { ChangeProperty(FAutoBinWidth, value, "AutoBinWidth"); }
    bool GetAutoDataSize() const noexcept { return FAutoDataSize; }
    void SetAutoDataSize(bool value) { ChangeProperty(FAutoDataSize, value, "AutoDataSize"); }
    bool GetAutoRangeMin() const noexcept { return FAutoRangeMin; }
    void SetAutoRangeMin(bool value) { ChangeProperty(FAutoRangeMin, value, "AutoRangeMin"); }
    bool GetAutoRangeMax() const noexcept { return FAutoRangeMax; }
    void SetAutoRangeMax(bool value) { ChangeProperty(FAutoRangeMax, value, "AutoRangeMax"); }
    std::int32_t GetDataSize() const noexcept { return FDataSize; }
    // Values outside 1 to MaxDataSize are refused.
    void SetDataSize(std::int32_t value);
    double GetBinWidth() const noexcept { return FBinWidth; }
    // Only positive finite values; a change forgets the counts before it is announced.
    void SetBinWidth(double value);
    bool GetNormalize() const noexcept { return FNormalize; }
    void SetNormalize(bool value) { ChangeProperty(FNormalize, value, "Normalize"); }
    double GetRangeMin() const noexcept { return FRangeMin; }
    void SetRangeMin(double value) { ChangeProperty(FRangeMin, value, "RangeMin"); }
    double GetRangeMax() const noexcept { return FRangeMax; }
    void SetRangeMax(double value) { ChangeProperty(FRangeMax, value, "RangeMax"); }

    // The values counted since the counts last started, also those outside the bins.
    std::int64_t GetCount() const noexcept { return FCount; }

    // Forgets the counts and the bins.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // No counts (vtUInt32, no unit, flags 4) over a linear base with step BinWidth.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Input that is not numeric data: EJXDUnsupportedInputData. Element types other than
    // the signed integers, vtUInt8 to vtUInt32 and the two float types:
    // EJXDUnsupportedInputDataType ("Unsupported data."). Both or neither of the Auto
    // modes, or a window of more than MaxDataSize bins: EJXDInvalidSettings. Each raises
    // before a value of the block is counted.
    void DoWork() override;

private:
    TComPtr<IArrayNew> FLastArray;
    TComPtr<IJXDataNumeric> FBaseInfinite;
    TComPtr<IJXDataNumeric> FLastBase;
    std::int64_t FCount = 0;
    bool FAutoDataSize = false;
    bool FAutoBinWidth = true;
    bool FAutoRangeMin = true;
    bool FAutoRangeMax = true;
    std::int32_t FDataSize = 256;
    double FBinWidth = 1;
    bool FNormalize = false;
    double FRangeMin = 0;
    double FRangeMax = 1;
};

} // namespace kelvara
