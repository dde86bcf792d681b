#pragma once

#include "display/graph/TAlignContainer.h"

namespace kelvara {

// A split panel of a graph window: a first part aligned left (side by side) or top
// (stacked), a splitter behind it and a second part filling the rest; each part a graph or
// another split panel. The first part's size is kept as a fraction of the panel
// (SplitterPosition, 0..1) so that the split ratio survives resizing: whenever the panel
// has a new size, the first part gets that fraction of it, rounded, at least 1 pixel.
// Before a fraction was set the parts keep their sizes. Its size constraints stay its own:
// the children's minimum sizes do not reach the panel. Owned by its parent; main thread.
class TPanelWithSmartResize : public TAlignContainer
{
public:
    explicit TPanelWithSmartResize(QWidget *parent = nullptr);

    double SplitterPosition() const noexcept { return FSplitterPosition; }
    // Clamped to 0..1.
    void SetSplitterPosition(double value) noexcept;
    bool SplitterPositionSet() const noexcept { return FSplitterPositionSet; }

    // The first part: the first child that is no splitter and is aligned to an edge; none
    // when there is none.
    QWidget *FirstPart() const;

protected:
    void AlignControls() override;

private:
    double FSplitterPosition = 0;
    bool FSplitterPositionSet = false;
    QSize FAlignedSize;
};

} // namespace kelvara
