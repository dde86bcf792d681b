#pragma once

// The edge-to-edge layouts of the main window and its frames.

#include <QWidget>

namespace kelvara {

// A new box layout of type `Layout` on `parent` with neither margins nor spacing, so that its
// widgets stand edge to edge.
template <class Layout>
Layout *NewFlatLayout(QWidget *parent)
{
    auto *layout = new Layout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace kelvara
