#pragma once

#include "platform/rtl/TRect.h"

#include <functional>
#include <memory>

namespace kelvara {

class TCustomFG;

// The generator window as the generator model sees it: its bounds and stay-on-top state,
// bringing it forward and closing it. The window code implements it; the model never links
// a window library. Owned by the generator while the window is open.
class TGeneratorWindow
{
public:
    virtual ~TGeneratorWindow() = default;

    virtual TRect BoundsRect() const = 0;
    virtual void SetBoundsRect(const TRect &bounds) = 0;
    virtual bool AlwaysOnTop() const = 0;
    virtual void SetAlwaysOnTop(bool value) = 0;
    // Restores a minimised window, else brings it to the foreground.
    virtual void BringForward() = 0;
    // Closes the window without calling the closed notification it was made with.
    virtual void Close() = 0;
};

// Makes and shows the window of `generator`. The window calls `closed` when it closes by
// itself (the user closed it); after that the generator drops it.
using TGeneratorWindowFactory = std::function<std::unique_ptr<TGeneratorWindow>(
    TCustomFG &generator, std::function<void()> closed)>;

// Installed by the program's window code; without one (headless runs, tests of the model)
// no window is ever made and generators behave as with their window closed. Main thread.
void SetGeneratorWindowFactory(TGeneratorWindowFactory factory);
const TGeneratorWindowFactory &GeneratorWindowFactory() noexcept;

} // namespace kelvara
