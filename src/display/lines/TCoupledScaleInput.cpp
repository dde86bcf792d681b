// The coupled scale's pointer handling, its drawing on other canvases and its chunks.

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/ui/CanvasDrawing.h"
#include "display/lines/CoupledScaleRules.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TCoupledScale_p.h"
#include "display/lines/TScaleTriggerSymbol.h"
#include "display/lines/TSinkLine.h"
#include "platform/gui/TCanvas.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kelvara {

std::int32_t TCoupledScale::AxisPosition(std::int32_t x, std::int32_t y) const
{
    // Client coordinates grow downwards, so the vertical axis is turned over: in a client area 200
    // high, y = 30 gives position 170.
    return Orientation() == TObjectOrientation::ooVertical ? ClientRect().Height() - y : x;
}

bool TCoupledScale::InsideAcrossAxis(std::int32_t x, std::int32_t y) const
{
    const TRect &area = DrawArea();
    // Both borders count as inside. The position along the axis is not looked at here; DragStateAt
    // judges that.
    return Orientation() == TObjectOrientation::ooVertical ? x >= area.Left && x <= area.Right
                                                           : y >= area.Top && y <= area.Bottom;
}

void TCoupledScale::MouseDown(TMouseButton button,
                              TShiftState shift,
                              std::int32_t x,
                              std::int32_t y)
{
    TSourceSinkScale::MouseDown(button, shift, x, y);
    if (Empty()) {
        return;
    }
    setFocus();
    // Other buttons, and the second press of a double click, give the scale the focus but start
    // neither a drag nor a click.
    if (button != TMouseButton::mbLeft || shift.Contains(TShiftStateItem::ssDouble)) {
        return;
    }
    // Set before the test of the draw area, so that a press beside the bars still opens the menu
    // on release although it drags nothing.
    FMouseClickLeft = true;
    if (!InsideAcrossAxis(x, y)) {
        return;
    }
    const std::int32_t p = AxisPosition(x, y);
    // The grabbed part, the position and the visible range are all recorded at the press, because
    // MouseMove works out the dragged range from these values and not from the range shown last.
    FDragState = DragStateAt(p, BarBegin(), BarEnd());
    FMouseDownPos = p;
    FMouseDownBounds = Bounds();
    FMouseOld = p;
}

void TCoupledScale::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y)
{
    TSourceSinkScale::MouseMove(shift, x, y);
    const std::int32_t e = AxisPosition(x, y);
    // A move straight across the axis leaves the position unchanged and ends here, so it does not
    // turn a click into a drag.
    if (Empty() || e == FMouseOld) {
        return;
    }
    const bool vertical = Orientation() == TObjectOrientation::ooVertical;
    const std::int32_t length = UsableLength();
    if (FDragState != TScaleDragState::dsNone) {
        const double h = (e - FMouseDownPos) / AxisDivisor(length);
        // The smallest label spacing depends on the font of the measuring canvas and on the
        // length, so it is taken afresh for each step and handed to DragBounds with the travel.
        const double s = MinLabelSpacing(MeasureCanvas(), length);
        SetMinMax(DragBounds(FDragState, FMouseDownBounds, h, s));
    } else if (!InsideAcrossAxis(x, y)) {
        SetCursorShape(TCursorShape::crDefault);
        return;
    } else {
        // Without a drag, the same test that MouseDown uses picks the cursor, so its shape shows
        // what a press at this point would grab.
        const TScaleDragState over = DragStateAt(e, BarBegin(), BarEnd());
        if (over == TScaleDragState::dsBegin || over == TScaleDragState::dsEnd) {
            SetCursorShape(vertical ? TCursorShape::crVSplit : TCursorShape::crHSplit);
        } else if (over == TScaleDragState::dsMid) {
            SetCursorShape(vertical ? TCursorShape::crSizeNS : TCursorShape::crSizeWE);
        } else {
            SetCursorShape(TCursorShape::crDefault);
        }
    }
    // Movement along the axis means that the press was no click, and MouseUp will not open the
    // menu.
    FMouseClickLeft = false;
    FMouseOld = e;
    WarpPointerOffEdges();
}

