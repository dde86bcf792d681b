/*
 * Describes the held data by type and size at once, but makes its samples only when someone asks
 * for them. SetData drops the old samples and renews the description; GetDataPointer fills
 * FDataArray on the first request and returns the same buffer until the data changes. FLastValue
 * carries the last sample made into a block that continues the stream.
 */
#include "signals/TJXDataOutputDual.h"

#include "common/SampleRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "signals/SetSourceFromData.h"
#include "signals/THoldSignal.h"

namespace kelvara {

void *TJXDataOutputDual::GetDataPointer()
{
    if (!FDataArray.empty()) {
        return FDataArray.data();
    }
    // Only the samples of the data are made: a size that the data did not describe (read
    // from a file) never allocates.
    const std::int64_t size = GetDataSize();
    if (size <= 0 || !FData || size != FDescribedSize) {
        return nullptr;
    }
    FDataArray.assign(static_cast<std::size_t>(size), 0.0);
    SetSourceFromData(this, FData.Get(), /*bSetSize=*/false, /*bCopyData=*/true, FLastValue);
    FLastValue = FDataArray.back();
    return FDataArray.data();
}

void TJXDataOutputDual::SetData(IJXData *aData)
{
    if (FData == aData) {
        TJXDataOutput::SetData(aData);
        return;
    }
    // Kept until the function returns, so the hold spans the type and size changes and the base
    // call.
    const TComPtr<IInterface> held(
        CreateObject<THoldSignal>(this, /*bFireChanging=*/false)->Self());
    FDataArray.clear();
    FDataArray.shrink_to_fit();
    SetDataTypeSI(IsNumericData(aData) ? dtFloat64 : 0);
    if (aData && (aData->GetFlags() & DataFlagContinues) == 0) {
        FLastValue = 0;
    }
    FDescribedSize = 0;
    if (!aData) {
        SetDataSize(0);
    } else {
        try {
            FDescribedSize = SetSourceFromNestedData(this, aData, /*bCopyData=*/false, 0, 0.0);
            SetDataSize(FDescribedSize);
        } catch (const EJXData &) {
            // Data that cannot be described counts as empty here, yet the object itself still goes
            // to the base below.
            FDescribedSize = 0;
            SetDataSize(0);
            SetDataTypeSI(0);
        }
    }
    TJXDataOutput::SetData(aData);
}

} // namespace kelvara
