/*
 * Gives a plain widget and a frame the same two attributes, which promise Qt that their own
 * painting covers every pixel.
 */
#include "platform/gui/TNoFlicker.h"

namespace kelvara {

namespace {

void SetNoFlickerAttributes(QWidget &widget)
{
    widget.setAttribute(Qt::WA_OpaquePaintEvent);
    widget.setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace

TNoFlicker::TNoFlicker(QWidget *parent)
    : QWidget(parent)
{
    SetNoFlickerAttributes(*this);
}

TNoFlickerPanel::TNoFlickerPanel(QWidget *parent)
    : QFrame(parent)
{
    SetNoFlickerAttributes(*this);
}

} // namespace kelvara
