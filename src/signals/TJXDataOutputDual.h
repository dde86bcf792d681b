#pragma once

#include "signals/TJXDataOutput.h"

#include <vector>

namespace kelvara {

// The default output of a worker processing block: a data output that also keeps the older
// description (size, axis, unit, range, resolution) of its data up to date, so that readers
// of that description (graph lines, meters, exporters) can show the data, and makes the
// samples as 64-bit floats on demand (GetDataPointer), once per data object. Within a
// stream the last sample of the previous block's float array is the value held before a
// block that must be placed onto a grid.
class TJXDataOutputDual : public TJXDataOutput
{
public:
    KELVARA_CLASS_GUID("{488D2257-48EC-4610-94C2-687143A8006E}")

    using TJXDataOutput::TJXDataOutput;

    // New data keeps the date-time taken from its time stamp.
    TDateTime GetNewDataDateTime() override { return GetDateTime(); }
    // The samples as 64-bit floats, made at the first request after new data; nil while the
    // output holds no data, its data size is 0 or other than its data described.
    void *GetDataPointer() override;
    // Describes the output from aData (data type 0x80000 for numeric data, else 0, taking
    // effect only while no sink is connected) and stores it, in one announcement. Data that
    // cannot be described leaves data size 0 and data type 0 while the output holds it.
    void SetData(IJXData *aData) override;

private:
    double FLastValue = 0;
    std::vector<double> FDataArray;
    // The data size that the current data described.
    std::int64_t FDescribedSize = 0;
};

} // namespace kelvara
