#pragma once

#include "platform/rtl/TDateTime.h"
#include "signals/ISource2.h"
#include "signals/TCustomSignal.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The parts shared by the sources that offer one data object set from outside and by the
// data outputs of worker processing blocks. Each part is a layer over the class below it;
// the concrete classes (with their own class identifiers) stand in JXDataSources.h and
// TJXDataOutput*.h. Main thread only.

// Holds one data object: hands it out through ISource2, takes a new one through SetData and
// announces it as new data with the stream bits of its flags, and loads it back from a saved
// chunk.
template <class TBase>
class TJXDataHolder : public TSignalInterfaced<TBase, ISource2Internal>
{
public:
    using TSignalInterfaced<TBase, ISource2Internal>::TSignalInterfaced;

    TComPtr<IJXData> GetData() override { return FData; }
    // Stores aData unchanged and announces it: 0x80000000, with 0x40000000 when it continues
    // a stream and 0x20000000 when it ends one. Nothing for the data already held.
    void SetData(IJXData *aData) override;
    void ClearData() override;
    // New data from a worker or a file: nil is ignored (the data stays); otherwise the data
    // in the locked unit (or the holder takes the data's unit) and the fixed range, then
    // SetData.
    void SetNewData(IJXData *aData);

protected:
    // The description as a source loads it, then the samples through the data loader unless
    // dwOptions asks for none; the result keeps LoadSaveResultNoData when no samples were
    // loaded.
    [[nodiscard]] std::uint32_t
    LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    // Also answers ISource2, the base of ISource2Internal.
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;

    TComPtr<IJXData> FData;
};

// Applies a forced unit or range change to the complete block it holds (a block of a stream
// is left as it is) and announces it again.
template <class TBase>
class TJXDataReissuing : public TBase
{
public:
    using TBase::TBase;

    void SetUnitEx(const WideString &aUnit, bool bForce) override;
    void SetMinMaxVal(double rMin, double rMax, bool bForce) override;
    using TBase::SetMinMaxVal;

private:
    bool HoldsCompleteBlock();
};

// Also keeps the older description (size, axis, unit, range, resolution) of its data up to
// date, so that readers of that description (graph lines, meters, exporters) can show the
// data, and makes the samples as 64-bit floats on demand (GetDataPointer), once per data
// object. Within a stream the last sample of the previous block's float array is the value
// held before a block that must be placed onto a grid.
template <class TBase>
class TJXDataDualAccess : public TBase
{
public:
    using TBase::TBase;

    // New data keeps the date-time taken from its time stamp.
    TDateTime GetNewDataDateTime() override { return this->GetDateTime(); }
    // The samples as 64-bit floats, made at the first request after new data; nil while
    // there is no data, its data size is 0 or other than its data described.
    void *GetDataPointer() override;
    // Describes the holder from aData (data type 0x80000 for numeric data, else 0, taking
    // effect only while no sink is connected) and stores it, in one announcement. Data that
    // cannot be described leaves data size 0 and data type 0 while the holder offers it.
    void SetData(IJXData *aData) override;

private:
    double FLastValue = 0;
    std::vector<double> FDataArray;
    // The data size that the current data described.
    std::int64_t FDescribedSize = 0;
};

} // namespace kelvara
