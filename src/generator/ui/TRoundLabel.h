#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <QWidget>

#include <functional>

namespace kelvara {

// The name tag of a generator display row: the caption on a rounded rectangle (corners of
// 8 x 8) in Color, sized to the caption (its text width + 8 by its height + 6) while
// AutoSize. A click runs OnClick; while enabled with a click handler it shows the hand
// cursor. Owned by its Qt parent; main thread.
class TRoundLabel : public QWidget
{
public:
    explicit TRoundLabel(QWidget *parent = nullptr);

    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value);
    TColor FontColor() const noexcept { return FFontColor; }
    void SetFontColor(TColor value);
    void SetOnClick(std::function<void()> handler);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void AdjustSize();
    void UpdateCursor();

    WideString FCaption;
    bool FAutoSize = true;
    TColor FColor = 0;
    TColor FFontColor = 0;
    std::function<void()> FOnClick;
};

} // namespace kelvara
