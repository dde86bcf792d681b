#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "foundation/UIEnumerations.h"
#include "platform/gui/TSurface.h"
#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

// How a measuring cursor is drawn.
enum class TCursorStyle : std::uint8_t { csInvisible, csShort, csLong };

// One measuring cursor of a graph: its position, look and orientation. The graph owns it,
// draws, drags and saves it, and learns of changes through the events (Sender: the
// cursor). Main thread.
class TCustomGraphCursor : public TObject
{
public:
    TCustomGraphCursor() = default;
    virtual ~TCustomGraphCursor() = default;

    double Position() const noexcept { return FPosition; }
    // Moves the cursor to x and fires OnPositionChanged when that differs from where it
    // stands (a NaN position or x always differs).
    virtual void Reposition(double x);

    TCursorStyle Style() const noexcept { return FStyle; }
    // A different value: OnStyleChanging, store, OnStyleChanged; the same value: nothing.
    void SetStyle(TCursorStyle value);
    TPenStyle PenStyle() const noexcept { return FPenStyle; }
    void SetPenStyle(TPenStyle value);
    // Plain writes, without events.
    TObjectOrientation Orientation() const noexcept { return FOrientation; }
    void SetOrientation(TObjectOrientation value) noexcept { FOrientation = value; }
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value) noexcept { FColor = value; }

    TNotifyEvent OnPositionChanged;
    TNotifyEvent OnStyleChanged;
    TNotifyEvent OnStyleChanging;
    // The cursor's last screen coordinate, kept by the graph.
    std::int32_t nScreenPos = 0;

protected:
    // Stores x and fires OnPositionChanged when it differs.
    void MoveTo(double x);

private:
    template <class T>
    void ChangeStyle(T &field, T value);

    TCursorStyle FStyle = TCursorStyle::csInvisible;
    TObjectOrientation FOrientation = TObjectOrientation::ooVertical;
    TColor FColor = 0xFFFFFF;
    TPenStyle FPenStyle = TPenStyle::psSolid;
    double FPosition = 0;
};

// A vertical cursor: its position is a fraction 0..1 of the record.
class TGraphCursor : public TCustomGraphCursor
{
public:
    // Clamps x to 0..1 first.
    void Reposition(double x) override;
};

// A horizontal cursor: its position is a value of the vertical axis, not limited.
class TGraphHorizontalCursor : public TCustomGraphCursor
{
public:
    TGraphHorizontalCursor() { SetOrientation(TObjectOrientation::ooHorizontal); }
};

} // namespace kelvara
