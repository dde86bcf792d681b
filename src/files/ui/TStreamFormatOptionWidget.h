#pragma once

#include "files/TCustomStreamFormat.h"

class QWidget;

namespace kelvara {

// The options panel of a format as the control window shows it: the format's window code
// gives it its widget, which the window places on its second page.
class TStreamFormatOptionWidget : public TStreamFormatOptionFrame
{
public:
    virtual QWidget *Widget() = 0;
};

} // namespace kelvara
