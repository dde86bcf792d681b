#pragma once

#include "ui/base/TCustomSettingsFrame.h"

#include <QScrollArea>

#include <cstdint>
#include <string_view>

namespace kelvara {

// A page of the settings dialog: the page's controls lie on Page(), a widget of at least
// 384 x 373 pixels (SetPageLeastSize) and never smaller than its layout needs, in the
// program's user-interface font, that the frame scrolls when it is larger than the frame
// rather than squeezing its controls. A wheel turn moves the vertical scroll bar, with Shift the
// horizontal one, by the system's wheel scroll lines; with that bar hidden the default wheel
// handling runs. The dialog drives the page through TCustomSettingsFrame. Main thread.
class TSettingsFrame : public QScrollArea, public TCustomSettingsFrame
{
public:
    explicit TSettingsFrame(QWidget *owner = nullptr);
    // A page with its object name (its class name) and help context.
    TSettingsFrame(QWidget *owner, const QString &name, std::int32_t helpContext);

    QWidget *Page() const noexcept { return widget(); }
    // The page's size whatever it holds; its layout may ask for more.
    void SetPageLeastSize(QSize size);

    // The page's help context (0: none), also kept as the property "helpContext" that F1
    // looks for on the focused control and its parents.
    std::int32_t GetHelpContext() const noexcept { return FHelpContext; }
    void SetHelpContext(std::int32_t context);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    std::int32_t FHelpContext = 0;
};

// The class of a page: makes a new page of that class. The settings dialog keeps one per
// page and makes the page when it is first shown.
using TSettingsFrameClass = TSettingsFrame *(*)(QWidget *owner);

// The page classes by class name, so that a page tree can name its pages' frames. Each
// library with settings pages registers its classes in its start-up registration; a second
// registration of a name replaces the first, nullptr removes it. Main thread.
void RegisterSettingsFrameClass(std::string_view name, TSettingsFrameClass frameClass);
// The class registered under `name`; nullptr when none is.
TSettingsFrameClass FindSettingsFrameClass(std::string_view name);

// The page factory of class T: &NewSettingsFrame<TMyPage> is its TSettingsFrameClass.
template <class T>
TSettingsFrame *NewSettingsFrame(QWidget *owner)
{
    return new T(owner);
}

} // namespace kelvara
