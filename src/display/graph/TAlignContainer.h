#pragma once

#include "platform/gui/Alignment.h"
#include "platform/gui/TPaintedControl.h"

#include <vector>

namespace kelvara {

// Where a control sits in the layout container that holds it; alNone until set.
TAlign ControlAlign(const QWidget &control);
void SetControlAlign(QWidget &control, TAlign align);
// The control as the alignment sees it, in the client coordinates of a container whose
// frame is `border` pixels wide.
TAlignItem LayoutItemOf(const QWidget &control, std::int32_t border = 0);
// Moves a control to another parent; it stays shown unless it was hidden.
void MoveControl(QWidget &control, QWidget *parent);

// A control that places its aligned child controls itself (AlignItems over its client
// area): when it is resized and when asked through Realign, unless its alignment is held,
// in which case the request runs once at the outermost release. A child container that
// changes size is aligned at once, so a tree of containers is laid out even before it is
// shown. Main thread.
class TAlignContainer : public TPaintedControl
{
public:
    explicit TAlignContainer(QWidget *parent = nullptr);

    void Realign();
    void DisableAlign() noexcept { FAlignHold.Hold(); }
    // Raises EArgumentException without a matching DisableAlign.
    void EnableAlign();
    bool AlignDisabled() const noexcept { return FAlignHold.Held(); }

    // The direct children that take part in the layout, in child order; children shown in
    // windows of their own are not among them.
    std::vector<QWidget *> LayoutChildren() const;

protected:
    // Places the aligned children; runs through Realign.
    virtual void AlignControls();
    void resizeEvent(QResizeEvent *event) override;

private:
    TAlignHold FAlignHold;
};

} // namespace kelvara
