#pragma once

#include "data/arrays/JXVarType.h"
#include "signals/TJXDataWorkerSO.h"

#include <cstdint>

namespace kelvara {

// A source worker whose result lies over a given base, the index axis of the result: the
// whole base, or its part from Low with Length elements. Parts that follow each other
// without gap continue a stream unless the extra flags mark every result as a complete
// block. The settings are plain fields: the owner sets them between runs. One thread at a
// time.
class TCustomWorkerSoOnBase : public TJXDataWorkerSO
{
public:
    // Nil, or linear data (checked by the run). Another object than the present one starts
    // a new stream.
    void SetBase(TComPtr<IJXData> value);
    const TComPtr<IJXData> &GetBase() const noexcept { return FBase; }

    // First index of the result.
    std::int64_t FLow = 0;
    // Number of elements; 0 or less: the whole base.
    std::int32_t FLength = 0;
    WideString FUnit;
    // Data flags added to every result (4: each a complete block).
    std::uint32_t FExtraFlags = 0;

protected:
    // Raises EJXDUnsupportedInputBase for a base that is not linear data.
    void CheckBase() const;
    // The base the result lies over: the base itself for a length of 0 or less, else its
    // part from FLow with FLength elements, flagged by CutFlags.
    TComPtr<IJXData> BasePart() const;
    // `data`'s flags for a part: "continues" only when it follows the previous result
    // without gap, and the extra flags.
    TComPtr<IJXData> CutFlags(IJXData *data) const;
    // After a result: the next may continue it.
    void Bookkeeping() noexcept;

    TComPtr<IJXData> FBase;
    bool FPossiblyInStream = false;
    std::int64_t FLastHigh = 0;
};

// A linear course: element i is Start + i * Delta, as a linear data object (no samples are
// stored).
class TWorkerSoRamp : public TCustomWorkerSoOnBase
{
public:
    double FStart = 0;
    double FDelta = 1.0;

protected:
    void DoWork() override;
};

// An exponential course from Start (first element) to Stop (last element) with a constant
// ratio between neighbours, stored as Float32 or Float64. Its results never continue a
// stream.
class TWorkerSoExponential : public TCustomWorkerSoOnBase
{
public:
    TJXVarType FElementType = vtFloat32;
    double FStart = 0;
    double FStop = 0;

protected:
    // Raises EJXDUnsupportedInputBase for a base that is not linear, EJXDUnsupportedDataType
    // ("Unsupported data.") for an element type other than Float32 and Float64.
    void DoWork() override;
};

} // namespace kelvara
