#pragma once

#include "platform/gui/TPaintedControl.h"

#include <cstdint>

namespace kelvara {

class TCustomSizeableControl;

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// A label that shows a text (word-wrapped when WordWrap is on) and passes the mouse to its
// parent, with positions in the parent's client coordinates, so that the parent can be
// grabbed through it. Owned by that parent; main thread.
class TMouseTroughLabel : public TPaintedControl
{
public:
    explicit TMouseTroughLabel(TCustomSizeableControl *parent);

    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const noexcept { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Off: "&" is shown as it is.
    bool ShowAccelChar() const noexcept { return FShowAccelChar; }
    void SetShowAccelChar(bool value);
    TFont &Font() noexcept { return FFont; }
    // The DrawText flags the label draws its text with.
    std::uint32_t DrawTextFlags() const noexcept;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void DblClick() override;

private:
    TCustomSizeableControl *FParentControl;
    WideString FCaption;
    bool FWordWrap = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FShowAccelChar = true;
    TFont FFont;
};

} // namespace kelvara