void TCoupledScale::WarpPointerOffEdges()
{
    const QPoint before = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(before);
    if (screen == nullptr) {
        return;
    }
    const QRect clip = screen->geometry();
    const bool vertical = Orientation() == TObjectOrientation::ooVertical;
    // QRect's bottom and right are the last pixels inside: a screen starting at 0 with a height of
    // 1080 gives 1079 here.
    const std::int32_t warp = vertical ? EdgeWarp(before.y(), clip.top(), clip.bottom())
                                       : EdgeWarp(before.x(), clip.left(), clip.right());
    if (warp == 0) {
        return;
    }
    QCursor::setPos(vertical ? before + QPoint(0, warp) : before + QPoint(warp, 0));
    // Some window systems ignore the warp: count only what the pointer really moved.
    const QPoint after = QCursor::pos();
    const std::int32_t moved = vertical ? after.y() - before.y() : after.x() - before.x();
    // The orientation is passed along because a pointer that moves down by 10 pixels lowers a
    // vertical axis position by 10, while a move to the right raises a horizontal one.
    FMouseOld = AxisPositionAfterWarp(FMouseOld, moved, vertical);
}

void TCoupledScale::MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    TSourceSinkScale::MouseUp(button, shift, x, y);
    if (Empty()) {
        return;
    }
    FDragState = TScaleDragState::dsNone;
    if (FMouseClickLeft) {
        // Cleared before the menu opens, so that events handled while it is showing find no
        // pending click.
        FMouseClickLeft = false;
        ShowPopupAt({x, y});
    }
}

bool TCoupledScale::MouseWheel(TShiftState shift, std::int32_t delta, TPoint /*pos*/)
{
    // An empty scale has no range to change and answers false; otherwise the answer is true even
    // if the new range equals the old one.
    if (Empty()) {
        return false;
    }
    SetMinMax(
        WheelBounds(Bounds(), delta, UsableLength(), shift.Contains(TShiftStateItem::ssShift)));
    return true;
}

TRect TCoupledScale::StripRect(const TRect &bounds, std::int32_t size) const
{
    TRect strip = bounds;
    // With bounds from 0 to 60 and a size of 20, a left scale gets the strip 40 to 60 and a right
    // scale 0 to 20. A size of 0 gives an empty strip on the same edge.
    if (Orientation() == TObjectOrientation::ooVertical) {
        if (Position() == TObjectPosition::opRight) {
            strip.Right = bounds.Left + size;
        } else {
            strip.Left = bounds.Right - size;
        }
    } else if (Position() == TObjectPosition::opBottom) {
        strip.Bottom = bounds.Top + size;
    } else {
        strip.Top = bounds.Bottom - size;
    }
    return strip;
}

void TCoupledScale::DrawTo(TCanvas &canvas,
                           const TRect &bounds,
                           const TRect &grid,
                           const TScaleSettings *looks,
                           const TDoubleArray *labelPositions)
{
    const std::int32_t size = TrigsSizeFor(canvas);
    const TRect strip = StripRect(bounds, size);
    TRect rest = bounds;
    // The rest stops where the strip starts: for a left scale with bounds 0 to 60 and the strip at
    // 40 to 60, the base draws in 0 to 40. With an empty strip it gets the full bounds.
    if (Orientation() == TObjectOrientation::ooVertical) {
        (Position() == TObjectPosition::opRight ? rest.Left : rest.Right) =
            Position() == TObjectPosition::opRight ? strip.Right : strip.Left;
    } else {
        (Position() == TObjectPosition::opBottom ? rest.Top : rest.Bottom) =
            Position() == TObjectPosition::opBottom ? strip.Bottom : strip.Top;
    }
    if (size > 0) {
        // Without looks from the caller the scale's own settings give the colour.
        const TScaleSettings &settings = looks != nullptr ? *looks : *Settings();
        canvas.Brush = {settings.BackGndColor(), TBrushStyle::bsSolid};
        canvas.FillRect(strip);
    }
    TSourceSinkScale::DrawTo(canvas, rest, grid, looks, labelPositions);
}

