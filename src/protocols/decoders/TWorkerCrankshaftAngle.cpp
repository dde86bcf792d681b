/*
 * Turns a toothed-wheel signal into angles by passing it through an edge detector and then an
 * edges-to-angle worker. Mid level and hysteresis are stored here and become the detector's two
 * thresholds at the start of each block. The other settings live in the second worker: the
 * accessors forward to it, and its change announcements return through DoPropertyChanged.
 */
#include "protocols/decoders/TWorkerCrankshaftAngle.h"

#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerEdgesToAngle.h"

namespace kelvara {

constexpr TPublishedProperty WorkerCrankshaftAngleProperties[] = {
    PublishedProperty<&TWorkerCrankshaftAngle::GetMidLevel, &TWorkerCrankshaftAngle::SetMidLevel>(
        "MidLevel", TypeInfoDouble),
    PublishedProperty<&TWorkerCrankshaftAngle::GetHysteresis,
                      &TWorkerCrankshaftAngle::SetHysteresis>("Hysteresis", TypeInfoDouble),
    PublishedProperty<&TWorkerCrankshaftAngle::GetPulsesPerRevolution,
                      &TWorkerCrankshaftAngle::SetPulsesPerRevolution>("PulsesPerRevolution",
                                                                       TypeInfoDouble),
    PublishedProperty<&TWorkerCrankshaftAngle::GetPulsesPerGap,
                      &TWorkerCrankshaftAngle::SetPulsesPerGap>("PulsesPerGap", TypeInfoInteger),
    PublishedProperty<&TWorkerCrankshaftAngle::GetTDCOffset, &TWorkerCrankshaftAngle::SetTDCOffset>(
        "TDCOffset", TypeInfoDouble),
    PublishedProperty<&TWorkerCrankshaftAngle::GetTDC, &TWorkerCrankshaftAngle::SetTDC>("TDC",
                                                                                        TypeInfoTDC),
    PublishedProperty<&TWorkerCrankshaftAngle::GetAngleModulo,
                      &TWorkerCrankshaftAngle::SetAngleModulo>("AngleModulo", TypeInfoDouble),
};
constinit const TPublishedClass TWorkerCrankshaftAngle::Published{
    &TJXDataWorkerSISO::Published, WorkerCrankshaftAngleProperties, {}};

TWorkerCrankshaftAngle::TWorkerCrankshaftAngle()
    : FWorkerDetectEdges(NewWorker<TWorkerDetectEdges>())
    , FWorkerEdgesToAngle(NewWorker<TWorkerEdgesToAngle>())
{
    // The member pointer names the base class, but the call is virtual and arrives at this class's
    // override, which renames the settings.
    FWorkerEdgesToAngle->FOnPropertyChanged =
        TOnPropertyChanged(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
    SetTDC(TTDC::BTDC);
}

TWorkerCrankshaftAngle::~TWorkerCrankshaftAngle()
{
    // Cut first, because the callback points to this object and must not be called once it is
    // being destroyed.
    FWorkerEdgesToAngle->FOnPropertyChanged = {};
    FWorkerDetectEdges->Free();
    FWorkerEdgesToAngle->Free();
}

void TWorkerCrankshaftAngle::SetMidLevel(double value)
{
    (void)ChangeProperty(FMidLevel, value, "MidLevel");
}

void TWorkerCrankshaftAngle::SetHysteresis(double value)
{
    // A negative width would put the low threshold above the high one. Zero is accepted and makes
    // both equal to the mid level.
    if (value < 0) {
        return;
    }
    (void)ChangeProperty(FHysteresis, value, "Hysteresis");
}

double TWorkerCrankshaftAngle::GetPulsesPerRevolution() const noexcept
{
    return FWorkerEdgesToAngle->GetPulsesPerRevolution();
}

// Nothing is stored here, so the getter returns whatever the worker has kept.
void TWorkerCrankshaftAngle::SetPulsesPerRevolution(double value)
{
    FWorkerEdgesToAngle->SetPulsesPerRevolution(value);
}

std::int32_t TWorkerCrankshaftAngle::GetPulsesPerGap() const noexcept
{
    return FWorkerEdgesToAngle->GetPulsesPerGap();
}

void TWorkerCrankshaftAngle::SetPulsesPerGap(std::int32_t value)
{
    FWorkerEdgesToAngle->SetPulsesPerGap(value);
}

double TWorkerCrankshaftAngle::GetTDCOffset() const noexcept
{
    return FWorkerEdgesToAngle->GetAngleOffset();
}

void TWorkerCrankshaftAngle::SetTDCOffset(double value)
{
    FWorkerEdgesToAngle->SetAngleOffset(value);
}

TTDC TWorkerCrankshaftAngle::GetTDC() const noexcept
{
    return static_cast<TTDC>(FWorkerEdgesToAngle->GetAngleDirection());
}

void TWorkerCrankshaftAngle::SetTDC(TTDC value)
{
    // Only the number is carried over, so the order of TTDC has to keep matching that of
    // TAngleDirection, here and in GetTDC.
    FWorkerEdgesToAngle->SetAngleDirection(static_cast<TAngleDirection>(value));
}

double TWorkerCrankshaftAngle::GetAngleModulo() const noexcept
{
    return FWorkerEdgesToAngle->GetAngleModulo();
}

void TWorkerCrankshaftAngle::SetAngleModulo(double value)
{
    FWorkerEdgesToAngle->SetAngleModulo(value);
}

void TWorkerCrankshaftAngle::DoPropertyChanged(TObject *sender, std::string_view sName)
{
    // Only these two names differ between the workers; others, such as "PulsesPerGap", pass
    // through unchanged. The view may be redirected to a literal because literals last as long as
    // the program.
    if (sName == "AngleOffset") {
        sName = "TDCOffset";
    } else if (sName == "AngleDirection") {
        sName = "TDC";
    }
    TJXDataWorkerSISO::DoPropertyChanged(sender, sName);
}

TComPtr<IJXData> TWorkerCrankshaftAngle::GetEmptyResult()
{
    // Taken from the last stage, so an empty result is of the kind that stage defines.
    return FWorkerEdgesToAngle->GetEmptyResult();
}

void TWorkerCrankshaftAngle::DoWork()
{
    // The setters only store their values, so the thresholds have to be worked out before the
    // detector runs. A mid level of 2.5 with a hysteresis of 1 gives 3 and 2.
    FWorkerDetectEdges->SetHighLevel(FMidLevel + FHysteresis / 2);
    FWorkerDetectEdges->SetLowLevel(FMidLevel - FHysteresis / 2);
    TComPtr<IJXData> edges;
    FWorkerDetectEdges->Process(edges, GetInput(0).Get());
    // The detector has already run at this point, so its level carries on to the next block even
    // when no output is connected and the angle stage is skipped.
    if (const PIJXData slot = GetOutput(0)) {
        FWorkerEdgesToAngle->Process(*slot, edges.Get());
    }
}

} // namespace kelvara
