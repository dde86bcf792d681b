/*
 * Turns one block into a scaled view of itself. A run first settles the automatic settings, the
 * input offset from the block's mean and the gain from the step of its axis, then folds gain and
 * both offsets into one linear map for ScaleData. The automatic values go through the ordinary
 * setters, so they stay in force for later runs.
 */
#include "processing/workers/TWorkerGainOffset.h"

#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/TWorkerMinMax.h"

#include <cmath>

namespace kelvara {

TWorkerGainOffset::TWorkerGainOffset() noexcept
{
    FCanHandleNesting = true;
}

void TWorkerGainOffset::SetAutoNeutralizeCount(std::uint32_t value)
{
    ChangeProperty(FAutoNeutralizeCount, value, "AutoNeutralizeCount");
}

void TWorkerGainOffset::NeutralizeInputOffset(IJXData *input)
{
    const TComPtr<IJXData> mean = TCustomWorkerDataTrigger::Perform<TWorkerMean>(input, nullptr);
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(mean);
    const TComPtr<IArrayNew> array = numeric ? mean->GetArray() : TComPtr<IArrayNew>();
    double value = 0;
    // Index 0 has to lie within the array's bounds before it is read; otherwise the mean counts as
    // 0.
    if (array && array->GetLow() <= 0 && array->GetHigh() >= 0) {
        value = numeric->GetValue(0);
    }
    SetInputOffset(-value);
}

TComPtr<IJXData> TWorkerGainOffset::GetEmptyResult()
{
    return CreateNumericData(FUnit_);
}

void TWorkerGainOffset::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    if (FAutoNeutralizeCount != 0) {
        NeutralizeInputOffset(input.Get());
        SetAutoNeutralizeCount(FAutoNeutralizeCount - 1);
    }
    if (FAutoGain == TAutoGainSetting::agSpec2Dens) {
        TComPtr<IJXDataLinear> axis;
        // A base without a linear axis, or with a step of 1e-12 or less, leaves the previous gain
        // in force. A step of 0.5 gives gain 2.
        if (SupportsInBase<IJXDataLinear>(input.Get(), axis)
            && std::fabs(axis->GetDelta()) > 1e-12) {
            SetGain(1 / axis->GetDelta());
        }
    }
    // Gain 2, input offset −3 and output offset 1 fold into −5: an input of 4 gives 2·4 − 5 = 3,
    // the same as 2·(4 − 3) + 1.
    const double offset = FGain * FInputOffset + FOutputOffset;
    WideString unit = FUnit_;
    if (FAutoGain == TAutoGainSetting::agSpec2Dens && FUnit_ == u"?") {
        WideString inputUnit = u"?";
        (void)TryGetDataUnit(input.Get(), inputUnit);
        unit = UnitDivide(inputUnit, UnitFrequency, true);
    }
    TComPtr<IJXData> output = ScaleData(input.Get(), FGain, offset, unit);
    if (!FInStream) {
        output = DataClearFlags(output.Get(), DataFlagContinues);
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = output;
    }
}

} // namespace kelvara
