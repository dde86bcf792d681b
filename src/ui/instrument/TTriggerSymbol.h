#pragma once

#include "display/lines/TScaleTriggerSymbol.h"
#include "ui/instrument/TShadowLines.h"
#include "ui/instrument/core/TriggerMarkerRules.h"

#include <memory>

class QMenu;

namespace kelvara {

class IChannel;
class IInterface;
class TCoupledScale;
class TCustomTriggerPainter;
class TJxMenuItemEx;
class TObject;
class TObjectRef;
class TSourceEventsSingleSink;

// The trigger-level marker beside a coupled scale: at the height of the channel's trigger
// level it draws the trigger kind with its level or levels and hysteresis bands
// (TriggerMarkerRules.h computes where and what). Dragging a level or a band edge along the
// scale sets the channel's next trigger settings (at most five times a second, and once
// more where the button is let go; Esc puts back what was there); Ctrl-click switches to
// the opposite kind keeping the band, Shift-click keeping the level; a plain click opens or
// closes the instrument's trigger window; the context menu offers the trigger's settings
// and moves the trigger to another channel; dragging it more than 40 pixels across the
// scale drags the marker itself onto another channel's scale.
//
// A child of its coupled scale only (any other parent is refused). It follows the bound
// trigger's settings, the channel's range and its probe-gain sign; when the trigger object
// goes away the marker ends itself from the loop. Main thread.
class TTriggerSymbol : public TScaleTriggerSymbol
{
public:
    explicit TTriggerSymbol(QWidget *parent = nullptr);
    ~TTriggerSymbol() override;

    // Refuses anything but a coupled scale with "Parent of TTrigger must be TCoupledScale",
    // before anything changes.
    void SetParent(QWidget *parent);

    // Binds `value` (never nil): follows its next settings, its range as a data source and
    // its probe gain.
    void SetTrigger(IChannelTrigger *value);
    IChannelTrigger *Trigger() const override { return FTrig.Get(); }

    void RePosition() override;
    void SetAllowShow(bool value) override;
    bool AllowShow() const noexcept { return FAllowShowing; }
    void PrintTo(TCanvas &canvas,
                 const TRect &rect,
                 const TRect &grid,
                 const TScaleSettings *looks) override;

    bool Vertical() const noexcept { return FVertical; }
    bool Inverted() const noexcept { return FInverted; }
    void SetInverted(bool value);
    // The channel's range along the scale (its client coordinates).
    TRangePixels RangePixels() const;
    // The context menu, rebuilt each time it opens (BuildMenu).
    TJxMenuItemEx &Menu() const noexcept { return *FMenu; }
    void BuildMenu();

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void KeyDown(std::uint16_t &key, TShiftState shift) override;
    bool event(QEvent *event) override;

private:
    TCoupledScale *Scale() const;
    TComPtr<IChannelTriggerSettings> NextSettings() const;
    void Unbind();
    void ParentChanged();
    void VisibleSizeChanged();
    void TakeScaleSides();
    void ApplyBounds(const TMarkerBounds &bounds);
    TRatioHit RatioAt(std::int32_t x, std::int32_t y) const;
    void DrawSymbol(TCustomTriggerPainter &painter, double p0, double d, bool onScreen);
    void ClickReleased(TShiftState shift);
    bool ShowMenu(TPoint pos);
    void MoveTriggerTo(std::int32_t channel);

    void SettingsChanged(IInterface *sender, TSettingMask settings);
    void SourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);
    void ProbeGainChanged(IChannel *channel);
    void TriggerHiding(TObject *sender);

    TShadowLines FShadowLines;
    bool FInverted = false;
    bool FVertical = true;
    bool FAllowShowing = true;
    std::int32_t FPressAcross = 0;
    TTriggerMarkerDrag FDrag;
    std::unique_ptr<TSourceEventsSingleSink> FEventSink;
    TObjectRef *FTrigRef;
    TComPtr<IChannelTrigger> FTrig;
    TComPtr<IChannelTriggerSettings> FSettings;
    std::unique_ptr<TJxMenuItemEx> FMenu;
    QWidget *FParentSeen = nullptr;
};

} // namespace kelvara
