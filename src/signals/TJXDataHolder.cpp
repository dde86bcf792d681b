/*
 * Stores a data object in layers and tells listeners about it. New data enters through SetNewData,
 * which adapts unit and range, or directly through SetData, which stores and announces it. The
 * reissuing layer calls SetData again when a forced unit or range applies to a complete block, and
 * the dual-access layer overrides SetData to describe the data first and leaves the samples to
 * GetDataPointer. SetData is virtual, so a call from a lower layer also passes through the layers
 * above it.
 */
#include "signals/TJXDataHolder.h"

#include "common/SampleRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "foundation/ValueRecords.h"
#include "signals/JXDataSources.h"
#include "signals/SetSourceFromData.h"
#include "signals/SignalFlags.h"
#include "signals/THoldSignal.h"
#include "signals/TJXDataOutputDual.h"
#include "signals/TWorkerLoadIFFData.h"

namespace kelvara {

template <class TBase>
bool TJXDataHolder<TBase>::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == ISource2::IID) {
        *obj = static_cast<ISource2 *>(this);
        return true;
    }
    return TSignalInterfaced<TBase, ISource2Internal>::GetInterface(iid, obj);
}

template <class TBase>
void TJXDataHolder<TBase>::SetData(IJXData *aData)
{
    // Compares the object, not its contents: setting the held object again after a change inside
    // it announces nothing.
    if (FData == aData) {
        return;
    }
    // Stored ahead of the announcement, so that a listener that calls GetData gets the new object.
    FData = aData;
    std::uint32_t changes = ChangeNewData;
    if (aData) {
        const std::uint32_t flags = aData->GetFlags();
        if ((flags & DataFlagContinues) != 0) {
            changes |= ChangeStreamContinues;
        }
        if ((flags & DataFlagEnds) != 0) {
            changes |= ChangeStreamEnds;
        }
    }
    this->Changed(changes);
}

template <class TBase>
void TJXDataHolder<TBase>::ClearData()
{
    SetData(nullptr);
}

template <class TBase>
void TJXDataHolder<TBase>::SetNewData(IJXData *aData)
{
    if (!aData) {
        return;
    }
    TComPtr<IJXData> data(aData);
    WideString unit;
    // The unit comes before the range, so the fixed bounds are applied to data already in the
    // locked unit.
    if (this->GetUnitLocked()) {
        data = DataWithUnit(data.Get(), this->GetUnit());
    } else if (TryGetDataUnit(data.Get(), unit)) {
        this->SetUnitEx(unit, /*bForce=*/false);
    }
    if (this->GetOutputRangeFixed()) {
        data = DataWithBounds(data.Get(), TBounds{this->GetMinVal(), this->GetMaxVal()});
    }
    SetData(data.Get());
}

template <class TBase>
std::uint32_t
TJXDataHolder<TBase>::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The base class is told to leave the samples alone, as they are loaded below.
    std::uint32_t result = TSignalInterfaced<TBase, ISource2Internal>::LoadData(
        aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    TComPtr<IJXData> data;
    if ((dwOptions & LoadSaveWithoutData) == 0) {
        TComPtr<IWorkerLoadIFFData> loader = NewWorker<TWorkerLoadIFFData, IWorkerLoadIFFData>();
        loader->SetChunk(aIFF, aChunk);
        loader->Process(data);
        if (data) {
            result &= ~LoadSaveResultNoData;
        }
    }
    SetNewData(data.Get());
    return result;
}

template <class TBase>
bool TJXDataReissuing<TBase>::HoldsCompleteBlock()
{
    return this->FData && GetDataBlockType(this->FData.Get()) == dbtBlock;
}

template <class TBase>
void TJXDataReissuing<TBase>::SetUnitEx(const WideString &aUnit, bool bForce)
{
    TBase::SetUnitEx(aUnit, bForce);
    if (bForce && this->GetUnitLocked() && HoldsCompleteBlock()) {
        // The unit is read back through GetUnit, so the block gets what the base class stored,
        // even if that differs from aUnit.
        this->SetData(DataWithUnit(this->FData.Get(), this->GetUnit()).Get());
    }
}

template <class TBase>
void TJXDataReissuing<TBase>::SetMinMaxVal(double rMin, double rMax, bool bForce)
{
    TBase::SetMinMaxVal(rMin, rMax, bForce);
    if (bForce && this->GetOutputRangeFixed() && HoldsCompleteBlock()) {
        this->SetData(
            DataWithBounds(this->FData.Get(), TBounds{this->GetMinVal(), this->GetMaxVal()})
                .Get());
    }
}

template <class TBase>
void *TJXDataDualAccess<TBase>::GetDataPointer()
{
    if (!FDataArray.empty()) {
        return FDataArray.data();
    }
    // Only the samples of the data are made: a size that the data did not describe (read
    // from a file) never allocates.
    const std::int64_t size = this->GetDataSize();
    if (size <= 0 || !this->FData || size != FDescribedSize) {
        return nullptr;
    }
    FDataArray.assign(static_cast<std::size_t>(size), 0.0);
    // FLastValue goes in as the value held before this block and is then replaced by the block's
    // last sample; size is above zero here, so back() has an element.
    SetSourceFromData(this, this->FData.Get(), /*bSetSize=*/false, /*bCopyData=*/true, FLastValue);
    FLastValue = FDataArray.back();
    return FDataArray.data();
}

template <class TBase>
void TJXDataDualAccess<TBase>::SetData(IJXData *aData)
{
    // The object already held keeps its float array and FLastValue, and the base call returns
    // without an announcement.
    if (this->FData == aData) {
        TBase::SetData(aData);
        return;
    }
    // Declared before the first change, so that its release comes after the base class's
    // announcement at the end.
    const THoldSignalScope held(this, /*bFireChanging=*/false);
    FDataArray.clear();
    FDataArray.shrink_to_fit();
    this->SetDataTypeSI(IsNumericData(aData) ? dtFloat64 : 0);
    // A block that continues a stream keeps FLastValue; nil or the start of a new stream begins
    // again from 0.
    if (!aData || (aData->GetFlags() & DataFlagContinues) == 0) {
        FLastValue = 0;
    }
    FDescribedSize = 0;
    if (!aData) {
        this->SetDataSize(0);
    } else {
        try {
            FDescribedSize = SetSourceFromNestedData(this, aData, /*bCopyData=*/false, 0, 0.0);
            this->SetDataSize(FDescribedSize);
        } catch (const EJXData &) {
            // With FDescribedSize at 0, GetDataPointer answers nil even if a data size is set
            // later.
            FDescribedSize = 0;
            this->SetDataSize(0);
            this->SetDataTypeSI(0);
        }
    }
    TBase::SetData(aData);
}

// The method bodies stand in this source file, so a layer over another base class needs its own
// line here to link.
template class TJXDataHolder<TCustomBaseOutput>;
template class TJXDataHolder<TCustomSource>;
template class TJXDataReissuing<TJXDataOutputBase>;
template class TJXDataReissuing<TJXDataSourceBase>;
template class TJXDataDualAccess<TJXDataOutput>;
template class TJXDataDualAccess<TJXDataSource0>;

} // namespace kelvara
