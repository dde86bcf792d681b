#pragma once

#include "platform/rtl/TColor.h"
#include "ui/base/HidePanelRules.h"

#include <QWidget>

#include <functional>

namespace kelvara {

// The bar of a hide panel: an arrow button in a square at one end and, optionally, an inner
// bar along the rest. A press inside the square fires OnBtnClick; other presses are ignored.
// The arrow is black while the bar is enabled and in the button-shadow colour while it is
// disabled. Takes no child controls. Owned by its panel; main thread.
class TButtonPanel : public QWidget
{
public:
    explicit TButtonPanel(QWidget *parent = nullptr);

    // The colour of the bar itself.
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value);
    bool ShowBar() const noexcept { return FShowBar; }
    void SetShowBar(bool value);
    TColor BarColor() const noexcept { return FBarColor; }
    void SetBarColor(TColor value);
    TColor ArrowColor() const noexcept { return FArrowColor; }
    TArrowDirection ArrowDirection() const noexcept { return FArrowDirection; }
    void SetArrowDirection(TArrowDirection value);
    // The edge of the panel the bar stands against; decides where the arrow square is.
    TAlign BarAlign() const noexcept { return FAlign; }
    void SetBarAlign(TAlign value);

    std::function<void(TButtonPanel &)> OnBtnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void ButtonClick();

private:
    TColor FColor;
    bool FShowBar = true;
    TColor FBarColor;
    TColor FArrowColor;
    TArrowDirection FArrowDirection = TArrowDirection::adLeft;
    TAlign FAlign = TAlign::alTop;
};

} // namespace kelvara
