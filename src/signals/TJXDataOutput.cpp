/*
 * Makes a forced unit or range change reach the complete block the output already holds: the base
 * class takes the setting first, then a converted block goes through SetData.
 */
#include "signals/TJXDataOutput.h"

#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "foundation/ValueRecords.h"

namespace kelvara {

bool TJXDataOutput::HoldsCompleteBlock()
{
    return FData && GetDataBlockType(FData.Get()) == dbtBlock;
}

void TJXDataOutput::SetUnitEx(const WideString &aUnit, bool bForce)
{
    TJXDataOutputBase::SetUnitEx(aUnit, bForce);
    if (bForce && GetUnitLocked() && HoldsCompleteBlock()) {
        SetData(DataWithUnit(FData.Get(), GetUnit()).Get());
    }
}

void TJXDataOutput::SetMinMaxVal(double rMin, double rMax, bool bForce)
{
    TJXDataOutputBase::SetMinMaxVal(rMin, rMax, bForce);
    if (bForce && GetOutputRangeFixed() && HoldsCompleteBlock()) {
        // The bounds are read back after the base call, so the block gets the range the output now
        // has.
        SetData(DataWithBounds(FData.Get(), TBounds{GetMinVal(), GetMaxVal()}).Get());
    }
}

} // namespace kelvara
