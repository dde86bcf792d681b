/*
 * Keeps the first part of a split panel at a set fraction of the panel's size. SetSplitterPosition
 * only stores the fraction; AlignControls applies it when the panel's size differs from that of
 * the last pass, then leaves the placing to the base class.
 */
#include "display/graph/TPanelWithSmartResize.h"

#include "display/graph/TSplitter.h"
#include "display/graph/core/GraphWindowRules.h"

#include <algorithm>

namespace kelvara {

TPanelWithSmartResize::TPanelWithSmartResize(QWidget *parent)
    : TAlignContainer(parent)
{}

void TPanelWithSmartResize::SetSplitterPosition(double value) noexcept
{
    FSplitterPosition = std::clamp(value, 0.0, 1.0);
    FSplitterPositionSet = true;
}

QWidget *TPanelWithSmartResize::FirstPart() const
{
    for (QWidget *control : LayoutChildren()) {
        const TAlign align = ControlAlign(*control);
        if (dynamic_cast<TSplitter *>(control) == nullptr && align != TAlign::alNone
            && align != TAlign::alClient) {
            return control;
        }
    }
    return nullptr;
}

void TPanelWithSmartResize::AlignControls()
{
    // A pass at an unchanged size leaves the first part as it is, so a size it got in another way
    // is not overwritten.
    if (FSplitterPositionSet && size() != FAlignedSize) {
        if (QWidget *first = FirstPart()) {
            const TAlign align = ControlAlign(*first);
            if (align == TAlign::alLeft || align == TAlign::alRight) {
                // For example, a fraction of 0.25 in a panel 400 wide gives 100; the height is
                // left alone.
                first->resize(SmartResizePartSize(FSplitterPosition, width()), first->height());
            } else {
                first->resize(first->width(), SmartResizePartSize(FSplitterPosition, height()));
            }
        }
    }
    FAlignedSize = size();
    TAlignContainer::AlignControls();
}

} // namespace kelvara
