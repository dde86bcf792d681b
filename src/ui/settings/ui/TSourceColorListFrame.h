#pragma once

#include "ui/settings/ui/TColorListFrame.h"

namespace kelvara {

// The line colours of the graphs (subject "SourceColors"): rows named after the signal
// source and its number. After its Apply the main window gives every graph these colours.
class TSourceColorListFrame : public TColorListFrame
{
public:
    explicit TSourceColorListFrame(QWidget *owner = nullptr);

protected:
    WideString ColorCaption(std::int32_t row) const override;
};

} // namespace kelvara
