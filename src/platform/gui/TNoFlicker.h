#pragma once

#include <QFrame>
#include <QWidget>

namespace kelvara {

// A control base that paints all of itself and never has its background erased first, so
// repainting does not flicker: opaque paint events, no system background. It takes child
// controls like any widget. Painted controls and the graph view derive from it. Owned by
// its Qt parent; main thread.
class TNoFlicker : public QWidget
{
public:
    explicit TNoFlicker(QWidget *parent = nullptr);
};

// A panel (a frame holding other controls) with the same attributes as TNoFlicker.
class TNoFlickerPanel : public QFrame
{
public:
    explicit TNoFlickerPanel(QWidget *parent = nullptr);
};

} // namespace kelvara
