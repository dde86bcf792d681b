#pragma once

#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "platform/com/IInterface.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class ISource;

// A sink that measures (rows are TMeasurement records: the member's ordinal, an identifier
// left zero, and the member's caption when the row was added): a column per connected source, a row
// per chosen standard measurement. Rows and sources are 0-based; a cell outside the table reads as
// NaN, false, an empty text or (NaN, NaN) and is never written.
class IValueCollection : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{65F36832-F6C0-4722-9EAF-EB3EDBCE5186}");

    virtual void SetMinMaxVal(double rMin, double rMax) = 0;
    virtual void SetVisisbleAxisBounds(ISource *aSource,
                                       double dMin,
                                       double dMax,
                                       bool bOnlyWhenCurrentRangeValid) = 0;
    virtual void SetHorizontalCursorPositions(double dPos1, double dPos2) = 0;
    virtual WideString GetCaption() = 0;
    virtual void SetCaption(const WideString &value) = 0;
    virtual TStdMeasurements GetStdMeasurements() = 0;
    virtual void SetStdMeasurements(TStdMeasurements value) = 0;
    virtual double GetSourceValueFromArray(std::int32_t nMeasurementIndex,
                                           std::int32_t nSourceIndex) = 0;
    // A row out of range leaves result untouched.
    virtual void GetMeasurement(std::int32_t nMeasurementIndex, TMeasurement &result) = 0;
    virtual std::int32_t GetMeasurementCount() = 0;
    virtual bool GetMeasurementEnabled(std::int32_t nMeasurementIndex,
                                       std::int32_t nSourceIndex) = 0;
    virtual void SetMeasurementEnabled(std::int32_t nMeasurementIndex,
                                       std::int32_t nSourceIndex,
                                       bool value) = 0;
    virtual WideString GetUnitFromArray(std::int32_t nMeasurementIndex,
                                        std::int32_t nSourceIndex) = 0;
    virtual TBounds GetBoundsFromArray(std::int32_t nMeasurementIndex,
                                       std::int32_t nSourceIndex) = 0;
    virtual WideString GetValueStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) = 0;
    virtual WideString GetUnitStr(std::int32_t nMeasurementIndex, std::int32_t nSourceIndex) = 0;
    virtual WideString GetValueUnitStr(std::int32_t nMeasurementIndex,
                                       std::int32_t nSourceIndex) = 0;
    virtual double GetMinVal() = 0;
    virtual double GetMaxVal() = 0;
    virtual bool GetUseSubRange() = 0;
    virtual void SetUseSubRange(bool value) = 0;
    virtual bool GetUseAxisBoundsRange() = 0;
    virtual void SetUseAxisBoundsRange(bool value) = 0;
    virtual void SetAbsoluteMinMaxVal(bool value) = 0;
    virtual bool GetAbsoluteMinMaxVal() = 0;
    virtual void SetMinMaxValUncertainty(double value) = 0;
    virtual double GetMinMaxValUncertainty() = 0;

protected:
    ~IValueCollection() = default;
};

} // namespace kelvara
