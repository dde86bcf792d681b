#pragma once

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarType.h"
#include "platform/rtl/WideString.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

// Where a bit field lies in each element of a block and how its values read: wOffset is the
// bit of the element (little-endian, bit 0 of the first byte) that holds the field's least
// significant bit, wSize its number of bits. The values are the raw field bits in an array
// of DataType; physical value = raw x dGain + dOffset in Unit_. dMin = dMax = 0 means the
// values have no declared range.
struct TFieldInfo
{
    std::uint16_t wOffset = 0;
    std::uint16_t wSize = 0;
    TJXVarType DataType = vtUndefined;
    double dGain = 0;
    double dOffset = 0;
    double dMin = 0;
    double dMax = 0;
    WideString Unit_;
};

// The field reaches beyond the input's elements (or, for a 16-byte output type, beyond the
// output element).
KELVARA_DECLARE_EXCEPTION_MSG(EJXDInputDataTooSmall,
                              EJXDUnsupportedInputData,
                              "Input data element size is too small to contain the field.");

// Cuts one bit field out of every element of its input (typically TCANMessage records) and
// delivers the field values over the input's base: an array of FieldInfo.DataType holding
// the raw bits (no sign extension; float types receive the bit pattern), as ranged data
// with the raw range when the description has one, in Unit_ when gain is 1 and offset 0,
// else seen through a gain/offset view in Unit_. Bits are only read from inside each
// element. A description with gain 0 gives no result. Owned by its user (the J1939
// worker); main thread.
class TWorkerValueExtractor : public TJXDataWorkerSISO
{
public:
    const TFieldInfo &GetFieldInfo() const noexcept { return FFieldInfo; }
    // Takes effect with the next block.
    void SetFieldInfo(const TFieldInfo &value) { FFieldInfo = value; }
    // Marks the result continuous (flag bit 0) when the input's base can serve as an index
    // base.
    bool GetAddOutputContinuousFlag() const noexcept { return FAddOutputContinuousFlag; }
    void SetAddOutputContinuousFlag(bool value) noexcept { FAddOutputContinuousFlag = value; }

    bool HasEmptyResult() override { return true; }
    // An empty array of the field's type, ranged, in its unit or under its scaling as a block
    // would be; flags 4. A description with gain 0 gets no range.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // vtRecord output: EJXDUnsupportedOutputDataType. A field beyond the input's elements,
    // or wider than 128 bits for a 16-byte type: EJXDInputDataTooSmall. An interface output
    // type is taken only from elements that hold an interface at that place (a whole
    // interface element or an interface field of a record, 64 bits on a byte boundary);
    // anything else raises EJXDUnsupportedOutputDataType, as its bits are no reference. So
    // does a gain other than 1 or an offset other than 0 for a type that is not a number.
    void DoWork() override;

private:
    TFieldInfo FFieldInfo;
    bool FAddOutputContinuousFlag = false;
};

} // namespace kelvara
