#pragma once

#include "ui/base/TCustomSettingsFrame.h"

#include <QScrollArea>

namespace kelvara {

// A page of the settings dialog: the page's controls lie on Page(), a 384 x 373 widget in
// the program's user-interface font that the frame scrolls when it is larger than the
// frame. A wheel turn moves the vertical scroll bar, with Shift the horizontal one, by the
// system's wheel scroll lines; with that bar hidden the default wheel handling runs. The
// dialog drives the page through TCustomSettingsFrame. Main thread.
class TSettingsFrame : public QScrollArea, public TCustomSettingsFrame
{
public:
    explicit TSettingsFrame(QWidget *owner = nullptr);

    QWidget *Page() const noexcept { return widget(); }

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// The class of a page: makes a new page of that class. The settings dialog keeps one per
// page and makes the page when it is first shown.
using TSettingsFrameClass = TSettingsFrame *(*)(QWidget *owner);

// The page factory of class T: &NewSettingsFrame<TMyPage> is its TSettingsFrameClass.
template <class T>
TSettingsFrame *NewSettingsFrame(QWidget *owner)
{
    return new T(owner);
}

} // namespace kelvara
