#pragma once

#include "data/objects/TJXCustomData.h"

namespace kelvara {

// Numeric data: its elements read as 64-bit floats, in a unit ("?" until set).
class TJXDataNumeric : public TJXDataInterfaced<TJXCustomData, IJXDataNumeric>
{
public:
    TJXDataNumeric();

    // Element nIndex as a number. Raises EJXDInvalidData without an array,
    // EJXDIndexOutOfBounds outside Low..High and EJXDUnsupportedDataType ("Unsupported
    // data.") for elements without a numeric reading (Booleans, UInt64, records, ...).
    double GetValue(std::int64_t nIndex) override;
    WideString GetUnit() override { return FUnit_; }
    void SetUnit(WideString unit) { FUnit_ = std::move(unit); }

protected:
    WideString FUnit_;
};

} // namespace kelvara
