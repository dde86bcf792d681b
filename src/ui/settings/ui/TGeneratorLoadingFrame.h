#pragma once

#include "ui/settings/ui/TDeviceLoadingFrame.h"

namespace kelvara {

// The loading page of function generators (section "Generator"): the device loading
// settings with a warning line in red, since a generator that starts by itself drives its
// output into whatever is connected. Main thread.
class TGeneratorLoadingFrame : public TDeviceLoadingFrame
{
public:
    explicit TGeneratorLoadingFrame(QWidget *owner = nullptr);

    QLabel *lblWarning = nullptr;
};

} // namespace kelvara
