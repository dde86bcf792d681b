/*
 * Gives an output its data and announces the change. Fresh results and loaded blocks enter through
 * SetNewData, which reconciles unit and range with the output's own settings and hands the outcome
 * to SetData. SetData compares, stores and announces, in that order, so a listener already finds
 * the new data in FData.
 */
#include "signals/TJXDataOutputBase.h"

#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "foundation/ValueRecords.h"
#include "signals/SignalFlags.h"
#include "signals/TWorkerLoadIFFData.h"

namespace kelvara {

TJXDataOutputBase::TJXDataOutputBase(IInterface *controller)
    : TSignalInterfaced(controller)
{}

bool TJXDataOutputBase::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == ISource2::IID) {
        *obj = static_cast<ISource2 *>(this);
        return true;
    }
    return TSignalInterfaced::GetInterface(iid, obj);
}

void TJXDataOutputBase::SetData(IJXData *aData)
{
    // The comparison is by object, not by content: setting the held object again announces
    // nothing.
    if (FData == aData) {
        return;
    }
    FData = aData;
    // A block flagged as both continuing and ending announces all three changes; nil announces new
    // data alone.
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
    Changed(changes);
}

void TJXDataOutputBase::ClearData()
{
    SetData(nullptr);
}

void TJXDataOutputBase::SetNewData(IJXData *aData)
{
    // Nil leaves the held data in place, so a load that yields no data does not empty the output;
    // ClearData does.
    if (!aData) {
        return;
    }
    TComPtr<IJXData> data(aData);
    WideString unit;
    if (GetUnitLocked()) {
        data = DataWithUnit(data.Get(), GetUnit());
    } else if (TryGetDataUnit(data.Get(), unit)) {
        SetUnitEx(unit, /*bForce=*/false);
    }
    if (GetOutputRangeFixed()) {
        data = DataWithBounds(data.Get(), TBounds{GetMinVal(), GetMaxVal()});
    }
    SetData(data.Get());
}

std::uint32_t
TJXDataOutputBase::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result =
        TSignalInterfaced::LoadData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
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

} // namespace kelvara