void TCoupledScale::PrintTo(TCanvas &canvas,
                            const TRect &bounds,
                            const TRect &grid,
                            const TScaleSettings *looks)
{
    // The base prints first, so that nothing it paints can cover the symbols.
    TSourceSinkScale::PrintTo(canvas, bounds, grid, looks);
    const bool vertical = Orientation() == TObjectOrientation::ooVertical;
    const auto measure = [vertical](const TCanvas &c) {
        return static_cast<double>(vertical ? TextWidthW(c, u"W") : TextHeightW(c, u"W"));
    };
    const double here = measure(MeasureCanvas());
    // If "W" measures 10 on the scale's canvas and 40 on the printer's, c is 4 and a symbol 12
    // pixels wide prints 48 wide. A measure of 0 falls back to 1 instead of dividing by it.
    const double c = here > 0 ? measure(canvas) / here : 1;
    const TRect strip = StripRect(bounds, TrigsSizeFor(canvas));
    std::vector<TScaleTriggerSymbol *> shown;
    for (const auto &symbol : FSymbols) {
        // isVisibleTo asks whether the symbol would show if the scale did, so printing also works
        // while the scale itself is off the screen. Symbols deleted meanwhile have a null QPointer
        // and are skipped.
        if (symbol && symbol->isVisibleTo(this)) {
            shown.push_back(symbol.data());
        }
    }
    const bool fromRight = vertical && Position() == TObjectPosition::opLeft;
    std::int32_t at = vertical ? (fromRight ? strip.Right : strip.Left) : strip.Top;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        // On a left scale the symbols are set from the strip's right edge in reverse: C, then B,
        // then A, which still reads A, B, C from left to right and keeps them against the graph's
        // side.
        TScaleTriggerSymbol *symbol = shown[fromRight ? shown.size() - 1 - k : k];
        TRect r = strip;
        if (vertical) {
            const auto w = static_cast<std::int32_t>(std::lround(symbol->width() * c));
            r.Left = fromRight ? at - w : at;
            r.Right = r.Left + w;
            at = fromRight ? at - w : at + w;
        } else {
            // On a horizontal scale the symbols stack downwards from the strip's top, for both the
            // top and the bottom position.
            const auto h = static_cast<std::int32_t>(std::lround(symbol->height() * c));
            r.Top = at;
            r.Bottom = at + h;
            at += h;
        }
        symbol->PrintTo(canvas, r, grid, looks);
    }
}

std::int32_t TCoupledScale::SaveToIFFStream(TIFFStream *iff,
                                            PChunkItem &chunk,
                                            bool &bParentChunk,
                                            std::uint32_t options)
{
    // The base makes the "AXIS" container when asked to.
    const std::int32_t result =
        TSourceSinkScale::SaveToIFFStream(iff, chunk, bParentChunk, options);
    // Collected in the order of FLines and written after the base's call, because that call may
    // change `chunk` to the container that the numbers belong in.
    std::vector<std::int32_t> numbers;
    for (const TSinkLine *line : FLines) {
        numbers.push_back(static_cast<std::int32_t>(line->GetNumber()));
    }
    WriteLineNumbers(iff, chunk, numbers);
    return result;
}

std::int32_t
TCoupledScale::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    const std::int32_t result = TSourceSinkScale::LoadFromIFFStream(iff, chunk, options);
    // Replaces the numbers of an earlier load instead of adding to them.
    FLineNumbers = ReadLineNumbers(iff, chunk);
    if (HandleAllocated()) {
        // The target is made at the first load and used again later, so it stays with the message
        // loop that was current then.
        if (!FCleanUp) {
            FCleanUp = std::make_unique<TCleanUpTarget>(CurrentMessageLoop(), *this);
        }
        // Posted and not called directly, since the numbers must outlast this call; the message is
        // handled only when the loop runs again.
        FCleanUp->MessageLoop().PostMessage(*FCleanUp, TCleanUpTarget::ForgetLineNumbers);
    }
    return result;
}

} // namespace kelvara
