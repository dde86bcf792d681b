#pragma once

#include "files/TCustomDataFileFormat.h"
#include "files/TCustomStreamFormat.h"

#include <memory>
#include <string>

namespace kelvara {

// What a format's options panel shows: the format's options record in, the user's choice
// out. A list that shows no selection gives back the value of `current`. The window code
// implements it for each panel (files/ui).
template <class TOptions>
class TFormatOptionsView
{
public:
    virtual ~TFormatOptionsView() = default;
    virtual void ShowOptions(const TOptions &options) = 0;
    virtual TOptions ChosenOptions(const TOptions &current) const = 0;
};

// The panel of a stream format while the disk writer's window shows it: made through the
// panel factory of the save dialog (the same panel class serves both), owned here.
template <class TOptions>
class TStreamFormatPanel
{
public:
    explicit TStreamFormatPanel(std::string frameClass)
        : FClass(std::move(frameClass))
    {}
    // Made on the first call; nullptr without a window system.
    TStreamFormatOptionFrame *Frame()
    {
        if (!FPanel) {
            FPanel = CreateSaveOptionsFrameOfClass(FClass);
        }
        return dynamic_cast<TStreamFormatOptionFrame *>(FPanel.get());
    }
    TFormatOptionsView<TOptions> *View() const
    {
        return dynamic_cast<TFormatOptionsView<TOptions> *>(FPanel.get());
    }
    void Free() noexcept { FPanel.reset(); }

private:
    std::string FClass;
    std::unique_ptr<TCustomSaveOptionsFrame> FPanel;
};

// The view of a save format's panel, nullptr when it has none.
template <class TOptions>
TFormatOptionsView<TOptions> *OptionsViewOf(TCustomSaveOptionsFrame *frame)
{
    return dynamic_cast<TFormatOptionsView<TOptions> *>(frame);
}

} // namespace kelvara
