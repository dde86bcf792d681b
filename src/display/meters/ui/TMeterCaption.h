#pragma once

#include "display/meters/TMeterSettings.h"
#include "platform/com/TComPtr.h"
#include "platform/gui/TPaintedControl.h"

#include <QImage>

#include <functional>

namespace kelvara {

class ISource;

// The caption at the top of a meter column: a rounded label with the source's 16-pixel
// picture on the label colour and its name (short or full, as the settings say). It keeps
// its minimum size at what the name needs at 10 points and tells the column when that
// changed. Owned by its column; main thread.
class TMeterCaption : public TPaintedControl
{
public:
    TMeterCaption(ISource *source, QWidget *parent);
    ~TMeterCaption() override;

    TMeterCaptionSettings &Settings() noexcept { return FSettings; }
    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    // The source changed its name or colour (SignalFlags.h).
    void SourceChanged(std::uint32_t changes);
    // Measures the text again; fires OnMinSizeChanged when the minimum changed.
    void UpdateCaptionMinSize();

    std::function<void()> OnMinSizeChanged;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;

private:
    void SettingsChanged(TObject *sender);
    WideString SourceName() const;
    void UpdatePicture();

    TMeterCaptionSettings FSettings;
    TComPtr<ISource> FSource;
    WideString FCaption;
    QImage FBitmap;
};

} // namespace kelvara
