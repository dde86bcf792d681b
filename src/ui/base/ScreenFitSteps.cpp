/*
 * A small state machine for one window: each notice checks and moves FStage and answers which fit
 * the caller has to carry out. The usual path is Shown, Mapping, Exposed, then FrameChanged if the
 * frame comes late; StateChanged leads to Resized. Mapping, Exposed, FrameChanged and Resized
 * answer None outside the stage they wait for, so a repeated exposure does not move the window
 * again.
 */
#include "ui/base/ScreenFitSteps.h"

namespace kelvara {

TScreenFit TScreenFitSteps::Shown(bool normal) noexcept
{
    FStage = normal ? TStage::AwaitingExposure : TStage::Idle;
    return normal ? TScreenFit::Size : TScreenFit::None;
}

TScreenFit TScreenFitSteps::Mapping(bool normal) noexcept
{
    // The stage stays, because the exposure that places the window is still to come.
    return FStage == TStage::AwaitingExposure && normal ? TScreenFit::Size : TScreenFit::None;
}

TScreenFit TScreenFitSteps::Exposed(bool framed, bool normal) noexcept
{
    if (FStage != TStage::AwaitingExposure) {
        return TScreenFit::None;
    }
    if (!normal) {
        FStage = TStage::Idle;
        return TScreenFit::None;
    }
    // Without a frame it lies inside as it stands; the frame may still come.
    FStage = framed ? TStage::Idle : TStage::AwaitingFrame;
    return TScreenFit::Place;
}

TScreenFit TScreenFitSteps::FrameChanged(bool framed, bool normal) noexcept
{
    if (FStage != TStage::AwaitingFrame || !framed) {
        return TScreenFit::None;
    }
    // The wait ends even if the window is no longer normal, so a later frame change does not move
    // it.
    FStage = TStage::Idle;
    return normal ? TScreenFit::Place : TScreenFit::None;
}

TScreenFit TScreenFitSteps::MovedByProgram(bool framed, bool normal) noexcept
{
    // Not exposed yet: the exposure places it.
    if (!normal || FStage == TStage::AwaitingExposure) {
        return TScreenFit::None;
    }
    FStage = framed ? TStage::Idle : TStage::AwaitingFrame;
    return framed ? TScreenFit::Place : TScreenFit::None;
}

TScreenFit TScreenFitSteps::StateChanged(bool wasLarge, bool normal) noexcept
{
    if (!normal) {
        // The manager's now; an exposure or a frame still awaited no longer counts.
        FStage = TStage::Idle;
    } else if (wasLarge) {
        // Nothing is placed yet, as the restored size arrives with the next Resized.
        FStage = TStage::AwaitingRestoredSize;
    }
    return TScreenFit::None;
}

TScreenFit TScreenFitSteps::Resized(bool normal) noexcept
{
    if (FStage != TStage::AwaitingRestoredSize) {
        return TScreenFit::None;
    }
    FStage = TStage::Idle;
    return normal ? TScreenFit::Place : TScreenFit::None;
}

void TScreenFitSteps::Hidden() noexcept
{
    FStage = TStage::Idle;
}

} // namespace kelvara
