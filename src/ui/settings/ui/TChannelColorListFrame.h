#pragma once

#include "ui/settings/ui/TColorListFrame.h"

namespace kelvara {

// The channel colours of the instruments (subject "ChannelColors"): rows "Ch1", "Ch2", ...
// with the channel picture in the row's colour.
class TChannelColorListFrame : public TColorListFrame
{
public:
    explicit TChannelColorListFrame(QWidget *owner = nullptr);

protected:
    WideString ColorCaption(std::int32_t row) const override;
    QImage DrawColorImage(TColor color) const override;
};

} // namespace kelvara
