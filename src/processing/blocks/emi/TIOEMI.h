#pragma once

#include "foundation/CommonInterfaces.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/workers/TWorkerEMI.h"
#include "signals/TCustomWorkerSIMO.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class IChannel;
class TEMIToolbar;
class IInstrument;
class TCustomScale;
class TDXGraph;
struct TObjectCatalogueBindings;

// The EMI tool: the emission spectrum of one channel of the demonstration CS41D (output 0)
// with the class A (output 1) and class B (output 2) radiated-emission limit lines, computed
// by a TWorkerEMI. Connecting a channel sets its instrument up for spectrum measurement
// (outside a setup load); the block mirrors the instrument's settings in spectrum terms
// (maximum frequency, resolution bandwidth, input range, measuring state) through their
// change notifications, so its items always show what the instrument uses. Its setters
// write to the instrument's next settings, the graph or the limit outputs, never to the
// fields directly.
//
// The block follows the frequency (bottom) scale of the first graph that shows output 0:
// ZoomRatio mirrors the scale's relative range and sets it. The scale is held weakly and its
// OnChanged2 handler is chained, so the block never replaces another user's handler and a
// freed graph leaves nothing behind. REL_ClassA and REL_ClassB add a limit line to every
// graph of a line on output 0, sharing that line's vertical scale, and follow the lines the
// user adds or removes. While a channel is connected the block's toolbar stands in the main
// window's hook dock (none without a dock). Stores "EMI " (window, attenuations, spur
// compensation and its branch counts, output unit); the mode and the minimum frequency are
// not stored. Main thread.
class TIOEMI : public TInterfaced<TCustomWorkerSIMO, IIOEMI>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{A7832DC4-E21F-47BC-8F26-5F3F967DEBBC}")

    explicit TIOEMI(IInterface *controller = nullptr);
    ~TIOEMI() override;

    TWorkerEMI &WorkerEMI() const noexcept { return *FWorkerEMI; }

    bool GetMeasureContinuous() const noexcept { return FMeasureContinuous; }
    void SetMeasureContinuous(bool value);
    bool GetMeasureNShot() const noexcept { return FMeasureNShot; }
    void SetMeasureNShot(bool value);
    double GetInputRange() const noexcept { return FInputRange; }
    void SetInputRange(double value);
    std::vector<WideString> GetInputRangeAliasStringOrIDArray() const;
    void InputRangeUp();
    void InputRangeDown();
    double GetFrequencyMax() const noexcept { return FFrequencyMax; }
    void SetFrequencyMax(double value);
    double GetResolutionBandwidth() const noexcept { return FResolutionBandwidth; }
    void SetResolutionBandwidth(double value);
    std::vector<double> GetResolutionBandwidths() const;
    double GetZoomRatio() const noexcept { return FZoomRatio; }
    void SetZoomRatio(double value);
    bool GetREL_ClassA() const noexcept { return FREL_ClassA; }
    void SetREL_ClassA(bool value);
    bool GetREL_ClassB() const noexcept { return FREL_ClassB; }
    void SetREL_ClassB(bool value);

    // The block's toolbar in the main window's hook dock while a channel is connected; nil
    // otherwise and without a hook dock.
    TEMIToolbar *HookToolbar() const noexcept { return FHookToolbar.get(); }
    // The frequency scale followed; nil when none (or once it has gone).
    TCustomScale *ZoomScale() const noexcept;

    // A channel of a demonstration CS41D on which the worker runs.
    bool Compatible(ISource *aSource) override;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void BeforeDestruction() noexcept override;
    void SourceConnected() override;
    void SourceDisconnected() override;
    void WorkerPropertyChanged(TObject *sender, std::string_view sName) override;

private:
    class TItemsHold;

    void InstrumentCurrentChanged(IInterface *sender, TSettingMask settings);
    void InstrumentNextChanged(IInterface *sender, TSettingMask settings);
    void ChannelNextChanged(IInterface *sender, TSettingMask settings);
    void UpdateMeasureState(std::int64_t measureCount);
    // Writes the spectrum set-up into the next settings of the instrument, its trigger and
    // the channel.
    void SetUpInstrument();
    void Unsubscribe() noexcept;

    // The graph of `sink` when it is a line with a bottom scale; nil otherwise.
    static TDXGraph *GraphOfLine(ISink *sink);
    // The first bottom scale of a graph of a line on output 0; nil when there is none.
    TCustomScale *FirstLineScale() const;
    // Whether the followed scale is still the first bottom scale of a graph of a line on
    // output 0.
    bool FollowedScaleInUse() const;
    void Follow(TCustomScale *scale);
    void Unfollow() noexcept;
    void ZoomOutputSinkConnected(TObject *sender);
    void ZoomOutputSinkDisconnected(TObject *sender);
    void ZoomScaleChanged(TObject *sender);
    void LimitOutputSinksChanged(TObject *sender);
    void LimitOutputSinkDisconnected(TObject *sender);
    void SetLimitLines(std::int32_t outputIndex, bool value);
    void UpdateInputRangeTexts();

    TWorkerEMI *FWorkerEMI;
    TComPtr<IInstrument> FInstrument;
    TComPtr<IChannel> FChannel;
    // The settings objects subscribed to, kept so the same ones are left.
    TComPtr<ISettings> FChannelNext;
    TComPtr<ISettings> FInstrumentCurrent;
    TComPtr<ISettings> FInstrumentNext;
    std::unique_ptr<TEMIToolbar> FHookToolbar;
    QPointer<TCustomScale> FZoomScale;
    // The handler that stood on the followed scale's OnChanged2 before this block's.
    TNotifyEvent FChainedZoomHandler;
    bool FMeasureContinuous = false;
    bool FMeasureNShot = false;
    double FInputRange = 0;
    std::array<WideString, 3> FInputRangeAliasStringOrIDArray;
    double FFrequencyMax = 0;
    double FResolutionBandwidth = 0;
    std::array<double, 7> FResolutionBandwidths{};
    double FZoomRatio = 1;
    bool FREL_ClassA = false;
    bool FREL_ClassB = false;
};

// Adds the EMI block to the classes the object catalogue binds (the program's start-up).
void AddEMIToolBindings(TObjectCatalogueBindings &bindings);

} // namespace kelvara
