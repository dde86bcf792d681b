/*
 * Stores the new width and height on each resize, then calls OnSizeChanged if the one chosen by
 * FVertical differs from its previous value.
 */
#include "display/graph/TTopPanel.h"

#include <QResizeEvent>

namespace kelvara {

TTopPanel::TTopPanel(QWidget *parent)
    : TPaintedControl(parent)
{}

void TTopPanel::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    const bool changed = FVertical ? width() != nOldWidth : height() != nOldHeight;
    nOldWidth = width();
    nOldHeight = height();
    if (changed && OnSizeChanged) {
        OnSizeChanged();
    }
}

} // namespace kelvara
